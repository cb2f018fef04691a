// The keys that a text edit or an open menu holds, taken back by the user: the edit is committed
// as on a click elsewhere in the frame, the menu closes without a choice and the keyboard focus
// goes back where it was, whether the user clicks outside the frame (without a window manager
// nothing moves the focus then) or the focus goes to another window. The focus moving elsewhere
// within the host's window (a window manager focusing it on a click into the frame, a host
// passing it to a window of its own) and XEmbed's messages alone end nothing. Each test runs
// without a window manager and under openbox, with the frame embedded each way.

#include "X11TestSupport.h"

#include "viewkit/lib/controls/coptionmenu.h"
#include "viewkit/lib/controls/ctextedit.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

using namespace VSTGUI;
using namespace Tamso;
using namespace Tamso::Test;
using Host::X11Host;
namespace Keysym = Host::Keysym;
namespace XEmbed = Host::XEmbed;

namespace {

constexpr int32_t kFrameWidth = 200;
constexpr int32_t kFrameHeight = 120;
// The host's window is wider than the frame: its own area is at the right.
constexpr int32_t kHostWidth = 280;
constexpr int32_t kBesideX = 240;
constexpr int32_t kBesideY = 60;
// Other top-level windows, away from the host's (big enough that a click in the middle misses a
// window manager's frame).
constexpr int32_t kOtherX = 900;
constexpr int32_t kOtherY = 500;
constexpr int32_t kOtherSize = 100;

struct Listener : IControlListener
{
	int changes = 0, begins = 0, ends = 0;
	void valueChanged (CControl*) override { ++changes; }
	void controlBeginEdit (CControl*) override { ++begins; }
	void controlEndEdit (CControl*) override { ++ends; }
};

class X11FrameFocus : public WindowedTest, public ::testing::WithParamInterface<std::tuple<Desktop, X11Host::Embedding>>
{
protected:
	Desktop desktop () const override { return std::get<0> (GetParam ()); }
	X11Host::Embedding embedding () const override { return std::get<1> (GetParam ()); }
	bool xembed () const { return embedding () != X11Host::Embedding::Child; }
	bool windowManager () const { return managed (desktop ()); }
	/** Whether the host's shortcuts get the keys with the focus there: on its window, or on its key
	    window (a window manager focuses the host's window, and the host may hand the focus on). */
	bool hostHasTheKeys (uint32_t focus)
	{
		if (focus == host->windowId () || (focus != 0 && focus == host->keyWindowId ()))
			return true;
		// Carla hands them on to the plug-in's window, which asks for none once the edit is over.
		return embedding () == X11Host::Embedding::Carla && focus == frameWindow () && !host->asksForKeys (focus);
	}
	/** A position on the screen as one in the host's window (a window manager places it). */
	std::pair<int32_t, int32_t> inHostWindow (int32_t x, int32_t y)
	{
		std::unique_ptr<xcb_translate_coordinates_reply_t, decltype (&std::free)> at (
		    xcb_translate_coordinates_reply (
		        probe, xcb_translate_coordinates (probe, root, host->windowId (), static_cast<int16_t> (x), static_cast<int16_t> (y)),
		        nullptr),
		    &std::free);
		return at ? std::make_pair<int32_t, int32_t> (at->dst_x, at->dst_y) : std::make_pair (x, y);
	}

