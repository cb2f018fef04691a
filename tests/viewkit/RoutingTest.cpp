// Mouse routing: a press goes to the topmost visible, mouse-enabled view that is hit; a view that
// is hit but does not take the press stops the search unless it is transparent; the view that took
// the press gets the moves and the release (unless it said it needs none), wherever the pointer is.

#include "ViewKitTestSupport.h"

#include "viewkit/lib/controls/cknob.h"
#include "viewkit/lib/ctabview.h"

namespace vktest {
namespace {

TEST (ButtonStateTest, BitValuesAndResultsAreVstguis)
{
	// Editor code masks raw states with these numbers (0x30E for the buttons, 8 for the right one).
	EXPECT_EQ (kLButton, 2);
	EXPECT_EQ (kMButton, 4);
	EXPECT_EQ (kRButton, 8);
	EXPECT_EQ (kShift, 16);
	EXPECT_EQ (kControl, 32);
	EXPECT_EQ (kAlt, 64);
	EXPECT_EQ (kApple, 128);
	EXPECT_EQ (kButton4, 256);
	EXPECT_EQ (kButton5, 512);
	EXPECT_EQ (kDoubleClick, 1024);
	EXPECT_EQ (kMouseEventNotImplemented, 0);
	EXPECT_EQ (kMouseEventHandled, 1);
	EXPECT_EQ (kMouseEventNotHandled, 2);
	EXPECT_EQ (kMouseDownEventHandledButDontNeedMovedOrUpEvents, 3);
	EXPECT_EQ (kMouseMoveEventHandledButDontNeedMoreEvents, 4);

	const CButtonState rightWithShift (kRButton | kShift);
	EXPECT_TRUE (rightWithShift.isRightButton ());
	EXPECT_FALSE (rightWithShift.isLeftButton ());
	EXPECT_EQ (rightWithShift.getModifierState (), kShift);
	EXPECT_FALSE (CButtonState (kRButton | kLButton).isRightButton ());
	EXPECT_TRUE (CButtonState (kLButton | kDoubleClick).isDoubleClick ());
}

struct RoutingCase
{
	const char* name;
	bool visible;
	bool mouseEnabled;
	bool transparent;
	CMouseEventResult topResult;
	CPoint at;                    // where the press lands (units)
	std::vector<std::string> got; // who saw the press, in order
	CMouseEventResult result;     // what the frame answers
};

void PrintTo (const RoutingCase& c, std::ostream* os) { *os << c.name; }

class RoutingRule : public FrameTest, public ::testing::WithParamInterface<RoutingCase>
{
};

TEST_P (RoutingRule, PressReachesTheRightViews)
{
	const RoutingCase& c = GetParam ();
	// "below" covers the frame and takes every press; "top" lies over its middle.
	add (new ProbeView (CRect (0, 0, 520, 310), "below", log, kMouseEventHandled));
	auto* top = add (new ProbeView (CRect (100, 100, 200, 200), "top", log, c.topResult));
	top->setVisible (c.visible);
	top->setMouseEnabled (c.mouseEnabled);
	top->setTransparency (c.transparent);

	const CMouseEventResult result = screen ().mouseDown (px (c.at.x, c.at.y), kLButton);

	std::vector<std::string> got;
	for (const std::string& e : log)
		got.push_back (e.substr (0, e.find (' ')));
	EXPECT_EQ (got, c.got);
	EXPECT_EQ (result, c.result);
}

const CPoint kOnTop {150, 150};
const CPoint kBesideTop {250, 150};

INSTANTIATE_TEST_SUITE_P (
    Cases, RoutingRule,
    ::testing::Values (
        RoutingCase {"TopTakesIt", true, true, false, kMouseEventHandled, kOnTop, {"top"}, kMouseEventHandled},
        RoutingCase {"MissedTop", true, true, false, kMouseEventHandled, kBesideTop, {"below"}, kMouseEventHandled},
        RoutingCase {"HiddenTop", false, true, false, kMouseEventHandled, kOnTop, {"below"}, kMouseEventHandled},
        RoutingCase {"DisabledTop", true, false, false, kMouseEventHandled, kOnTop, {"below"}, kMouseEventHandled},
        RoutingCase {"OpaqueRefusalStops", true, true, false, kMouseEventNotHandled, kOnTop, {"top"},
                     kMouseEventNotHandled},
        RoutingCase {"OpaqueNotImplementedStops", true, true, false, kMouseEventNotImplemented, kOnTop, {"top"},
                     kMouseEventNotImplemented},
        RoutingCase {"TransparentRefusalPasses", true, true, true, kMouseEventNotHandled, kOnTop, {"top", "below"},
                     kMouseEventHandled},
        RoutingCase {"TransparentNotImplementedPasses", true, true, true, kMouseEventNotImplemented, kOnTop,
                     {"top", "below"}, kMouseEventHandled},
        RoutingCase {"TransparentTakerKeepsIt", true, true, true, kMouseEventHandled, kOnTop, {"top"},
                     kMouseEventHandled}),
    [] (const auto& info) { return std::string (info.param.name); });

using Routing = FrameTest;

TEST_F (Routing, ContainersRouteInTheirOwnCoordinates)
{
	add (new ProbeView (CRect (0, 0, 520, 310), "below", log, kMouseEventHandled));
	// An opaque container stops presses that none of its children takes; a transparent one (the
	// bitmap holder) lets them through to what lies below.
	auto* opaque = add (new CViewContainer (CRect (100, 100, 200, 200)));
	opaque->addView (new ProbeView (CRect (10, 20, 30, 40), "inner", log, kMouseEventHandled));
	auto* holder = add (new CTabView (CRect (300, 100, 400, 200), CRect (300, 100, 400, 200), nullptr));
	ASSERT_TRUE (holder->getTransparency ());

	click (115, 125);
	EXPECT_EQ (log, (EventLog {"inner down 15,25", "inner up 15,25"}));
	log.clear ();
	click (150, 150);
	EXPECT_EQ (log, EventLog {});
	log.clear ();
	click (350, 150);
	EXPECT_EQ (log, (EventLog {"below down 350,150", "below up 350,150"}));
}

TEST_F (Routing, RightClickOnAKnobDoesNotReachTheMenuBelowIt)
{
	// The right-click menu pattern: a transparent view over the whole frame below the controls
	// opens a menu on a right click, but only where no control lies.
	auto* menu = add (new ProbeView (CRect (0, 0, 520, 310), "menu", log, kMouseDownEventHandledButDontNeedMovedOrUpEvents));
	menu->setTransparency (true);
	auto* knob = add (new CKnob (CRect (121, 94, 166, 139), &listener, 14, nullptr, nullptr));
	knob->setValue (0.25f);

	click (140, 110, kRButton);
	EXPECT_EQ (log, EventLog {});
	EXPECT_FLOAT_EQ (knob->getValue (), 0.25f);
	// The listener is asked about the modified click (it does not use it).
	EXPECT_EQ (listener.modifierClicks, std::vector<int32_t> {kRButton});

	click (300, 250, kRButton);
	EXPECT_EQ (log, EventLog {"menu down 300,250"});
	EXPECT_EQ (menu->lastButtons, kRButton);
}

TEST_F (Routing, ListenerThatUsesAModifierClickKeepsItFromTheControl)
{
	auto* knob = add (new CKnob (CRect (121, 94, 166, 139), &listener, 14, nullptr, nullptr));
	knob->setValue (0.25f);
	knob->setDefaultValue (0.75f);
	listener.consumeModifierClicks = true;
	click (140, 110, kLButton | kControl);
	EXPECT_EQ (listener.modifierClicks, std::vector<int32_t> {kLButton | kControl});
	EXPECT_FLOAT_EQ (knob->getValue (), 0.25f);
	EXPECT_EQ (log, EventLog {});

	listener.consumeModifierClicks = false;
	click (140, 110, kLButton | kControl);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.75f) << "Ctrl-click returns to the default";
	EXPECT_EQ (log, (EventLog {"begin 14", "changed 14 0.75", "end 14"}));
}

TEST_F (Routing, TheViewThatTookThePressGetsMovesAndReleaseWherever)
{
	add (new ProbeView (CRect (300, 0, 520, 310), "other", log, kMouseEventHandled));
	auto* container = add (new CViewContainer (CRect (100, 100, 200, 200)));
	container->addView (new ProbeView (CRect (10, 10, 50, 50), "taker", log, kMouseEventHandled));

	press (120, 120);
	drag (400, 20);   // far outside, over another view
	drag (-30, 400);  // outside the frame
	release (350, 150);
	EXPECT_EQ (log, (EventLog {"taker down 20,20", "taker moved 300,-80", "taker moved -130,300", "taker up 250,50"}));

	// After the release moves go nowhere.
	log.clear ();
	drag (120, 120, 0);
	EXPECT_EQ (log, EventLog {});
}

TEST_F (Routing, AViewThatNeedsNoMoreEventsGetsNone)
{
	auto* once = add (new ProbeView (CRect (0, 0, 100, 100), "once", log, kMouseDownEventHandledButDontNeedMovedOrUpEvents));
	press (50, 50);
	drag (60, 60);
	release (60, 60);
	EXPECT_EQ (log, EventLog {"once down 50,50"});

	// A view that stops wanting moves mid-drag gets neither further moves nor the release.
	log.clear ();
	once->downResult = kMouseEventHandled;
	once->movedResult = kMouseMoveEventHandledButDontNeedMoreEvents;
	press (50, 50);
	drag (60, 60);
	drag (70, 70);
	release (70, 70);
	EXPECT_EQ (log, (EventLog {"once down 50,50", "once moved 60,60"}));
}

TEST_F (Routing, WheelFollowsTheSameRule)
{
	auto* below = add (new ProbeView (CRect (0, 0, 520, 310), "below", log));
	below->wheelResult = true;
	auto* top = add (new ProbeView (CRect (100, 100, 200, 200), "top", log));
	screen ().wheel (px (150, 150), 1.f);
	EXPECT_EQ (log, (EventLog {"top wheel"})) << "an opaque view that does not use the wheel stops it";
	log.clear ();
	top->setTransparency (true);
	screen ().wheel (px (150, 150), 1.f);
	EXPECT_EQ (log, (EventLog {"top wheel", "below wheel"}));
}

} // namespace
} // namespace vktest
