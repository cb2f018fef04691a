// Tooltips drawn by the frame: the text of the topmost visible, mouse-enabled view under the
// resting pointer, shown after the delay (on the manual clock), hidden by any move or input, and
// laid out inside the frame however long or multi-line the text is, at every zoom.

#include "ViewKitTestSupport.h"

#include "viewkit/lib/ctabview.h"

namespace vktest {
namespace {

constexpr CColor kTipBack {252, 250, 236, 255}; // the tooltip's paper

class TooltipTest : public FrameTest
{
protected:
	void SetUp () override
	{
		FrameTest::SetUp ();
		frame->enableTooltips (true, 1000);
		menu = add (new ProbeView (CRect (0, 0, 520, 310), "menu", log, kMouseEventNotHandled));
		menu->setTransparency (true);
		menu->setTooltipText ("Right-click: Opens the menu");
		knob = add (new ProbeView (CRect (121, 94, 166, 139), "knob", log));
		knob->setTooltipText ("Knob tip");
		knob->fill = CColor (60, 60, 60, 255);
		frame->idle ();
	}

	void hover (CCoord x, CCoord y) { screen ().mouseMoved (px (x, y), 0); }
	void wait (uint32_t ms) { screen ().getClock ().advance (ms); }

	/** The tooltip as drawn: the largest region of its paper colour (device pixels). */
	CRect drawnTip ()
	{
		const auto found = regions (screen (), [] (const Rgb& c) { return near (c, kTipBack, 12); });
		return found.empty () ? CRect () : found.front ();
	}