	void SetUp () override
	{
		WindowedTest::SetUp ();
		if (IsSkipped () || HasFatalFailure ())
			return;
		// Another top-level window beside the host's, of the host (as Ardour's mixer is beside its
		// plug-in window) or of another application, that takes the keyboard when clicked; and one
		// that does not (as xclock).
		X11Host::Options options;
		options.focus = X11Host::Focus::Takes;
		options.x = kOtherX;
		options.y = kOtherY;
		other = std::make_unique<X11Host> (Host::XvfbServer::shared ().display (), kOtherSize, kOtherSize, options);
		ASSERT_TRUE (other->isOpen ()) << other->error ();
		options.focus = X11Host::Focus::Refuses;
		options.y = kOtherY + 2 * kOtherSize;
		refusing = std::make_unique<X11Host> (Host::XvfbServer::shared ().display (), kOtherSize, kOtherSize, options);
		ASSERT_TRUE (refusing->isOpen ()) << refusing->error ();
		probe = xcb_connect (Host::XvfbServer::shared ().display ().c_str (), nullptr);
		ASSERT_FALSE (xcb_connection_has_error (probe));
		root = xcb_setup_roots_iterator (xcb_get_setup (probe)).data->root;

		ASSERT_NE (openFrame (CRect (0, 0, kFrameWidth, kFrameHeight)), nullptr);
		field = new CTextEdit (CRect (10, 10, 110, 30), &listener, 7, "0");
		field->setMax (100);
		frame->addView (field);
		menu = new COptionMenu (CRect (120, 10, 190, 30), &listener, 8);
		for (const char* title : {"One", "Two", "Three"})
			menu->addEntry (title);
		frame->addView (menu);
		host->setWindowSize (kHostWidth, kFrameHeight);
		host->settle ();
		if (xembed ())
		{
			ASSERT_EQ (host->embeddedWindow (), frameWindow ()) << host->embedError ();
		}
		// The host's window has the keyboard focus, as a window manager gives it to the active
		// window.
		host->setFocus ();
	}

	void TearDown () override
	{
		WindowedTest::TearDown ();
		other.reset ();
		refusing.reset ();
		if (probe)
			xcb_disconnect (probe);
	}

	bool waitFor (const std::function<bool ()>& done) { return Tamso::Test::waitFor (*host, done); }

	/** The field at 0 with nothing heard yet, and the keys with the host's window. */
	void startOver ()
	{
		host->setFocus ();
		field->setValue (0);
		field->setText ("0");
		listener = {};
	}

	/** Click into the field and type 33. */
	void startEdit ()
	{
		host->click (60, 20);
		ASSERT_TRUE (waitFor ([&] { return field->isEditingText (); }));
		ASSERT_TRUE (waitForTheKeys (*host, frameWindow ()));
		host->typeText ("33");
		ASSERT_TRUE (waitFor ([&] { return field->getEditText () == "33"; }));
	}

	void openMenu ()
	{
		host->click (150, 20);
		ASSERT_TRUE (waitFor ([&] { return menu->isPopupOpen (); }));
		ASSERT_TRUE (waitForTheKeys (*host, frameWindow ()));
	}

	/** A click in the frame, once the frame has it. */
	void clickFrame (int32_t x, int32_t y)
	{
		const size_t before = frame->eventsOf (PlatformEvent::Down).size ();
		host->click (x, y);
		ASSERT_TRUE (waitFor ([&] { return frame->eventsOf (PlatformEvent::Down).size () > before; }));
	}

