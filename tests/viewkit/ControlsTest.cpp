// The value controls under the mouse: knob drags in the editor's knob modes and wheel steps,
// slider clicks and handle travel, the on/off button, and gestures reaching the editor once.

#include "ViewKitTestSupport.h"

#include "viewkit/lib/controls/cknob.h"
#include "viewkit/lib/controls/conoffbutton.h"
#include "viewkit/lib/controls/coptionmenu.h"
#include "viewkit/lib/controls/cslider.h"
#include "viewkit/lib/controls/ctextlabel.h"

namespace vktest {
namespace {

//------------------------------------------------------------------------------------------------
// Knob

class KnobTest : public FrameTest
{
protected:
	void SetUp () override
	{
		FrameTest::SetUp ();
		knob = add (new CKnob (CRect (121, 94, 166, 139), &listener, 14, nullptr, nullptr));
	}

	/** Drags from the knob's centre by (dx, dy) units, with mods held, and releases. */
	void dragBy (CCoord dx, CCoord dy, int32_t mods = 0)
	{
		const CPoint c = knob->getViewSize ().getCenter ();
		press (c.x, c.y, kLButton | mods);
		drag (c.x + dx, c.y + dy, kLButton | mods);
		release (c.x + dx, c.y + dy, mods);
	}

	CKnob* knob {nullptr};
};

struct LinearDragCase
{
	const char* name;
	float min, max, start;
	CCoord dx, dy;
	int32_t mods;
	float expected;
};

void PrintTo (const LinearDragCase& c, std::ostream* os) { *os << c.name; }

class KnobLinearDrag : public KnobTest, public ::testing::WithParamInterface<LinearDragCase>
{
};

TEST_P (KnobLinearDrag, TwoHundredUnitsSweepTheRange)
{
	const LinearDragCase& c = GetParam ();
	editor.knobMode = kLinearMode;
	knob->setMin (c.min);
	knob->setMax (c.max);
	knob->setValue (c.start);
	dragBy (c.dx, c.dy, c.mods);
	EXPECT_NEAR (knob->getValue (), c.expected, 1e-4 * (c.max - c.min));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, KnobLinearDrag,
    ::testing::Values (LinearDragCase {"Up20", 0, 1, 0.5f, 0, -20, 0, 0.6f},
                       LinearDragCase {"Right20", 0, 1, 0.5f, 20, 0, 0, 0.6f},
                       LinearDragCase {"Down20", 0, 1, 0.5f, 0, 20, 0, 0.4f},
                       LinearDragCase {"Left20", 0, 1, 0.5f, -20, 0, 0, 0.4f},
                       LinearDragCase {"UpAndRightAdd", 0, 1, 0.5f, 10, -10, 0, 0.6f},
                       LinearDragCase {"FullSweep", 0, 1, 0.f, 0, -200, 0, 1.f},
                       LinearDragCase {"ClampedAtTop", 0, 1, 0.5f, 0, -300, 0, 1.f},
                       LinearDragCase {"ClampedAtBottom", 0, 1, 0.5f, 0, 300, 0, 0.f},
                       LinearDragCase {"ShiftTenTimesFiner", 0, 1, 0.5f, 0, -100, kShift, 0.55f},
                       LinearDragCase {"OwnRange", -50, 50, 0.f, 0, -100, 0, 50.f},
                       LinearDragCase {"OwnRangeShift", -50, 50, 0.f, 0, -100, kShift, 5.f}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (KnobTest, LinearDragIsOneGestureAndShiftMidDragContinuesFromThere)
{
	editor.knobMode = kLinearMode;
	knob->setValue (0.5f);
	const CPoint c = knob->getViewSize ().getCenter ();
	press (c.x, c.y);
	EXPECT_EQ (log, EventLog {"begin 14"}) << "a press alone changes nothing in linear mode";
	drag (c.x, c.y - 20);
	EXPECT_NEAR (knob->getValue (), 0.6f, 1e-5);
	// Shift pressed now: the next 20 units add only a tenth as much, without a jump.
	drag (c.x, c.y - 20, kLButton | kShift);
	EXPECT_NEAR (knob->getValue (), 0.6f, 1e-5);
	drag (c.x, c.y - 40, kLButton | kShift);
	EXPECT_NEAR (knob->getValue (), 0.61f, 1e-5);
	// And released again: normal speed from here.
	drag (c.x, c.y - 40);
	drag (c.x, c.y - 60);
	EXPECT_NEAR (knob->getValue (), 0.71f, 1e-5);
	release (c.x, c.y - 60);
	ASSERT_GE (log.size (), 3u);
	EXPECT_EQ (log.front (), "begin 14");
	EXPECT_EQ (log.back (), "end 14");
	EXPECT_EQ (std::count (log.begin (), log.end (), "begin 14"), 1);
	EXPECT_EQ (listener.changes, 3);
	EXPECT_EQ (listener.begins, 1);
	EXPECT_EQ (listener.ends, 1);
}

struct CircularCase
{
	const char* name;
	CCoord x, y; // relative to the centre, y down
	float expected;
};

void PrintTo (const CircularCase& c, std::ostream* os) { *os << c.name; }

class KnobCircular : public KnobTest, public ::testing::WithParamInterface<CircularCase>
{
};

TEST_P (KnobCircular, ValueFollowsThePointersAngle)
{
	const CircularCase& c = GetParam ();
	editor.knobMode = kCircularMode;
	knob->setViewSize (CRect (100, 50, 200, 150));
	knob->setValue (0.3f);
	const CPoint centre = knob->getViewSize ().getCenter ();
	// At the press already, and while dragging from somewhere else.
	press (centre.x + c.x, centre.y + c.y);
	EXPECT_NEAR (knob->getValue (), c.expected, 1e-3);
	drag (centre.x + 40, centre.y - 1);
	drag (centre.x + c.x, centre.y + c.y);
	release (centre.x + c.x, centre.y + c.y);
	EXPECT_NEAR (knob->getValue (), c.expected, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Angles, KnobCircular,
                          ::testing::Values (CircularCase {"Top", 0, -40, 0.5f},
                                             CircularCase {"LowerLeft", -30, 30, 0.f},
                                             CircularCase {"LowerRight", 30, 30, 1.f},
                                             CircularCase {"Left", -40, 0, 1.f / 6},
                                             CircularCase {"UpperRight", 30, -30, 2.f / 3},
                                             CircularCase {"BelowCentreLeftOfGap", -1, 40, 0.f},
                                             CircularCase {"BelowCentreRightOfGap", 1, 40, 1.f}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (KnobTest, TheKnobModeComesFromTheEditor)
{
	knob->setViewSize (CRect (100, 50, 200, 150));
	const CPoint c = knob->getViewSize ().getCenter ();
	struct Row
	{
		int32_t editorMode;
		float afterPressAtTop;
		float afterQuarterTurnClockwise; // from the top to the right
	};
	// An editor without an opinion (-1) gets circular knobs; relative circular does not jump at
	// the press and adds the turn (a quarter turn is a third of the 270° sweep).
	// (In linear mode the move is 40 up and 40 right from the press, which cancel out.)
	const Row rows[] = {{-1, 0.5f, 5.f / 6},
	                    {kCircularMode, 0.5f, 5.f / 6},
	                    {kRelativCircularMode, 0.2f, 0.2f + 1.f / 3},
	                    {kLinearMode, 0.2f, 0.2f}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (row.editorMode);
		editor.knobMode = row.editorMode;
		knob->setValue (0.2f);
		press (c.x, c.y - 40);
		EXPECT_NEAR (knob->getValue (), row.afterPressAtTop, 1e-3);
		drag (c.x + 40, c.y);
		EXPECT_NEAR (knob->getValue (), row.afterQuarterTurnClockwise, 1e-3);
		release (c.x + 40, c.y);
	}
}

TEST_F (KnobTest, WheelStepsAreGesturesAndStopAtTheEnds)
{
	knob->setWheelInc (0.1f);
	knob->setValue (0.5f);
	const CPoint c = knob->getViewSize ().getCenter ();
	struct Step
	{
		float distance;
		int32_t mods;
		float expected;
	};
	const Step steps[] = {{1, 0, 0.6f}, {-2, 0, 0.4f}, {1, kShift, 0.41f}, {10, 0, 1.f}, {-30, 0, 0.f}};
	for (const Step& s : steps)
	{
		screen ().wheel (px (c.x, c.y), s.distance, s.mods);
		EXPECT_NEAR (knob->getValue (), s.expected, 1e-5) << s.distance;
	}
	EXPECT_EQ (listener.changes, 5);
	EXPECT_EQ (std::count (log.begin (), log.end (), "begin 14"), 5);
	EXPECT_EQ (std::count (log.begin (), log.end (), "end 14"), 5);

	// At the end already: no change, no gesture; the wheel is still used (it does not scroll
	// anything below).
	log.clear ();
	EXPECT_TRUE (screen ().wheel (px (c.x, c.y), -1.f));
	EXPECT_EQ (log, EventLog {});
}

TEST_F (KnobTest, OnlyTheLeftButtonTurnsIt)
{
	editor.knobMode = kCircularMode;
	knob->setValue (0.2f);
	const CPoint c = knob->getViewSize ().getCenter ();
	for (int32_t buttons : std::initializer_list<int32_t> {kRButton, kMButton, kLButton | kRButton})
	{
		press (c.x, c.y - 20, buttons);
		drag (c.x + 20, c.y, buttons);
		release (c.x + 20, c.y);
	}
	EXPECT_FLOAT_EQ (knob->getValue (), 0.2f);
	EXPECT_EQ (log, EventLog {});
}

//------------------------------------------------------------------------------------------------
// Slider: the gate threshold's geometry, 55 × 17 background, 7 × 17 handle, travel 379..427.

class SliderTest : public FrameTest
{
protected:
	static constexpr CColor kTrack {90, 90, 90, 255};
	static constexpr CColor kHandle {250, 30, 30, 255};

	void SetUp () override
	{
		FrameTest::SetUp ();
		CBitmap* back = solidBitmap (55, 17, kTrack);
		CBitmap* handle = solidBitmap (7, 17, kHandle);
		slider = add (new CHorizontalSlider (CRect (379, 184, 434, 201), &listener, 8, 379, 427, handle, back,
		                                     CPoint (0, 0), kLeft));
		slider->setStyle (kHorizontal);
		back->forget ();
		handle->forget ();
	}

	/** Left edge (units) of the handle as drawn: the first handle-coloured pixel in the
	    slider's middle row. */
	CCoord drawnHandleLeft ()
	{
		frame->idle ();
		const double z = frame->getZoom ();
		const int y = static_cast<int> (192 * z);
		for (int x = static_cast<int> (370 * z); x < static_cast<int> (440 * z); ++x)
			if (near (rgbAt (screen (), x, y), kHandle, 40))
				return x / z;
		return -1;
	}

	CHorizontalSlider* slider {nullptr};
};

TEST_F (SliderTest, HandleTravelsFromMinPosToMaxPos)
{
	for (double zoom : {1.0, 2.0})
	{
		SCOPED_TRACE (zoom);
		frame->setZoom (zoom);
		const std::pair<float, CCoord> rows[] = {{0.f, 379}, {1.f, 427}, {0.5f, 403}};
		for (auto [value, left] : rows)
		{
			slider->setValueNormalized (value);
			EXPECT_DOUBLE_EQ (slider->getHandleRect ().left, left) << value;
			EXPECT_NEAR (drawnHandleLeft (), left, 0.01) << value;
		}
	}
}

TEST_F (SliderTest, FreeClickPutsTheHandlesCentreUnderThePointer)
{
	struct Row
	{
		CCoord x;
		float expected;
	};
	// The handle's centre travels from 382.5 to 430.5: clicks beyond either end clamp.
	const Row rows[] = {{379, 0.f}, {382.5, 0.f}, {433.9, 1.f}, {430.5, 1.f}, {406.5, 0.5f}, {394.5, 0.25f}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (row.x);
		slider->setValueNormalized (row.expected < 0.5f ? 0.9f : 0.1f);
		log.clear ();
		click (row.x, 190);
		EXPECT_NEAR (slider->getValueNormalized (), row.expected, 1e-5);
		ASSERT_EQ (log.size (), 3u);
		EXPECT_EQ (log[0], "begin 8");
		EXPECT_EQ (log[2], "end 8");
	}
}

TEST_F (SliderTest, DragFollowsAndShiftIsFiner)
{
	slider->setValueNormalized (0.f);
	press (406.5, 190);
	EXPECT_NEAR (slider->getValueNormalized (), 0.5f, 1e-5);
	drag (418.5, 150); // vertical movement does not matter
	EXPECT_NEAR (slider->getValueNormalized (), 0.75f, 1e-5);
	drag (500, 190);
	EXPECT_NEAR (slider->getValueNormalized (), 1.f, 1e-5);
	drag (406.5, 190);
	// Shift: 48 units of pointer travel move a tenth of the range.
	drag (406.5 + 48, 190, kLButton | kShift);
	EXPECT_NEAR (slider->getValueNormalized (), 0.6f, 1e-4);
	release (406.5 + 48, 190);
	EXPECT_EQ (std::count (log.begin (), log.end (), "begin 8"), 1);
	EXPECT_EQ (log.back (), "end 8");
}

//------------------------------------------------------------------------------------------------
// On/off button: 29 × 15 of a 29 × 30 bitmap (off above, on below).

class OnOffTest : public FrameTest
{
protected:
	static constexpr CColor kOff {20, 20, 200, 255};
	static constexpr CColor kOn {20, 200, 20, 255};

	void SetUp () override
	{
		FrameTest::SetUp ();
		CBitmap* bitmap = stackedBitmap (29, 15, kOff, kOn);
		button = add (new COnOffButton (CRect (183, 42, 212, 57), &listener, 1, bitmap));
		bitmap->forget ();
	}

	Rgb shown ()
	{
		frame->idle ();
		return rgbAt (screen (), static_cast<int> (197 * frame->getZoom ()), static_cast<int> (50 * frame->getZoom ()));
	}

	COnOffButton* button {nullptr};
};

TEST_F (OnOffTest, ReleaseInsideToggles)
{
	struct Row
	{
		float start;
		CPoint up;
		float expected;
		int32_t changes;
	};
	const Row rows[] = {
	    {0.f, {200, 50}, 1.f, 1}, {1.f, {190, 45}, 0.f, 1},  {0.5f, {200, 50}, 1.f, 1},
	    {0.f, {250, 50}, 0.f, 0}, {1.f, {197, 70}, 1.f, 0}, {0.f, {212, 50}, 0.f, 0}, // right edge is outside
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (::testing::Message () << row.start << " up at " << row.up.x << "," << row.up.y);
		button->setValue (row.start);
		listener.changes = 0;
		log.clear ();
		press (197, 50);
		drag (row.up.x, row.up.y);
		release (row.up.x, row.up.y);
		EXPECT_FLOAT_EQ (button->getValue (), row.expected);
		EXPECT_EQ (listener.changes, row.changes);
		EXPECT_EQ (log.front (), "begin 1");
		EXPECT_EQ (log.back (), "end 1");
	}
}

TEST_F (OnOffTest, ExactlyHalfShowsTheOffPicture)
{
	for (double zoom : {1.0, 2.0})
	{
		SCOPED_TRACE (zoom);
		frame->setZoom (zoom);
		const std::pair<float, CColor> rows[] = {{0.f, kOff}, {0.5f, kOff}, {0.51f, kOn}, {1.f, kOn}, {0.49f, kOff}};
		for (auto [value, colour] : rows)
		{
			button->setValue (value);
			const Rgb c = shown ();
			EXPECT_TRUE (near (c, colour)) << value << ": " << c.r << "," << c.g << "," << c.b;
		}
	}
}

//------------------------------------------------------------------------------------------------
// Gestures

TEST_F (FrameTest, NestedBeginEndReachTheEditorOncePerGesture)
{
	auto* knob = add (new CKnob (CRect (121, 94, 166, 139), &listener, 14, nullptr, nullptr));
	knob->beginEdit ();
	knob->beginEdit ();
	knob->endEdit ();
	EXPECT_EQ (log, EventLog {"begin 14"});
	EXPECT_TRUE (knob->isEditing ());
	knob->endEdit ();
	knob->endEdit (); // one too many: ignored
	EXPECT_EQ (log, (EventLog {"begin 14", "end 14"}));
	EXPECT_EQ (listener.begins, 1);
	EXPECT_EQ (listener.ends, 1);

	// A wheel step in the middle of a drag is part of that drag's gesture.
	log.clear ();
	editor.knobMode = kLinearMode;
	knob->setValue (0.5f);
	press (143, 116);
	drag (143, 106);
	screen ().wheel (px (143, 106), 1.f, kLButton);
	drag (143, 96);
	release (143, 96);
	EXPECT_EQ (std::count (log.begin (), log.end (), "begin 14"), 1);
	EXPECT_EQ (std::count (log.begin (), log.end (), "end 14"), 1);
	EXPECT_EQ (log.front (), "begin 14");
	EXPECT_EQ (log.back (), "end 14");
}

TEST_F (FrameTest, ADragThatLosesTheMouseEndsItsGesture)
{
	// A knob is being dragged when the mouse is taken from it: by a popup that opens over
	// everything (a right click on the panel while the left button is held), or by a second
	// press that another view takes. The knob's gesture must end in the editor either way, or
	// the host keeps the parameter in a touched state.
	editor.knobMode = kLinearMode;
	auto* panel = add (new ProbeView (CRect (0, 0, 520, 310), "panel", log, kMouseDownEventHandledButDontNeedMovedOrUpEvents));
	auto* menu = new COptionMenu (CRect (), nullptr, -1, nullptr, nullptr, kPopupStyle);
	menu->addEntry ("Reset");
	panel->onDown = [this, menu] (ProbeView* v) {
		if (v->lastButtons & kRButton)
			menu->popup (frame, CPoint (300, 200));
	};
	auto* other = add (new ProbeView (CRect (300, 50, 400, 150), "other", log, kMouseEventHandled));
	(void) other;
	auto* knob = add (new CKnob (CRect (121, 94, 166, 139), &listener, 14, nullptr, nullptr));

	struct Row
	{
		CPoint secondPress;
		int32_t buttons;
	};
	const Row rows[] = {{{20, 20}, kLButton | kRButton}, {{350, 100}, kLButton}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (row.buttons);
		knob->setValue (0.5f);
		log.clear ();
		press (143, 116);
		drag (143, 96);
		EXPECT_NEAR (knob->getValue (), 0.6f, 1e-5);
		press (row.secondPress.x, row.secondPress.y, row.buttons);
		EXPECT_FALSE (knob->isEditing ());
		EXPECT_EQ (std::count (log.begin (), log.end (), "begin 14"), 1);
		EXPECT_EQ (std::count (log.begin (), log.end (), "end 14"), 1);
		key (VKEY_ESCAPE); // closes the popup if one opened
		release (row.secondPress.x, row.secondPress.y);
		release (143, 96);
		EXPECT_EQ (std::count (log.begin (), log.end (), "end 14"), 1);
		EXPECT_EQ (frame->getModalView (), nullptr);
	}
	menu->forget ();
}

TEST_F (FrameTest, ControlsOutsideAFrameOrWithoutAnEditorStillWork)
{
	// Not in a frame: the listener hears the gesture, nothing else is asked.
	auto* loose = new CKnob (CRect (0, 0, 45, 45), &listener, 3, nullptr, nullptr);
	loose->beginEdit ();
	loose->setValue (0.3f);
	loose->valueChanged ();
	loose->endEdit ();
	EXPECT_EQ (log, EventLog {"changed 3 0.3"});
	loose->forget ();

	// A frame without an editor: knobs are circular and gestures go nowhere.
	closeFrame ();
	log.clear ();
	frame = new CFrame (CRect (0, 0, 520, 310), nullptr);
	ASSERT_TRUE (frame->open (nullptr, PlatformType::kOffscreen));
	auto* knob = add (new CKnob (CRect (100, 50, 200, 150), &listener, 4, nullptr, nullptr));
	click (150, 60);
	EXPECT_NEAR (knob->getValue (), 0.5f, 1e-3);
	EXPECT_EQ (log, EventLog {"changed 4 0.5"});
}

TEST_F (FrameTest, ALabelSizedToItsTextShowsAllOfItAtEveryZoom)
{
	// A label sized to its text at 100 % (the about lines) keeps the whole text at other zooms:
	// it draws as much ink as the same text in a label with room to spare.
	for (const char* text : {"version: 1.0.2.11", "VST is a trademark of Steinberg Media Technologies GmbH.",
	                         "\"SLEEF\" を使用しています。"})
	{
		SCOPED_TRACE (text);
		auto* fitted = add (new CTextLabel (CRect (20, 70, 30, 90), text));
		fitted->sizeToFit ();
		const CCoord width = fitted->getWidth ();
		EXPECT_GT (width, 10);
		EXPECT_NEAR (width, std::ceil (CDrawContext::measureString (kNormalFont, text).x + 4), 1e-9);
		auto* roomy = add (new CTextLabel (CRect (20, 170, 500, 190), text));
		for (auto* label : {fitted, roomy})
		{
			label->setFontColor (kWhiteCColor);
			label->setBackColor (kBlackCColor);
			label->setFrameColor (kBlackCColor);
		}
		for (double zoom : {1.0, 1.25, 1.5, 1.75, 2.0})
		{
			SCOPED_TRACE (zoom);
			frame->setZoom (zoom);
			frame->idle ();
			auto ink = [] (const Rgb& c) { return brightness (c) > 60; };
			CRect a (fitted->getViewSize ()), b (roomy->getViewSize ());
			const int inFitted = countPixels (screen (), a.scale (zoom), ink);
			const int inRoomy = countPixels (screen (), b.scale (zoom), ink);
			EXPECT_GT (inRoomy, 0);
			EXPECT_NEAR (inFitted, inRoomy, inRoomy * 0.02);
		}
		frame->setZoom (1.0);
		frame->removeView (fitted);
		frame->removeView (roomy);
	}
}

TEST_F (FrameTest, NonFiniteAndOutOfRangeValuesAreKeptSafe)
{
	auto* knob = add (new CKnob (CRect (121, 94, 166, 139), &listener, 14, nullptr, nullptr));
	knob->setValue (0.4f);
	knob->setValue (std::nanf (""));
	EXPECT_FLOAT_EQ (knob->getValue (), 0.4f);
	knob->setValueNormalized (std::nanf (""));
	EXPECT_FLOAT_EQ (knob->getValue (), 0.4f);
	knob->setValueNormalized (7.f);
	EXPECT_FLOAT_EQ (knob->getValue (), 1.f);
	knob->setValueNormalized (-7.f);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.f);
	// A non-finite wheel distance is ignored.
	EXPECT_FALSE (screen ().wheel (px (140, 110), std::nanf ("")));
	EXPECT_FLOAT_EQ (knob->getValue (), 0.f);
	frame->idle (); // drawing a knob whose value was set in every way
}

} // namespace
} // namespace vktest