	ProbeView* menu {nullptr};
	ProbeView* knob {nullptr};
};

TEST_F (TooltipTest, ShownOnlyAfterTheDelay)
{
	hover (140, 110);
	wait (999);
	EXPECT_EQ (frame->getShownTooltip (), "");
	EXPECT_TRUE (drawnTip ().isEmpty ());
	wait (1);
	EXPECT_EQ (frame->getShownTooltip (), "Knob tip");
	const CRect tip = drawnTip ();
	ASSERT_FALSE (tip.isEmpty ()) << "shown means drawn, without waiting for an idle tick";
	CRect expected (frame->getTooltipRect ());
	expected.inset (1, 1); // inside its outline
	EXPECT_NEAR (tip.left, expected.left, 1);
	EXPECT_NEAR (tip.top, expected.top, 1);
	EXPECT_NEAR (tip.right, expected.right, 1);
	EXPECT_NEAR (tip.bottom, expected.bottom, 1);
	// Near the pointer, below it.
	EXPECT_GT (frame->getTooltipRect ().top, 110);
	EXPECT_LT (frame->getTooltipRect ().top, 140);
	EXPECT_EQ (screen ().getClock ().runningTimers (), 0) << "nothing ticks once it is shown";
}

TEST_F (TooltipTest, EveryMoveRestartsTheDelay)
{
	hover (140, 110);
	wait (600);
	hover (141, 110);
	wait (600);
	EXPECT_EQ (frame->getShownTooltip (), "");
	wait (400);
	EXPECT_EQ (frame->getShownTooltip (), "Knob tip");
}

enum class Hide
{
	Move,
	Press,
	Wheel,
	Key,
	Exit,
	Zoom,
	Disable
};

class TooltipHiddenBy : public TooltipTest, public ::testing::WithParamInterface<Hide>
{
};

TEST_P (TooltipHiddenBy, AnyInput)
{
	hover (140, 110);
	wait (1000);
	ASSERT_EQ (frame->getShownTooltip (), "Knob tip");
	switch (GetParam ())
	{
		case Hide::Move: hover (141, 111); break;
		case Hide::Press: screen ().mouseDown (px (140, 110), kLButton); break;
		case Hide::Wheel: screen ().wheel (px (140, 110), 1.f); break;
		case Hide::Key: key (VKEY_UP); break;
		case Hide::Exit: screen ().mouseExited (); break;
		case Hide::Zoom: frame->setZoom (1.5); break;
		case Hide::Disable: frame->enableTooltips (false); break;
	}
	frame->idle ();
	EXPECT_EQ (frame->getShownTooltip (), "");
	EXPECT_TRUE (drawnTip ().isEmpty ()) << "and wiped from the picture";
	// Only a move that leaves the pointer resting brings it back.
	wait (5000);
	EXPECT_EQ (frame->getShownTooltip (), GetParam () == Hide::Move ? "Knob tip" : "");
}

std::string hideName (const ::testing::TestParamInfo<Hide>& info)
{
	static const char* const names[] = {"Move", "Press", "Wheel", "Key", "Exit", "Zoom", "Disable"};
	return names[static_cast<int> (info.param)];
}

INSTANTIATE_TEST_SUITE_P (Inputs, TooltipHiddenBy,
                          ::testing::Values (Hide::Move, Hide::Press, Hide::Wheel, Hide::Key, Hide::Exit, Hide::Zoom,
                                             Hide::Disable),
                          hideName);

TEST_F (TooltipTest, TextOfTheTopmostVisibleMouseEnabledView)
{
	add (new ProbeView (CRect (300, 50, 400, 150), "silent", log)); // no tooltip of its own
	auto* hidden = add (new ProbeView (CRect (200, 200, 260, 260), "hidden", log));
	hidden->setTooltipText ("hidden");
	hidden->setVisible (false);
	auto* status = add (new CTabView (CRect (400, 200, 500, 300), CRect (400, 200, 500, 300), nullptr));
	status->setTransparency (false);
	status->setTooltipText ("Detected invalid sampling rate.\n");
	auto* container = add (new CViewContainer (CRect (20, 200, 120, 300)));
	auto* nested = new ProbeView (CRect (10, 10, 50, 50), "nested", log);
	nested->setTooltipText ("nested");
	container->addView (nested);
	// A panel over everything that is switched off for the mouse (a hidden about box).
	auto* about = add (new ProbeView (CRect (0, 0, 520, 310), "about", log));
	about->setTooltipText ("about");
	about->setTransparency (true);
	about->setMouseEnabled (false);

	struct Row
	{
		CPoint at;
		const char* expected;
	};
	const Row rows[] = {{{140, 110}, "Knob tip"},
	                    {{10, 10}, "Right-click: Opens the menu"},
	                    {{350, 100}, ""},
	                    {{230, 230}, "Right-click: Opens the menu"},
	                    {{450, 250}, "Detected invalid sampling rate.\n"},
	                    {{40, 220}, "nested"}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (row.expected);
		hover (row.at.x, row.at.y);
		wait (1000);
		EXPECT_EQ (frame->getShownTooltip (), row.expected);
	}
	// Under a view without a tooltip no timer runs at all.
	hover (351, 100);
	EXPECT_EQ (screen ().getClock ().runningTimers (), 0);
}

class TooltipLayout : public TooltipTest, public ::testing::WithParamInterface<double>
{
};

TEST_P (TooltipLayout, LongAndMultiLineTextsStayInsideTheFrame)
{
	const double zoom = GetParam ();
	frame->setZoom (zoom);
	std::string longText, longWords;
	for (int i = 0; i < 24; ++i)
		longText += "Adjusts the threshold of the gate. ";
	for (int i = 0; i < 12; ++i)
		longWords += "Signal-processing-thresholds-and-gates ";
	struct Row
	{
		std::string text;
		CPoint at;
		int minLines;
	};
	const Row rows[] = {
	    {"First line\nSecond line\nThird line", {515, 305}, 3},
	    {"Adjusts the threshold of noise gate.\nSignals below it are muted.", {2, 305}, 2},
	    {longText, {260, 150}, 4},
	    {longText, {515, 2}, 4},
	    {longWords, {100, 100}, 4},
	    {"無効なサンプリングレートです。\n" + longText, {300, 250}, 5},
	};
	auto* spot = add (new ProbeView (CRect (0, 0, 520, 310), "spot", log));
	spot->fill = CColor (30, 30, 30, 255);
	for (const Row& row : rows)
	{
		SCOPED_TRACE (::testing::Message () << row.at.x << "," << row.at.y);
		spot->setTooltipText (row.text.c_str ());
		hover (row.at.x, row.at.y);
		wait (1000);
		ASSERT_EQ (frame->getShownTooltip (), row.text);
		const CRect r = frame->getTooltipRect ();
		EXPECT_TRUE (CRect (0, 0, 520, 310).rectInside (r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
		const CCoord lineHeight = CDrawContext::measureString (kNormalFont, "Ag").y;
		EXPECT_GE (r.getHeight (), row.minLines * lineHeight);
		// The text reaches the last line of the box: nothing is cut off below or to the right.
		const CRect tip = drawnTip ();
		ASSERT_FALSE (tip.isEmpty ());
		auto ink = [] (const Rgb& c) { return brightness (c) < 120; };
		CRect lastLine (tip.left, tip.bottom - lineHeight * zoom - 4 * zoom, tip.right, tip.bottom);
		EXPECT_GT (countPixels (screen (), lastLine, ink), 20 * zoom) << "text on the last line";
		CRect rightEdge (tip.right - 40 * zoom, tip.top, tip.right, tip.bottom);
		EXPECT_GT (countPixels (screen (), rightEdge, ink), 0) << "text up to the right side";
		if (::testing::Test::HasFailure ())
			screen ().writePNG (outputDir () + "/tooltip-failure.png");
		hover (row.at.x + 1, row.at.y);
	}
}

INSTANTIATE_TEST_SUITE_P (Zooms, TooltipLayout, ::testing::Values (1.0, 1.5, 2.0),
                          [] (const auto& info) { return "Zoom" + std::to_string (static_cast<int> (info.param * 100)); });

TEST_F (TooltipTest, NoTooltipWhileAPopupOrAPressIsActive)
{
	// A press held on the view: moves belong to the press, not to the tooltip.
	screen ().mouseDown (px (140, 110), kLButton);
	screen ().mouseMoved (px (142, 110), kLButton);
	wait (2000);
	EXPECT_EQ (frame->getShownTooltip (), "");
	screen ().mouseUp (px (142, 110), 0);

	// A modal view over everything (an open popup) has no tooltip and hides the ones below.
	auto* modal = new ProbeView (CRect (0, 0, 520, 310), "modal", log);
	modal->setTooltipText ("modal");
	frame->setModalView (modal);
	modal->forget ();
	hover (140, 110);
	wait (2000);
	EXPECT_EQ (frame->getShownTooltip (), "");
	frame->setModalView (nullptr);
}

TEST_F (TooltipTest, ThePaperHidesWhatLiesBelow)
{
	// The same tooltip over a white and over a black view looks the same: nothing below shows
	// through its paper (white value texts would).
	auto* white = add (new ProbeView (CRect (0, 150, 520, 310), "white", log));
	white->fill = kWhiteCColor;
	white->setTooltipText ("Tip");
	auto* black = add (new ProbeView (CRect (0, 0, 520, 150), "black", log));
	black->fill = kBlackCColor;
	black->setTooltipText ("Tip");
	std::vector<Rgb> paper;
	for (CPoint at : {CPoint (100, 200), CPoint (100, 50)})
	{
		hover (at.x, at.y);
		wait (1000);
		ASSERT_EQ (frame->getShownTooltip (), "Tip");
		const CRect r = frame->getTooltipRect ();
		paper.push_back (rgbAt (screen (), static_cast<int> (r.left + 2), static_cast<int> (r.top + 2)));
		hover (at.x + 1, at.y);
	}
	EXPECT_NEAR (paper[0].r, paper[1].r, 1);
	EXPECT_NEAR (paper[0].g, paper[1].g, 1);
	EXPECT_NEAR (paper[0].b, paper[1].b, 1);
}

TEST_F (TooltipTest, AViewThatGoesAwayTakesItsTooltipAlong)
{
	// Pending: the view is removed (and destroyed) before the delay is over.
	bool gone = false;
	knob->destroyed = &gone;
	hover (140, 110);
	wait (500);
	frame->removeView (knob);
	ASSERT_TRUE (gone);
	wait (1000);
	EXPECT_EQ (frame->getShownTooltip (), "");

	// Shown: a view rebuilt in place (the input-source control after a language change).
	auto* source = add (new ProbeView (CRect (407, 40, 487, 60), "source", log));
	source->setTooltipText ("Selects input source.");
	hover (440, 50);
	wait (1000);
	ASSERT_EQ (frame->getShownTooltip (), "Selects input source.");
	frame->removeView (source);
	frame->idle ();
	EXPECT_EQ (frame->getShownTooltip (), "");
	EXPECT_TRUE (drawnTip ().isEmpty ());
	auto* mono = add (new ProbeView (CRect (407, 40, 487, 60), "mono", log));
	mono->setTooltipText ("Selects input source (Stereo tracks only).");
	hover (441, 50);
	wait (1000);
	EXPECT_EQ (frame->getShownTooltip (), "Selects input source (Stereo tracks only).");
}

TEST_F (TooltipTest, ClosingTheFrameWithATooltipPendingOrShown)
{
	hover (140, 110);
	wait (500);
	closeFrame (); // the timer is still waiting
	SetUp ();
	hover (140, 110);
	wait (1000);
	ASSERT_EQ (frame->getShownTooltip (), "Knob tip");
	closeFrame ();
}

} // namespace
} // namespace vktest
