// Redrawing: nothing is drawn while nothing is dirty; a change made outside an event is drawn at
// the next idle tick and only around the changed view; a change made by an event is drawn right
// after it.

#include "ViewKitTestSupport.h"

#include "viewkit/lib/controls/cknob.h"

namespace vktest {
namespace {

class RedrawTest : public FrameTest
{
protected:
	void SetUp () override
	{
		FrameTest::SetUp ();
		knob = add (new CKnob (CRect (121, 94, 166, 139), &listener, 14, nullptr, nullptr, CPoint (),
		                       CKnob::kHandleCircleDrawing | CKnob::kCoronaDrawing));
		other = add (new ProbeView (CRect (300, 50, 400, 150), "other", log));
		other->fill = CColor (40, 40, 90, 255);
		frame->idle ();
		redraws = screen ().getRedrawCount ();
		area = screen ().getRedrawnArea ();
	}

	int newRedraws () { return screen ().getRedrawCount () - redraws; }
	double newArea () { return screen ().getRedrawnArea () - area; }

	CKnob* knob {nullptr};
	ProbeView* other {nullptr};
	int redraws {0};
	double area {0};
};

TEST_F (RedrawTest, NothingDirtyDrawsNothing)
{
	ASSERT_TRUE (frame->getDirtyRects ().empty ());
	for (int i = 0; i < 5; ++i)
		frame->idle ();
	// Input that changes nothing: moves over views without tooltips, a press on a view that
	// ignores it, keys without a focus, a wheel over nothing that uses it.
	screen ().mouseMoved (px (350, 100), 0);
	screen ().mouseMoved (px (10, 10), 0);
	screen ().click (px (10, 10));
	key (VKEY_UP);
	screen ().wheel (px (10, 10), 1.f);
	screen ().getClock ().advance (5000);
	frame->idle ();
	EXPECT_EQ (newRedraws (), 0);
	EXPECT_EQ (screen ().getClock ().runningTimers (), 0) << "and nothing keeps ticking";
}

TEST_F (RedrawTest, AChangeFromOutsideAnEventWaitsForIdleAndStaysLocal)
{
	knob->setValue (0.8f);
	EXPECT_EQ (newRedraws (), 0);
	EXPECT_FALSE (frame->getDirtyRects ().empty ());
	frame->idle ();
	EXPECT_EQ (newRedraws (), 1);
	// Only around the knob (45 × 45 units and a pixel of margin), not the frame.
	EXPECT_LE (newArea (), 48.0 * 48.0);
	EXPECT_GE (newArea (), 45.0 * 45.0);
	frame->idle ();
	EXPECT_EQ (newRedraws (), 1);

	// Setting the value it already has changes nothing.
	knob->setValue (0.8f);
	frame->idle ();
	EXPECT_EQ (newRedraws (), 1);

	// A hidden view does not ask for drawing.
	other->setVisible (false);
	frame->idle ();
	const int afterHide = newRedraws ();
	other->setDirty ();
	frame->idle ();
	EXPECT_EQ (newRedraws (), afterHide);
}

TEST_F (RedrawTest, AChangeByAnEventIsDrawnRightAfterIt)
{
	screen ().wheel (px (140, 110), 1.f);
	EXPECT_EQ (newRedraws (), 1);
	frame->idle ();
	EXPECT_EQ (newRedraws (), 1);
}

TEST_F (RedrawTest, TheKnobIsDrawnAtItsValue)
{
	// The value arc of a corona knob ends where the handle stands: more lit pixels for a larger
	// value, on the correct side.
	auto lit = [] (const Rgb& c) { return brightness (c) > 128; };
	const CRect box (121, 94, 166, 139);
	CRect leftHalf (box), rightHalf (box);
	leftHalf.right = rightHalf.left = box.getCenter ().x;
	struct Row
	{
		float value;
		bool leftLit, rightLit;
	};
	int previous = -1;
	for (const Row& row : {Row {0.f, false, false}, Row {0.4f, true, false}, Row {1.f, true, true}})
	{
		SCOPED_TRACE (row.value);
		knob->setValue (row.value);
		frame->idle ();
		const int all = countPixels (screen (), box, lit);
		EXPECT_GT (all, previous);
		previous = all;
		EXPECT_EQ (countPixels (screen (), leftHalf, lit) > 60, row.leftLit);
		EXPECT_EQ (countPixels (screen (), rightHalf, lit) > 60, row.rightLit);
	}
}

TEST_F (RedrawTest, ManyScatteredChangesAreDrawnInOneTick)
{
	std::vector<ProbeView*> views;
	for (int i = 0; i < 40; ++i)
	{
		auto* v = add (new ProbeView (CRect (i * 12, 200 + (i % 3) * 30, i * 12 + 8, 208 + (i % 3) * 30), "v", log));
		v->fill = CColor (200, 200, 200, 255);
		views.push_back (v);
	}
	frame->idle ();
	const int before = screen ().getRedrawCount ();
	for (ProbeView* v : views)
		v->fill = CColor (10, 200, 10, 255), v->setDirty ();
	frame->idle ();
	EXPECT_EQ (screen ().getRedrawCount (), before + 1);
	for (ProbeView* v : views)
	{
		const CPoint c = v->getViewSize ().getCenter ();
		EXPECT_TRUE (near (rgbAt (screen (), static_cast<int> (c.x), static_cast<int> (c.y)), CColor (10, 200, 10)));
	}
}

} // namespace
} // namespace vktest