	/** Returns once the server's clock has moved on from what it says now, so that whatever the
	    server does next is dated later than everything before (its times are milliseconds). */
	void letTheServerClockMoveOn ()
	{
		if (clock == XCB_NONE)
		{
			clock = xcb_generate_id (probe);
			const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
			xcb_create_window (probe, 0, clock, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
			                   XCB_CW_EVENT_MASK, &events);
		}
		const auto now = [this] {
			xcb_change_property (probe, XCB_PROP_MODE_REPLACE, clock, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
			xcb_flush (probe);
			while (xcb_generic_event_t* e = xcb_wait_for_event (probe))
			{
				const bool property = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
				const xcb_timestamp_t time = property ? reinterpret_cast<xcb_property_notify_event_t*> (e)->time : 0;
				std::free (e);
				if (property)
					return time;
			}
			ADD_FAILURE () << "the probe's connection broke";
			return xcb_timestamp_t (0);
		};
		const xcb_timestamp_t start = now ();
		while (now () == start && !xcb_connection_has_error (probe))
		{
		}
	}

	/** Whether another client could grab the first button on the root window now (it cannot
	    while this frame watches presses there). */
	bool rootButtonFree ()
	{
		xcb_generic_error_t* error = xcb_request_check (
		    probe, xcb_grab_button_checked (probe, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
		                                    XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 1, XCB_MOD_MASK_ANY));
		if (error)
		{
			std::free (error);
			return false;
		}
		// Gone before the next press: a round trip.
		xcb_ungrab_button (probe, 1, root, XCB_MOD_MASK_ANY);
		std::free (xcb_get_input_focus_reply (probe, xcb_get_input_focus (probe), nullptr));
		return true;
	}

	std::unique_ptr<X11Host> other;
	std::unique_ptr<X11Host> refusing;
	xcb_connection_t* probe = nullptr;
	xcb_window_t clock = XCB_NONE;
	xcb_window_t root = 0;
	Listener listener;
	CTextEdit* field = nullptr;
	COptionMenu* menu = nullptr;
};

class X11FrameFocusWithoutAManager : public X11FrameFocus
{
};

/** Hosts that leave the focus where a client put it. Carla focuses the editor's window itself
    whenever its own window gets the focus, at the current time: a host that takes the focus back
    would fight Carla, not the frame, and a change dated as the press always comes too late. */
class X11FrameFocusBesideCarla : public X11FrameFocus
{
};

} // namespace

TEST_P (X11FrameFocus, AnEditIsCommittedAndAMenuClosedWhenTheHostTakesTheKeys)
{
	// What takes the keys away; where the focus is afterwards; which window a click was meant for.
	enum Window
	{
		None,
		Host,
		Other,
		Refusing
	};
	struct Loss
	{
		const char* name;
		std::function<void ()> cause;
		Window focusAfter;
		Window clicked;
	};
	const Loss losses[] = {
	    {"another window takes the focus", [this] { host->setFocus (other->windowId ()); }, Other, None},
	    {"a click in the host's window beside the frame", [this] { host->click (kBesideX, kBesideY); }, Host, Host},
	    // Without a window manager the focus goes back where it was; a window manager gives it to
	    // the window clicked, unless that window does not take the keyboard.
	    {"a click in another window", [this] { other->click (kOtherSize / 2, kOtherSize / 2); }, windowManager () ? Other : Host, Other},
	    {"a click in a window that does not take the keyboard", [this] { refusing->click (kOtherSize / 2, kOtherSize / 2); },
	     Host, Refusing},
	};
	for (const Loss& loss : losses)
	{
		SCOPED_TRACE (loss.name);
		X11Host& clicked = loss.clicked == Other ? *other : loss.clicked == Refusing ? *refusing : *host;
		const auto focusedRight = [&] (uint32_t focus) {
			return loss.focusAfter == Other ? focus == other->windowId () : hostHasTheKeys (focus);
		};
		for (const bool withMenu : {false, true})
		{
			SCOPED_TRACE (withMenu ? "menu" : "text edit");
			startOver ();
			const int32_t clicksBefore = clicked.buttonPressesReceived ();
			if (withMenu)
				openMenu ();
			else
				startEdit ();
			if (HasFatalFailure ())
				return;

			loss.cause ();
			ASSERT_TRUE (waitFor ([&] { return !field->isEditingText () && !menu->isPopupOpen (); }));
			if (withMenu)
			{
				EXPECT_EQ (listener.changes, 0);
				EXPECT_EQ (listener.begins, 0);
				EXPECT_EQ (menu->getLastResult (), -1);
				EXPECT_EQ (menu->getCurrentIndex (), 0);
			}
			else
			{
				EXPECT_FLOAT_EQ (field->getValue (), 33.f);
				EXPECT_EQ (field->getText (), "33");
				EXPECT_EQ (listener.changes, 1);
				EXPECT_EQ (listener.begins, 1);
				EXPECT_EQ (listener.ends, 1);
			}
			// The keys are back where they were (or with the window that took them), and a click
			// still reaches the window it was meant for.
			EXPECT_TRUE (waitFor ([&] { return focusedRight (host->focusWindow ()); })) << std::hex << host->focusWindow ();
			if (loss.clicked != None)
			{
				EXPECT_TRUE (waitFor ([&] {
					clicked.sync ();
					return clicked.buttonPressesReceived () == clicksBefore + 1;
				}));
			}
			EXPECT_TRUE (rootButtonFree ());
		}
	}
}

TEST_P (X11FrameFocus, NothingElseEndsAnEdit)
{
	struct Event
	{
		const char* name;
		bool xembedOnly;
		std::function<void ()> send;
	};
	const Event events[] = {
	    {"a keyboard grab of another client, and its end", false,
	     [this] {
		     xcb_grab_keyboard_reply_t* grab = xcb_grab_keyboard_reply (
		         probe, xcb_grab_keyboard (probe, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
		     EXPECT_TRUE (grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
		     std::free (grab);
		     xcb_ungrab_keyboard (probe, XCB_CURRENT_TIME);
		     std::free (xcb_get_input_focus_reply (probe, xcb_get_input_focus (probe), nullptr));
	     }},
	    {"the wheel over the host's window", false,
	     [this] {
		     const int32_t before = host->buttonPressesReceived ();
		     host->movePointer (kBesideX, kBesideY);
		     host->pressButton (4);
		     host->releaseButton (4);
		     EXPECT_TRUE (waitFor ([&] {
			     host->sync ();
			     return host->buttonPressesReceived () == before + 1;
		     }));
	     }},
	    {"a click into the field", false, [this] { clickFrame (100, 20); }},
	    // Under a window manager each press moves the focus to the host's window before the press
	    // arrives, and a host may then hand it on to a window of its own: twice per press.
	    {"three clicks into the field, the focus moved twice for each", false,
	     [this] {
		     for (int i = 0; i < 3; ++i)
		     {
			     host->setFocus (host->windowId ());
			     clickFrame (100, 20);
			     host->setFocus ();
			     ASSERT_TRUE (waitForTheKeys (*host, frameWindow ())) << "click " << i + 1;
		     }
	     }},
	    // What a window manager does on a click into the frame, before the click reaches it, and
	    // what a host that keeps its keys on a window of its own does next.
	    {"the host's window takes the focus", false, [this] { host->setFocus (); }},
	    {"XEmbed FOCUS_OUT and WINDOW_DEACTIVATE while the keys stay in the frame", true,
	     [this] {
		     host->sendXEmbed (XEmbed::kFocusOut);
		     host->sendXEmbed (XEmbed::kWindowDeactivate);
	     }},
	    {"XEmbed's other messages", true,
	     [this] {
		     for (uint32_t message : {XEmbed::kEmbeddedNotify, XEmbed::kWindowActivate, XEmbed::kFocusIn, XEmbed::kRequestFocus,
		                              XEmbed::kFocusNext, XEmbed::kModalityOn, 99u, 0xffffffffu})
			     host->sendXEmbed (message, 0xffffffffu, 0xffffffffu, 0xffffffffu);
	     }},
	};
	for (const Event& event : events)
	{
		if (event.xembedOnly && !xembed ())
			continue;
		SCOPED_TRACE (event.name);
		listener = {};
		startEdit ();
		if (HasFatalFailure ())
			return;
		event.send ();
		// The edit still has the keys (or has taken them back): a key typed now reaches it after
		// everything sent before.
		ASSERT_TRUE (waitForTheKeys (*host, frameWindow ()));
		host->typeText ("4");
		ASSERT_TRUE (waitFor ([&] { return field->getEditText ().size () == 3; })) << field->getEditText ();
		EXPECT_TRUE (field->isEditingText ());
		EXPECT_EQ (listener.changes, 0);
		EXPECT_EQ (host->focusWindow (), frameWindow ());
		host->tapKey (Keysym::kEscape);
		ASSERT_TRUE (waitFor ([&] { return !field->isEditingText (); }));
	}
}

// The host sets the focus to PointerRoot during an edit, so that the keys go to the window under
// the pointer: with the pointer in the host's window they are still the host's, and the edit takes
// them back; with the pointer in another window they have left it, and the edit is committed.
TEST_P (X11FrameFocusWithoutAManager, ThePointerDecidesWhereTheFocusIsAtPointerRoot)
{
	for (const bool inside : {true, false})
	{
		SCOPED_TRACE (inside ? "the pointer in the host's window" : "the pointer in another window");
		startOver ();
		startEdit ();
		if (HasFatalFailure ())
			return;
		// Moved before the focus changes (the other window's connection is not the host's).
		if (inside)
			host->movePointer (kBesideX, kBesideY);
		else
			other->movePointer (kOtherSize / 2, kOtherSize / 2);
		other->sync ();
		host->setFocus (XCB_INPUT_FOCUS_POINTER_ROOT);
		if (inside)
		{
			ASSERT_TRUE (waitForTheKeys (*host, frameWindow ()));
			host->typeText ("4");
			ASSERT_TRUE (waitFor ([&] { return field->getEditText () == "334"; })) << field->getEditText ();
			EXPECT_TRUE (field->isEditingText ());
			EXPECT_EQ (listener.changes, 0);
			host->tapKey (Keysym::kEscape);
			ASSERT_TRUE (waitFor ([&] { return !field->isEditingText (); }));
		}
		else
		{
			ASSERT_TRUE (waitFor ([&] { return !field->isEditingText (); })) << "the edit is still open";
			EXPECT_FLOAT_EQ (field->getValue (), 33.f);
			EXPECT_EQ (listener.changes, 1);
			EXPECT_EQ (host->focusWindow (), uint32_t (XCB_INPUT_FOCUS_POINTER_ROOT));
		}
	}
}

// A host that passes the focus on late: it moves the focus within its window just before the user
// clicks beside the frame, and the frame, reading that first, takes the focus back after the
// press's time. Given back with the press's time, the focus would be refused and stay in the frame:
// it goes back at the current time instead.
TEST_P (X11FrameFocus, TheFocusGoesBackToAHostThatPassedItOnLate)
{
	startEdit ();
	if (HasFatalFailure ())
		return;
	// Both reach the frame's connection before it reads either, and the frame's own change comes
	// after a tick of the server's clock.
	host->setFocus ();
	host->click (kBesideX, kBesideY);
	host->sync ();
	letTheServerClockMoveOn ();
	ASSERT_TRUE (waitFor ([&] { return !field->isEditingText (); }));
	EXPECT_FLOAT_EQ (field->getValue (), 33.f);
	EXPECT_TRUE (waitFor ([&] { return hostHasTheKeys (host->focusWindow ()); })) << std::hex << host->focusWindow ();
	EXPECT_FALSE (host->asksForKeys (frameWindow ()));
	EXPECT_TRUE (rootButtonFree ());
}

// A host that takes the focus back whenever it leaves its window: the frame takes it back for a
// press a few times at most, then leaves it (the two never fight without end), and the edit stays
// open. Once the host lets go, a click into the field gives the edit the keys again.
TEST_P (X11FrameFocusBesideCarla, AHostThatAlwaysTakesTheFocusBackDoesNotFightForEver)
{
	// The frame's focus changes, as another client sees them.
	const uint32_t focusChanges = XCB_EVENT_MASK_FOCUS_CHANGE;
	xcb_change_window_attributes (probe, frameWindow (), XCB_CW_EVENT_MASK, &focusChanges);
	std::free (xcb_get_input_focus_reply (probe, xcb_get_input_focus (probe), nullptr));
	int32_t takes = 0;
	const auto countTakes = [&] {
		while (xcb_generic_event_t* e = xcb_poll_for_event (probe))
		{
			const auto* in = reinterpret_cast<const xcb_focus_in_event_t*> (e);
			if ((e->response_type & 0x7f) == XCB_FOCUS_IN && in->event == frameWindow ())
				++takes;
			std::free (e);
		}
		return takes;
	};

	host->setTakesFocusBack (true);
	host->click (60, 20);
	ASSERT_TRUE (waitFor ([&] { return field->isEditingText (); }));
	// Until nothing has changed for half a second.
	int32_t seen = -1;
	auto quietSince = std::chrono::steady_clock::now ();
	ASSERT_TRUE (waitFor ([&] {
		std::free (xcb_get_input_focus_reply (probe, xcb_get_input_focus (probe), nullptr));
		if (countTakes () != seen)
		{
			seen = takes;
			quietSince = std::chrono::steady_clock::now ();
		}
		return std::chrono::steady_clock::now () - quietSince > std::chrono::milliseconds (500);
	})) << "the focus still moves after " << takes << " takes";
	// Its own take, and two more for the press.
	EXPECT_GE (takes, 1);
	EXPECT_LE (takes, 3);
	EXPECT_TRUE (field->isEditingText ());
	EXPECT_EQ (listener.changes, 0);

	host->setTakesFocusBack (false);
	clickFrame (100, 20);
	ASSERT_TRUE (waitForTheKeys (*host, frameWindow ()));
	host->typeText ("4");
	ASSERT_TRUE (waitFor ([&] { return field->getEditText () == "04"; })) << field->getEditText ();
	host->tapKey (Keysym::kEscape);
	ASSERT_TRUE (waitFor ([&] { return !field->isEditingText (); }));
}

// A click into another top-level window under a window manager: the manager decides, once it has
// the press, whether that window gets the keyboard. The frame moves nothing before then (a change
// of its own would race the manager's), then gives the keys back only if nobody has taken them.
// The manager here is the test's own, slow on purpose: it holds the click for a while before it
// decides.
TEST_P (X11FrameFocusWithoutAManager, AClickIntoAnotherWindowWaitsForTheWindowManager)
{
	// What makes a window manager: the root window's children redirected to it, and a grab of
	// the first button on the window it may focus.
	const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
	ASSERT_EQ (xcb_request_check (probe, xcb_change_window_attributes_checked (probe, root, XCB_CW_EVENT_MASK, &redirect)), nullptr);
	xcb_grab_button (probe, 0, other->windowId (), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC,
	                 XCB_NONE, XCB_NONE, 1, XCB_MOD_MASK_ANY);
	std::free (xcb_get_input_focus_reply (probe, xcb_get_input_focus (probe), nullptr));
	const auto pressOnOther = [&] () -> std::optional<xcb_timestamp_t> {
		while (xcb_generic_event_t* e = xcb_poll_for_event (probe))
		{
			std::optional<xcb_timestamp_t> time;
			if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS)
				time = reinterpret_cast<xcb_button_press_event_t*> (e)->time;
			std::free (e);
			if (time)
				return time;
		}
		return std::nullopt;
	};

	for (const bool focusIt : {true, false})
	{
		SCOPED_TRACE (focusIt ? "the manager focuses the window clicked" : "the manager leaves the focus alone");
		startOver ();
		startEdit ();
		if (HasFatalFailure ())
			return;
		other->click (kOtherSize / 2, kOtherSize / 2);
		std::optional<xcb_timestamp_t> press;
		ASSERT_TRUE (waitFor ([&] { return (press = pressOnOther ()).has_value (); })) << "the manager did not get the press";
		// The edit is committed at once; the keys stay where they are while the manager thinks.
		ASSERT_TRUE (waitFor ([&] { return !field->isEditingText (); }));
		EXPECT_FLOAT_EQ (field->getValue (), 33.f);
		const auto later = std::chrono::steady_clock::now () + std::chrono::milliseconds (300);
		waitFor ([&] { return std::chrono::steady_clock::now () >= later; });
		EXPECT_EQ (host->focusWindow (), frameWindow ()) << "the frame moved the focus before the manager decided";
		EXPECT_FALSE (host->asksForKeys (frameWindow ()));

		if (focusIt)
			xcb_set_input_focus (probe, XCB_INPUT_FOCUS_POINTER_ROOT, other->windowId (), *press);
		xcb_allow_events (probe, XCB_ALLOW_REPLAY_POINTER, *press);
		std::free (xcb_get_input_focus_reply (probe, xcb_get_input_focus (probe), nullptr));
		if (focusIt)
		{
			EXPECT_TRUE (waitFor ([&] { return host->focusWindow () == other->windowId (); }));
			const auto afterwards = std::chrono::steady_clock::now () + std::chrono::milliseconds (300);
			waitFor ([&] { return std::chrono::steady_clock::now () >= afterwards; });
			EXPECT_EQ (host->focusWindow (), other->windowId ()) << "the keys did not stay with the window clicked";
		}
		else
		{
			EXPECT_TRUE (waitFor ([&] { return hostHasTheKeys (host->focusWindow ()); })) << std::hex << host->focusWindow ();
		}
		EXPECT_TRUE (waitFor ([&] {
			other->sync ();
			return other->buttonPressesReceived () > 0;
		})) << "the click did not go on to the window clicked";
	}
	const uint32_t none = 0;
	xcb_change_window_attributes (probe, root, XCB_CW_EVENT_MASK, &none);
	xcb_ungrab_button (probe, 1, other->windowId (), XCB_MOD_MASK_ANY);
}

// While an edit watches presses on the whole screen, a press in the frame still goes to the frame:
// on the menu it commits the edit and opens the menu, and an entry is chosen as always.
TEST_P (X11FrameFocus, PressesInTheFrameStillReachIt)
{
	startEdit ();
	if (HasFatalFailure ())
		return;
	host->click (150, 20);
	ASSERT_TRUE (waitFor ([&] { return menu->isPopupOpen (); }));
	EXPECT_FALSE (field->isEditingText ());
	EXPECT_FLOAT_EQ (field->getValue (), 33.f);
	const auto levels = getOpenPopupLevels (frame);
	ASSERT_EQ (levels.size (), 1u);
	const CPoint two = levels[0].itemRects[1].getCenter ();
	host->click (static_cast<int32_t> (two.x), static_cast<int32_t> (two.y));
	ASSERT_TRUE (waitFor ([&] { return !menu->isPopupOpen (); }));
	EXPECT_EQ (menu->getCurrentIndex (), 1);
	EXPECT_TRUE (waitFor ([&] { return hostHasTheKeys (host->focusWindow ()); }));
	EXPECT_TRUE (rootButtonFree ());
}

// A click in another client's window ends the edit, and that client gives itself the keyboard
// focus with the press's time. The frame gives the focus back to the host at the same moment:
// with the press's time too, or the server would take the frame's as the later change and refuse
// the client's whenever the client's came second.
TEST_P (X11FrameFocusBesideCarla, TheFocusGoesBackWithThePressTime)
{
	constexpr int16_t kX = 400, kY = 300, kSize = 40;
	// Left alone by a window manager, so that it is where it was put.
	const xcb_window_t clicked = xcb_generate_id (probe);
	const uint32_t attributes[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_PROPERTY_CHANGE};
	xcb_create_window (probe, XCB_COPY_FROM_PARENT, clicked, root, kX, kY, kSize, kSize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
	                   XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, attributes);
	xcb_map_window (probe, clicked);
	std::free (xcb_get_input_focus_reply (probe, xcb_get_input_focus (probe), nullptr));

	// The server time from a property change of the clicked window (its events read meanwhile).
	std::optional<xcb_timestamp_t> pressTime;
	auto serverTime = [&] {
		xcb_change_property (probe, XCB_PROP_MODE_REPLACE, clicked, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
		xcb_flush (probe);
		while (xcb_generic_event_t* e = xcb_wait_for_event (probe))
		{
			const uint8_t type = e->response_type & 0x7f;
			std::optional<xcb_timestamp_t> time;
			if (type == XCB_BUTTON_PRESS)
				pressTime = reinterpret_cast<xcb_button_press_event_t*> (e)->time;
			else if (type == XCB_PROPERTY_NOTIFY)
				time = reinterpret_cast<xcb_property_notify_event_t*> (e)->time;
			std::free (e);
			if (time)
				return *time;
		}
		ADD_FAILURE () << "the probe's connection broke";
		return xcb_timestamp_t (0);
	};

	startEdit ();
	if (HasFatalFailure ())
		return;
	const auto [x, y] = inHostWindow (kX + kSize / 2, kY + kSize / 2);
	host->click (x, y);
	host->sync ();
	// The press has its time now, and the frame has not read it yet: the server's clock moves on
	// before it does, so that a focus change at the current time is a later one than the press.
	const xcb_timestamp_t afterPress = serverTime ();
	while (serverTime () == afterPress)
	{
	}
	ASSERT_TRUE (waitFor ([&] { return !field->isEditingText () && hostHasTheKeys (host->focusWindow ()); }));
	serverTime ();
	ASSERT_TRUE (pressTime) << "the press did not reach the clicked window";

	// The clicked client's focus change, with its press's time, is taken.
	xcb_set_input_focus (probe, XCB_INPUT_FOCUS_PARENT, clicked, *pressTime);
	std::free (xcb_get_input_focus_reply (probe, xcb_get_input_focus (probe), nullptr));
	EXPECT_EQ (host->focusWindow (), clicked);
	EXPECT_FLOAT_EQ (field->getValue (), 33.f);
	EXPECT_TRUE (rootButtonFree ());
	xcb_destroy_window (probe, clicked);
}

// A host may destroy its window, the frame's with it, before it removes the view: the watch on the
// screen's presses ends with the window (the server moves the focus away from a window that goes,
// and that ends the edit), or every later click on the desktop would wait for this frame's
// connection.
TEST_P (X11FrameFocus, TheWatchOnPressesEndsWithTheWindow)
{
	startEdit ();
	if (HasFatalFailure ())
		return;
	ASSERT_FALSE (rootButtonFree ());
	xcb_destroy_window (probe, host->windowId ());
	std::free (xcb_get_input_focus_reply (probe, xcb_get_input_focus (probe), nullptr));
	EXPECT_TRUE (waitFor ([&] { return rootButtonFree (); }));
	EXPECT_FALSE (field->isEditingText ());
	// Then the host removes the view (TearDown closes the frame in the window that is gone).
}

// Without a window manager only: a window manager focuses a window of its own choice when the
// focus goes to PointerRoot, and a test that plays the window manager needs the screen to itself.
INSTANTIATE_TEST_SUITE_P (Desktops, X11FrameFocusWithoutAManager,
                          ::testing::Combine (::testing::Values (Desktop::FocusNone, Desktop::PointerRoot), everyEmbedding ()),
                          [] (const auto& info) { return nameOf (std::get<0> (info.param)) + "_" + nameOf (std::get<1> (info.param)); });

INSTANTIATE_TEST_SUITE_P (Desktops, X11FrameFocusBesideCarla,
                          ::testing::Combine (everyDesktop (),
                                              ::testing::Values (X11Host::Embedding::Child, X11Host::Embedding::XEmbed,
                                                                 X11Host::Embedding::KeyWindow)),
                          [] (const auto& info) { return nameOf (std::get<0> (info.param)) + "_" + nameOf (std::get<1> (info.param)); });

INSTANTIATE_TEST_SUITE_P (Desktops, X11FrameFocus,
                          ::testing::Combine (everyDesktop (),
                                              everyEmbedding ()),
                          [] (const auto& info) { return nameOf (std::get<0> (info.param)) + "_" + nameOf (std::get<1> (info.param)); });
