// The X11 back end in a real X server: a CFrame opened as a child of the windowed host's window,
// driven by the host's poll() run loop and by XTest input.

#include "X11TestSupport.h"

#include "viewkit/lib/controls/ctextedit.h"
#include "viewkit/lib/controls/ctextlabel.h"
#include "viewkit/lib/cvstguitimer.h"
#include "viewkit/platform/x11/x11frame.h"

#include <cmath>
#include <ctime>
#include <iostream>

using namespace VSTGUI;
using namespace Tamso;
using namespace Tamso::Test;
using Host::Keysym::unicode;
namespace Keysym = Host::Keysym;

namespace {

constexpr CColor kBackground {30, 40, 50};
constexpr CColor kRed {220, 30, 30};
constexpr CColor kGreen {30, 200, 60};
constexpr CColor kBlue {40, 60, 230};
constexpr CColor kYellow {240, 220, 40};

/** The pixel that holds point (units) at zoom. */
int32_t px (double units, double zoom)
{
	return static_cast<int32_t> (std::floor (units * zoom));
}

double cpuSeconds ()
{
	timespec t {};
	clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
	return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

/** A timer that calls the frame's idle every 100 ms, as the editor's does. */
SharedPointer<CVSTGUITimer> startIdleTimer (CFrame* frame)
{
	auto timer = makeOwned<CVSTGUITimer> ([frame] (CVSTGUITimer*) { frame->idle (); }, 100, false);
	timer->setDriver (frame->getTimerDriver ());
	timer->start ();
	return timer;
}

} // namespace

//------------------------------------------------------------------------
// No display, no run loop, no parent: a clean failure, nothing left on the run loop.
TEST (X11FrameOpen, FailsCleanlyWithoutADisplay)
{
	struct Case
	{
		const char* name;
		const char* display;
	};
	const std::string nowhere = displayWithoutServer ();
	const Case cases[] = {{"DISPLAY unset", nullptr}, {"no server there", nowhere.c_str ()}, {"malformed", "no-such-host/x:"}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		ScopedEnvironment env ("DISPLAY", c.display);
		Host::PollRunLoop loop;
		RunLoopBridge bridge (&loop);
		X11::FrameConfig config;
		config.runLoop = &bridge;
		auto* frame = new TestFrame (CRect (0, 0, 100, 80));
		EXPECT_FALSE (frame->open (reinterpret_cast<void*> (uintptr_t {0x400001}), PlatformType::kX11EmbedWindowID, &config));
		EXPECT_FALSE (frame->isOpen ());
		EXPECT_EQ (loop.eventHandlerCount (), 0u);
		EXPECT_EQ (loop.timerCount (), 0u);
		frame->forget ();
	}
}

class X11Frame : public WindowedTest
{
protected:
	bool waitFor (const std::function<bool ()>& done) { return Tamso::Test::waitFor (*host, done); }
	size_t count (PlatformEvent::Kind kind) const { return frame->eventsOf (kind).size (); }

	/** Clicks and waits until the frame has had the release: the click is over for the frame and
	    its views then. */
	bool click (int32_t x, int32_t y, uint8_t button = 1)
	{
		const size_t ups = count (PlatformEvent::Up);
		return host->click (x, y, button) && waitFor ([&] { return count (PlatformEvent::Up) > ups; });
	}

	/** Moves the pointer to another place in the frame (at 100 %) and waits until the frame has had
	    the move: whatever the server sent it before is handled then. */
	bool moveTo (int32_t x, int32_t y)
	{
		const size_t moves = count (PlatformEvent::Moved);
		return host->movePointer (x, y) && waitFor ([&] {
			       const auto m = frame->eventsOf (PlatformEvent::Moved);
			       return m.size () > moves && m.back ().where == CPoint (x, y);
		       });
	}

	/** Taps a key and waits until the frame has had its release. */
	bool tapKey (uint32_t keysym)
	{
		const size_t ups = count (PlatformEvent::KeyUp);
		return host->tapKey (keysym) && waitFor ([&] { return count (PlatformEvent::KeyUp) > ups; });
	}

	/** Waits until the keyboard focus is where expected (another client's focus change reaches
	    the server in no order with the host's query). */
	bool focusIs (uint32_t window)
	{
		return waitFor ([&] { return host->focusWindow () == window; });
	}
};

TEST_F (X11Frame, FailsCleanlyWithoutARunLoopOrAParentWindow)
{
	struct Case
	{
		const char* name;
		uintptr_t parent;
		bool withRunLoop;
	};
	const Case cases[] = {
	    {"no run loop", host->windowId (), false},
	    {"parent 0", 0, true},
	    {"no such window", 0x1ffffff0, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		X11::FrameConfig noLoop;
		auto* f = new TestFrame (CRect (0, 0, 100, 80));
		EXPECT_FALSE (f->open (reinterpret_cast<void*> (c.parent), PlatformType::kX11EmbedWindowID, c.withRunLoop ? &config : &noLoop));
		f->forget ();
		EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
		EXPECT_EQ (host->runLoop ().timerCount (), 0u);
		EXPECT_TRUE (host->children ().empty ());
	}
	// Without any config at all.
	auto* f = new TestFrame (CRect (0, 0, 100, 80));
	EXPECT_FALSE (f->open (reinterpret_cast<void*> (uintptr_t {host->windowId ()}), PlatformType::kX11EmbedWindowID, nullptr));
	f->forget ();
}

//------------------------------------------------------------------------
// A click lands on the control under it, in frame units, at 100 % and 200 %.
TEST_F (X11Frame, ClickReachesTheControlUnderItAtEveryZoom)
{
	for (const double zoom : {1.0, 2.0})
	{
		SCOPED_TRACE (zoom);
		ASSERT_NE (openFrame (CRect (0, 0, 200, 120), zoom), nullptr);
		auto* a = new ProbeControl (CRect (10, 10, 60, 60), kRed, kYellow);
		auto* b = new ProbeControl (CRect (100, 20, 180, 100), kGreen, kBlue);
		frame->addView (a);
		frame->addView (b);

		// The middle of b.
		ASSERT_TRUE (click (px (140, zoom), px (60, zoom)));
		ASSERT_EQ (b->hits.size (), 2u);
		EXPECT_EQ (b->hits[0].kind, PlatformEvent::Down);
		EXPECT_EQ (b->hits[0].buttons, kLButton);
		EXPECT_NEAR (b->hits[0].where.x, 140, 0.5);
		EXPECT_NEAR (b->hits[0].where.y, 60, 0.5);
		EXPECT_EQ (b->hits[1].kind, PlatformEvent::Up);
		EXPECT_EQ (b->hits[1].buttons & kLButton, kLButton);
		EXPECT_EQ (b->getValue (), 1.f);
		EXPECT_TRUE (a->hits.empty ());

		// Just inside a's bottom-right corner, then just outside it.
		ASSERT_TRUE (click (px (59.6, zoom), px (59.6, zoom)));
		EXPECT_EQ (a->hits.size (), 2u);
		ASSERT_TRUE (click (px (60.6, zoom), px (60.6, zoom)));
		EXPECT_EQ (a->hits.size (), 2u) << "a click below and right of a reached it";

		// The other buttons.
		for (const auto& [button, bit] : {std::pair<uint8_t, int32_t> {2, kMButton}, {3, kRButton}})
		{
			a->hits.clear ();
			ASSERT_TRUE (click (px (30, zoom), px (30, zoom), button)) << "button " << int {button};
			ASSERT_FALSE (a->hits.empty ()) << "button " << int {button};
			EXPECT_EQ (a->hits[0].buttons, bit) << "button " << int {button};
		}
		EXPECT_EQ (b->hits.size (), 2u);
		closeFrame ();
	}
}

//------------------------------------------------------------------------
// X events become the frame's events: modifiers, double clicks, the wheel, drags, leaving.
TEST_F (X11Frame, PointerEventsAreTranslated)
{
	ASSERT_NE (openFrame (CRect (0, 0, 200, 120)), nullptr);
	auto* a = new ProbeControl (CRect (10, 10, 100, 100), kRed, kYellow);
	frame->addView (a);

	// Modifier keys held during a click.
	struct Modifier
	{
		uint32_t keysym;
		int32_t bit;
	};
	for (const Modifier& m : {Modifier {Keysym::kShiftL, kShift}, {Keysym::kControlL, kControl}, {Keysym::kAltL, kAlt}})
	{
		frame->events.clear ();
		host->pressKey (m.keysym);
		ASSERT_TRUE (click (20, 20));
		host->releaseKey (m.keysym);
		const auto downs = frame->eventsOf (PlatformEvent::Down);
		ASSERT_EQ (downs.size (), 1u);
		EXPECT_EQ (downs[0].buttons, kLButton | m.bit) << std::hex << m.keysym;
		// Let the next click not be a double click: the release is handled, so the server
		// stamped this press before the wait.
		host->runLoop ().runFor (450);
	}

	// Two quick presses at one place are a double click; a third starts over; a press far
	// away or late is none. Quick is by the server's time stamps: when the test itself took
	// long over the first two clicks (the machine busy elsewhere), the server may have stamped
	// them too far apart, and the round is played again.
	std::vector<PlatformEvent> downs;
	bool quick = false;
	for (int round = 0; round < 10 && !quick; ++round)
	{
		frame->events.clear ();
		const auto start = std::chrono::steady_clock::now ();
		host->click (40, 40);
		host->click (41, 42);
		host->sync ();
		quick = std::chrono::steady_clock::now () - start < std::chrono::milliseconds (300);
		host->click (41, 42);
		ASSERT_TRUE (click (70, 40));
		host->runLoop ().runFor (450);
		ASSERT_TRUE (click (70, 40));
		downs = frame->eventsOf (PlatformEvent::Down);
	}
	ASSERT_TRUE (quick) << "ten rounds each took 300 ms or more over two clicks";
	ASSERT_EQ (downs.size (), 5u);
	const bool expected[] = {false, true, false, false, false};
	for (size_t i = 0; i < downs.size (); ++i)
		EXPECT_EQ (downs[i].buttons, kLButton | (expected[i] ? kDoubleClick : 0)) << "press " << i;

	// The wheel: one step each way, no presses.
	frame->events.clear ();
	host->movePointer (50, 60);
	host->pressButton (4);
	host->releaseButton (4);
	host->pressButton (5);
	host->releaseButton (5);
	// A move after them: once the frame has it, it has had all of the wheel.
	ASSERT_TRUE (moveTo (51, 60));
	const auto wheels = frame->eventsOf (PlatformEvent::Wheel);
	ASSERT_EQ (wheels.size (), 2u);
	EXPECT_EQ (wheels[0].distance, 1.f);
	EXPECT_EQ (wheels[1].distance, -1.f);
	EXPECT_EQ (wheels[0].where, CPoint (50, 60));
	EXPECT_TRUE (frame->eventsOf (PlatformEvent::Down).empty ());
	EXPECT_TRUE (frame->eventsOf (PlatformEvent::Up).empty ());

	// A drag: moves carry the held button, the control keeps the pointer outside itself.
	ASSERT_TRUE (moveTo (30, 30));
	a->hits.clear ();
	frame->events.clear ();
	host->pressButton (1);
	host->movePointer (60, 50);
	host->movePointer (150, 110);
	host->releaseButton (1);
	ASSERT_TRUE (moveTo (120, 20));
	const auto moves = frame->eventsOf (PlatformEvent::Moved);
	ASSERT_GE (moves.size (), 3u);
	EXPECT_EQ (moves[0].where, CPoint (60, 50));
	EXPECT_EQ (moves[0].buttons, kLButton);
	EXPECT_EQ (moves[1].where, CPoint (150, 110));
	EXPECT_EQ (moves.back ().buttons, 0);
	ASSERT_GE (a->hits.size (), 4u);
	EXPECT_EQ (a->hits[2].kind, PlatformEvent::Moved);
	EXPECT_EQ (a->hits[2].where, CPoint (150, 110));
	EXPECT_EQ (a->hits[3].kind, PlatformEvent::Up);

	// Leaving the window.
	frame->events.clear ();
	host->movePointer (300, 300);
	ASSERT_TRUE (waitFor ([&] { return count (PlatformEvent::Exited) > 0; }));
	host->settle ();
	EXPECT_EQ (count (PlatformEvent::Exited), 1u);
}

//------------------------------------------------------------------------
// A focus view takes the X keyboard focus and gets keys as VstKeyCodes; without one the focus
// goes back to the host's window.
TEST_F (X11Frame, KeysReachTheFocusView)
{
	host->setFocus (); // as a window manager does for the active window
	ASSERT_NE (openFrame (CRect (0, 0, 200, 120)), nullptr);
	auto* probe = new ProbeControl (CRect (10, 10, 100, 100), kRed, kYellow);
	frame->addView (probe);
	frame->setFocusView (probe);
	ASSERT_TRUE (focusIs (frameWindow ()));

	struct Case
	{
		uint32_t keysym;
		int32_t character;
		uint8_t virt;
	};
	const Case cases[] = {
	    {'a', 'a', 0},
	    {'A', 'A', 0},
	    {'7', '7', 0},
	    {'%', '%', 0},
	    {' ', ' ', VKEY_SPACE},
	    {Keysym::kReturn, 0, VKEY_RETURN},
	    {Keysym::kKpEnter, 0, VKEY_ENTER},
	    {Keysym::kEscape, 0, VKEY_ESCAPE},
	    {Keysym::kBackSpace, 0, VKEY_BACK},
	    {Keysym::kDelete, 0, VKEY_DELETE},
	    {Keysym::kTab, 0, VKEY_TAB},
	    {Keysym::kLeft, 0, VKEY_LEFT},
	    {Keysym::kRight, 0, VKEY_RIGHT},
	    {Keysym::kUp, 0, VKEY_UP},
	    {Keysym::kDown, 0, VKEY_DOWN},
	    {Keysym::kHome, 0, VKEY_HOME},
	    {Keysym::kEnd, 0, VKEY_END},
	    {0xe9, 0xe9, 0},                      // é: Latin-1, on no key of the server's map
	    {unicode (0x3042), 0x3042, 0},        // あ
	    {unicode (0x1f3b5), 0x1f3b5, 0},      // a character beyond the basic plane
	};
	for (const Case& c : cases)
	{
		probe->keys.clear ();
		ASSERT_TRUE (tapKey (c.keysym)) << std::hex << c.keysym;
		ASSERT_EQ (probe->keys.size (), 1u) << std::hex << c.keysym;
		EXPECT_EQ (probe->keys[0].character, c.character) << std::hex << c.keysym;
		EXPECT_EQ (probe->keys[0].virt, c.virt) << std::hex << c.keysym;
		EXPECT_EQ (probe->keys[0].modifier, c.keysym == 'A' || c.keysym == '%' ? MODIFIER_SHIFT : 0) << std::hex << c.keysym;
	}
	// Key releases reach the frame too (each case above waited for one); modifier keys alone are
	// nothing: of Shift and a key after it, only the key arrives.
	probe->keys.clear ();
	host->tapKey (Keysym::kShiftL);
	ASSERT_TRUE (tapKey ('z'));
	ASSERT_EQ (probe->keys.size (), 1u);
	EXPECT_EQ (probe->keys[0].character, 'z');

	frame->setFocusView (nullptr);
	EXPECT_TRUE (focusIs (host->windowId ()));
	probe->keys.clear ();
	const int32_t hostKeys = host->keyPressesReceived ();
	host->tapKey ('b');
	EXPECT_TRUE (waitFor ([&] {
		host->sync ();
		return host->keyPressesReceived () > hostKeys;
	})) << "the key did not reach the host's window";
	EXPECT_TRUE (probe->keys.empty ());
}

// A text field edited through the X server: click, type, Return commits; Escape reverts.
TEST_F (X11Frame, TextFieldEditsWithXKeys)
{
	struct Listener : IControlListener
	{
		int changes = 0, begins = 0, ends = 0;
		void valueChanged (CControl*) override { ++changes; }
		void controlBeginEdit (CControl*) override { ++begins; }
		void controlEndEdit (CControl*) override { ++ends; }
	} listener;
	host->setFocus ();
	ASSERT_NE (openFrame (CRect (0, 0, 200, 120), 2.0), nullptr);
	auto* field = new CTextEdit (CRect (10, 10, 110, 30), &listener, 7, "0");
	field->setMax (100);
	frame->addView (field);

	host->click (px (60, 2), px (20, 2));
	// Keys go to the field once the click has started the edit and the frame has the focus.
	ASSERT_TRUE (waitFor ([&] { return field->isEditingText () && host->focusWindow () == frameWindow (); }));
	host->typeText ("42.5");
	host->tapKey (Keysym::kReturn);
	ASSERT_TRUE (waitFor ([&] { return !field->isEditingText (); }));
	EXPECT_FLOAT_EQ (field->getValue (), 42.5f);
	EXPECT_EQ (field->getText (), "42.5");
	EXPECT_EQ (listener.changes, 1);
	EXPECT_EQ (listener.begins, 1);
	EXPECT_EQ (listener.ends, 1);
	EXPECT_TRUE (focusIs (host->windowId ()));

	host->click (px (60, 2), px (20, 2));
	ASSERT_TRUE (waitFor ([&] { return field->isEditingText () && host->focusWindow () == frameWindow (); }));
	host->typeText ("9あ");
	EXPECT_TRUE (waitFor ([&] { return field->getEditText () == "9あ"; })) << field->getEditText ();
	host->tapKey (Keysym::kEscape);
	ASSERT_TRUE (waitFor ([&] { return !field->isEditingText (); }));
	EXPECT_EQ (field->getText (), "42.5");
	EXPECT_EQ (listener.changes, 1);
}

// The keyboard focus that a text edit took goes back to its holder before the edit, not to the
// frame's parent: Ardour embeds the editor in a child window of its plug-in window and keeps the
// focus on that top-level window, where its key bindings work; without a window manager it is
// left with the pointer. A holder gone meanwhile leaves it with the parent; a frame closed in
// the middle of an edit gives it back too.
TEST_F (X11Frame, TextEditGivesTheFocusBackWhereItWas)
{
	constexpr uint32_t kPointerRoot = 1;
	const std::string server = Host::XvfbServer::shared ().display ();
	// The host's own window that holds the focus; one pixel in the corner, off the frame.
	Host::X11Host topLevel (server, 1, 1);
	ASSERT_TRUE (topLevel.isOpen ()) << topLevel.error ();
	enum class Holder
	{
		Parent,
		TopLevel,
		Pointer,
		Gone
	};
	struct Case
	{
		const char* name;
		Holder before;
		bool closeMidEdit;
		uint32_t expected;
	};
	const Case cases[] = {
	    {"the parent", Holder::Parent, false, host->windowId ()},
	    {"the host's top-level window", Holder::TopLevel, false, topLevel.windowId ()},
	    {"the pointer", Holder::Pointer, false, kPointerRoot},
	    {"a window gone meanwhile", Holder::Gone, false, host->windowId ()},
	    {"the top-level window, frame closed mid-edit", Holder::TopLevel, true, topLevel.windowId ()},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		ASSERT_NE (openFrame (CRect (0, 0, 200, 120)), nullptr);
		auto* field = new CTextEdit (CRect (10, 10, 110, 30), nullptr, 7, "0");
		frame->addView (field);
		std::optional<Host::X11Host> goes;
		switch (c.before)
		{
			case Holder::Parent: host->setFocus (); break;
			case Holder::TopLevel: host->setFocus (topLevel.windowId ()); break;
			case Holder::Pointer: host->setFocus (kPointerRoot); break;
			case Holder::Gone:
				goes.emplace (server, 1, 1);
				ASSERT_TRUE (goes->isOpen ());
				host->setFocus (goes->windowId ());
				break;
		}
		host->click (60, 20);
		ASSERT_TRUE (waitFor ([&] { return field->isEditingText () && host->focusWindow () == frameWindow (); }));
		goes.reset ();
		if (c.closeMidEdit)
			closeFrame ();
		else
		{
			host->tapKey (Keysym::kReturn);
			ASSERT_TRUE (waitFor ([&] { return !field->isEditingText (); }));
		}
		EXPECT_TRUE (focusIs (c.expected)) << std::hex << host->focusWindow () << " instead of " << c.expected;
		closeFrame ();
		host->settle ();
	}
}

// Keys pressed with the pointer over the frame reach the host's window (its shortcuts) unless
// a text edit or an open menu (a modal view) has them; the frame asks for key events only then.
TEST_F (X11Frame, KeysPassToTheHostUnlessAnEditOrAMenuHasThem)
{
	host->setFocus ();
	ASSERT_NE (openFrame (CRect (0, 0, 200, 120)), nullptr);
	auto* field = new CTextEdit (CRect (10, 10, 110, 30), nullptr, 7, "0");
	frame->addView (field);
	auto* menu = new ProbeControl (CRect (120, 10, 190, 100), kRed, kYellow);

	// Whether the host's window had the key (1) or the frame had it (0), once one of them has.
	const auto tap = [&] (uint32_t keysym) {
		const int32_t before = host->keyPressesReceived ();
		const size_t frameKeys = count (PlatformEvent::KeyUp);
		EXPECT_TRUE (host->tapKey (keysym));
		EXPECT_TRUE (waitFor ([&] {
			host->sync ();
			return host->keyPressesReceived () > before || count (PlatformEvent::KeyUp) > frameKeys;
		})) << "the key reached neither";
		return host->keyPressesReceived () - before;
	};
	host->movePointer (60, 60);
	EXPECT_EQ (tap (' '), 1) << "no edit: the host gets the key";

	host->click (60, 20);
	ASSERT_TRUE (waitFor ([&] { return field->isEditingText () && host->focusWindow () == frameWindow (); }));
	EXPECT_EQ (tap ('5'), 0);
	EXPECT_EQ (field->getEditText (), "5");
	EXPECT_EQ (tap (Keysym::kReturn), 0);
	EXPECT_FALSE (field->isEditingText ());
	// The frame gives the focus back (and stops asking for keys) on its own connection.
	EXPECT_TRUE (focusIs (host->windowId ()));
	host->movePointer (60, 60);
	EXPECT_EQ (tap (' '), 1) << "edit over: the host again";

	// A menu has the keys wherever the pointer is while it is open.
	ASSERT_TRUE (frame->setModalView (menu));
	ASSERT_TRUE (focusIs (frameWindow ()));
	host->movePointer (300, 300);
	EXPECT_EQ (tap (Keysym::kDown), 0);
	ASSERT_EQ (menu->keys.size (), 1u);
	EXPECT_EQ (menu->keys[0].virt, VKEY_DOWN);
	frame->setModalView (nullptr);
	EXPECT_TRUE (focusIs (host->windowId ()));
	host->movePointer (60, 60);
	EXPECT_EQ (tap (' '), 1) << "menu closed: the host again";
	EXPECT_EQ (menu->keys.size (), 1u);
	menu->forget ();
}

//------------------------------------------------------------------------
// What the frame draws is what the server shows, at 100 % and 200 %.
TEST_F (X11Frame, ScreenshotShowsTheDrawnPixels)
{
	for (const double zoom : {1.0, 2.0})
	{
		SCOPED_TRACE (zoom);
		ASSERT_NE (openFrame (CRect (0, 0, 240, 140), zoom), nullptr);
		frame->setBackgroundColor (kBackground);
		frame->addView (new ColorView (CRect (10, 10, 60, 60), kRed));
		frame->addView (new ProbeControl (CRect (80, 10, 150, 60), kGreen, kBlue));
		auto* label = new CTextLabel (CRect (10, 80, 230, 130), "Tamso 音程 12.5 %");
		label->setFontColor (kWhiteCColor);
		label->setBackColor (kBackground);
		frame->addView (label);

		const auto inside = [&] (const Host::Screenshot& shot, const CRect& r, const CColor& c) {
			const int32_t x0 = px (r.left, zoom), y0 = px (r.top, zoom), x1 = px (r.right, zoom), y1 = px (r.bottom, zoom);
			return shot.count (rgb (c), x0, y0, x1, y1) == (x1 - x0) * (y1 - y0);
		};
		// The text: light pixels within the label.
		const auto lit = [&] (const Host::Screenshot& shot) {
			int32_t n = 0;
			for (int32_t y = px (80, zoom); y < px (130, zoom); ++y)
				for (int32_t x = px (10, zoom); x < px (230, zoom); ++x)
					n += (shot.at (x, y) & 0xff) > 200 && ((shot.at (x, y) >> 8) & 0xff) > 200;
			return n;
		};
		const auto drawn = [&] (const Host::Screenshot& shot) {
			return inside (shot, CRect (10, 10, 60, 60), kRed) && inside (shot, CRect (80, 10, 150, 60), kGreen) &&
			       inside (shot, CRect (0, 0, 240, 10), kBackground) && inside (shot, CRect (60, 10, 80, 60), kBackground) &&
			       lit (shot) > 100 * zoom * zoom;
		};
		const Host::Screenshot shot = waitForPixels (*host, drawn);
		ASSERT_FALSE (shot.empty ());
		shot.writePNG (screenshotPath (zoom == 1 ? "frame-100.png" : "frame-200.png"));
		ASSERT_EQ (shot.width, px (240, zoom));
		ASSERT_EQ (shot.height, px (140, zoom));
		EXPECT_TRUE (inside (shot, CRect (10, 10, 60, 60), kRed));
		EXPECT_TRUE (inside (shot, CRect (80, 10, 150, 60), kGreen));
		EXPECT_TRUE (inside (shot, CRect (0, 0, 240, 10), kBackground));
		EXPECT_TRUE (inside (shot, CRect (60, 10, 80, 60), kBackground));
		EXPECT_GT (lit (shot), 100 * zoom * zoom);
		closeFrame ();
	}
}

// A view made dirty is redrawn at the next idle tick, only where it changed; nothing is drawn
// before the tick, and an idle frame with nothing dirty draws nothing and reads nothing.
TEST_F (X11Frame, DirtyViewsAreRedrawnOnTheIdleTickAndIdleCostsNothing)
{
	ASSERT_NE (openFrame (CRect (0, 0, 200, 120), 2.0), nullptr);
	frame->setBackgroundColor (kBackground);
	auto* view = new ColorView (CRect (20, 20, 60, 50), kRed);
	frame->addView (view);
	auto idle = startIdleTimer (frame);
	// What opening left dirty is drawn at the first tick (an Expose before it draws too).
	ASSERT_TRUE (waitFor ([&] { return frame->draws > 0 && frame->getDirtyRects ().empty (); }));
	host->settle ();

	const int32_t before = frame->draws;
	const double areaBefore = frame->drawnArea;
	view->setColor (kBlue);
	EXPECT_EQ (frame->draws.load (), before) << "drawn before the idle tick";
	ASSERT_TRUE (waitFor ([&] { return frame->draws > before; }));
	// The view's pixels, one pixel of slack around (2 at 200 %).
	EXPECT_LE (frame->drawnArea - areaBefore, (80 + 4) * (60 + 4));
	const Host::Screenshot shot =
	    waitForPixels (*host, [] (const Host::Screenshot& s) { return s.count (rgb (kBlue), 40, 40, 120, 100) == 80 * 60; });
	EXPECT_EQ (shot.count (rgb (kBlue), 40, 40, 120, 100), 80 * 60);
	EXPECT_EQ (shot.count (rgb (kRed), 0, 0, shot.width, shot.height), 0);

	// Idle: ten ticks with nothing dirty draw nothing, read nothing from X and wake the loop for
	// nothing else. First one whole tick, so that nothing of the redraw is left.
	auto& loop = host->runLoop ();
	const auto ticks = [&] { return loop.statistics ().timerCallbacks; };
	loop.resetStatistics ();
	ASSERT_TRUE (loop.runUntil ([&] { return ticks () >= 1; }, 10000));
	host->settle ();
	const int32_t drawsIdle = frame->draws;
	loop.resetStatistics ();
	const auto start = std::chrono::steady_clock::now ();
	const double cpu0 = cpuSeconds ();
	ASSERT_TRUE (loop.runUntil ([&] { return ticks () >= 10; }, 20000));
	const double cpu = cpuSeconds () - cpu0;
	const auto elapsed = std::chrono::steady_clock::now () - start;
	const auto& stats = loop.statistics ();
	EXPECT_EQ (frame->draws.load (), drawsIdle);
	EXPECT_EQ (stats.eventCallbacks, 0u);
	EXPECT_LE (stats.wakeups, stats.timerCallbacks + 2);
	// Only the 100 ms idle timer ticks, without bursts: however late the loop runs, the first
	// and the tenth of its ticks lie more than eight intervals apart (a tick that comes late puts
	// the next one interval after it at the soonest, or keeps its own time, never earlier).
	EXPECT_GT (elapsed, std::chrono::milliseconds (800));
	std::cout << "idle: " << stats.wakeups << " wake-ups, " << stats.timerCallbacks << " ticks in "
	          << std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count () << " ms, " << stats.eventCallbacks
	          << " X reads, " << (frame->draws - drawsIdle) << " draws, CPU " << cpu * 1000 << " ms\n";
	RecordProperty ("idle_cpu_ms", std::to_string (cpu * 1000));
	idle->stop ();
}

// Uncovered parts of the window are copied from the back buffer: the frame draws nothing.
TEST_F (X11Frame, ExposedPartsComeFromTheBackBuffer)
{
	ASSERT_NE (openFrame (CRect (0, 0, 200, 120)), nullptr);
	frame->setBackgroundColor (kBackground);
	frame->addView (new ColorView (CRect (100, 60, 190, 110), kRed));
	// What is dirty from opening is drawn first, as the idle tick would.
	frame->idle ();
	const auto whole = [] (const Host::Screenshot& s) {
		return s.count (rgb (kRed), 0, 0, 200, 120) == 90 * 50 && s.count (rgb (kBackground), 0, 0, 200, 120) == 200 * 120 - 90 * 50;
	};
	ASSERT_TRUE (whole (waitForPixels (*host, whole)));
	ASSERT_TRUE (frame->getDirtyRects ().empty ());
	const int32_t drawn = frame->draws;

	// The host shrinks its window over the frame and grows it again.
	host->setWindowSize (40, 30);
	host->settle ();
	host->setWindowSize (200, 120);
	host->settle ();
	const Host::Screenshot shot = waitForPixels (*host, whole);
	EXPECT_EQ (shot.count (rgb (kRed), 0, 0, 200, 120), 90 * 50);
	EXPECT_EQ (shot.count (rgb (kBackground), 0, 0, 200, 120), 200 * 120 - 90 * 50);
	EXPECT_EQ (frame->draws.load (), drawn);
}

// setZoom resizes the child window and redraws at the new scale.
TEST_F (X11Frame, ZoomResizesTheWindow)
{
	ASSERT_NE (openFrame (CRect (0, 0, 200, 120)), nullptr);
	frame->setBackgroundColor (kBackground);
	frame->addView (new ColorView (CRect (10, 10, 50, 50), kRed));
	const uint32_t child = frameWindow ();
	ASSERT_NE (child, 0u);
	auto g = host->geometry (child);
	EXPECT_EQ (g.width, 200);
	EXPECT_EQ (g.height, 120);
	EXPECT_TRUE (g.mapped);
	// The frame resizes its window on its own connection.
	const auto sized = [&] (int32_t w, int32_t h) {
		return waitFor ([&] {
			const auto now = host->geometry (child);
			return now.width == w && now.height == h;
		});
	};

	host->setWindowSize (400, 240);
	ASSERT_TRUE (frame->setZoom (2.0));
	frame->idle ();
	EXPECT_TRUE (sized (400, 240));
	g = host->geometry (child);
	EXPECT_EQ (g.width, 400);
	EXPECT_EQ (g.height, 240);
	Host::Screenshot shot = waitForPixels (*host, [] (const Host::Screenshot& s) {
		return s.count (rgb (kRed), 20, 20, 100, 100) == 80 * 80 && s.count (rgb (kBackground), 0, 0, 400, 240) == 400 * 240 - 80 * 80;
	});
	shot.writePNG (screenshotPath ("zoom-1-to-2.png"));
	EXPECT_EQ (shot.count (rgb (kRed), 0, 0, 400, 240), 80 * 80);
	EXPECT_EQ (shot.count (rgb (kRed), 20, 20, 100, 100), 80 * 80);
	EXPECT_EQ (shot.count (rgb (kBackground), 0, 0, 400, 240), 400 * 240 - 80 * 80);

	ASSERT_TRUE (frame->setZoom (1.5));
	frame->idle ();
	EXPECT_TRUE (sized (300, 180));
	g = host->geometry (child);
	EXPECT_EQ (g.width, 300);
	EXPECT_EQ (g.height, 180);
	shot = waitForPixels (*host, [] (const Host::Screenshot& s) { return s.count (rgb (kRed), 15, 15, 75, 75) == 60 * 60; });
	EXPECT_EQ (shot.count (rgb (kRed), 15, 15, 75, 75), 60 * 60);
}

//------------------------------------------------------------------------
// Closing with timers running (and the tooltip timer waiting) takes everything off the run loop
// and the screen; the timers forget the closed frame's driver.
TEST_F (X11Frame, CloseWithTimersRunningUnregistersEverything)
{
	ASSERT_NE (openFrame (CRect (0, 0, 200, 120)), nullptr);
	auto* view = new ColorView (CRect (10, 10, 100, 100), kRed);
	view->setTooltipText ("a tooltip");
	frame->addView (view);
	frame->enableTooltips (true, 5000);
	std::vector<SharedPointer<CVSTGUITimer>> timers;
	int ticks = 0;
	for (uint32_t ms : {1u, 10u, 100u})
	{
		auto t = makeOwned<CVSTGUITimer> ([&ticks] (CVSTGUITimer*) { ++ticks; }, ms, false);
		t->setDriver (frame->getTimerDriver ());
		ASSERT_TRUE (t->start ());
		timers.push_back (t);
	}
	// A stopped timer leaves the run loop; started again it comes back.
	timers[2]->stop ();
	EXPECT_EQ (host->runLoop ().timerCount (), 2u);
	ASSERT_TRUE (timers[2]->start ());
	// Over the view the pointer starts the tooltip's timer.
	host->movePointer (50, 50);
	EXPECT_TRUE (waitFor ([&] { return ticks > 0 && host->runLoop ().timerCount () == 4; }));
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 2u); // the connection and the wake-up
	EXPECT_EQ (host->runLoop ().timerCount (), 4u);         // three timers and the tooltip's
	ASSERT_EQ (host->children ().size (), 1u);

	closeFrame ();
	EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
	EXPECT_EQ (host->runLoop ().timerCount (), 0u);
	EXPECT_EQ (bridge->registered (), 0u);
	for (auto& t : timers)
	{
		EXPECT_FALSE (t->isRunning ());
		EXPECT_EQ (t->getDriver (), nullptr);
	}
	EXPECT_TRUE (waitFor ([&] { return host->children ().empty (); }));
	const int ticksAtClose = ticks;
	host->runLoop ().resetStatistics ();
	host->runLoop ().runFor (200);
	EXPECT_EQ (ticks, ticksAtClose);
	EXPECT_EQ (host->runLoop ().statistics ().timerCallbacks, 0u);
	EXPECT_FALSE (timers[0]->start ());
}

// The frame closed from inside its own callbacks: a timer tick and a mouse press.
TEST_F (X11Frame, CloseFromInsideItsOwnCallbacks)
{
	for (const bool fromTimer : {true, false})
	{
		SCOPED_TRACE (fromTimer ? "timer" : "mouse press");
		ASSERT_NE (openFrame (CRect (0, 0, 200, 120)), nullptr);
		auto* probe = new ProbeControl (CRect (10, 10, 100, 100), kRed, kYellow);
		frame->addView (probe);
		auto idle = startIdleTimer (frame);
		SharedPointer<CVSTGUITimer> closer;
		if (fromTimer)
		{
			closer = makeOwned<CVSTGUITimer> ([this] (CVSTGUITimer*) { closeFrame (); }, 30, false);
			closer->setDriver (frame->getTimerDriver ());
			closer->start ();
		}
		else
			probe->onDown = [this] { closeFrame (); };
		host->settle ();
		if (!fromTimer)
		{
			host->click (20, 20);
			host->movePointer (30, 30);
		}
		ASSERT_TRUE (waitFor ([this] { return frame == nullptr; }));
		EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
		EXPECT_EQ (host->runLoop ().timerCount (), 0u);
		EXPECT_TRUE (waitFor ([&] { return host->children ().empty (); }));
		EXPECT_FALSE (idle->isRunning ());
	}
}

// Events that xcb reads while the frame waits for a reply outside its event handler (here the
// focus query of setFocusView) no longer make the descriptor readable: they still arrive.
TEST_F (X11Frame, EventsReadDuringARoundTripStillArrive)
{
	ASSERT_NE (openFrame (CRect (0, 0, 200, 120)), nullptr);
	auto* probe = new ProbeControl (CRect (10, 10, 100, 100), kRed, kYellow);
	frame->addView (probe);
	frame->setFocusView (probe);
	ASSERT_TRUE (focusIs (frameWindow ()));
	// The pointer over the probe; once the frame has had the move it has had the focus's
	// arrival too, and nothing waits on its connection.
	ASSERT_TRUE (moveTo (20, 20));
	probe->hits.clear ();
	// The host takes the focus and the button is pressed, with the frame's loop not running: the
	// frame still holds the presses on the screen, so the press comes to it as the watched one
	// and the pointer waits for the frame to let it go on. Giving the focus back is then a query
	// only, which makes no event, and reads the focus's loss and the press off the connection:
	// nothing else comes to make the descriptor readable.
	host->setFocus ();
	host->pressButton (1);
	host->releaseButton (1);
	host->sync ();
	const std::vector<int> descriptors = bridge->descriptors ();
	ASSERT_FALSE (descriptors.empty ());
	// Both events (32 bytes each) wait on the connection, registered first, before the query.
	ASSERT_TRUE (waitForUnread (descriptors.front (), 2 * 32));
	frame->setFocusView (nullptr);
	EXPECT_TRUE (probe->hits.empty ());
	EXPECT_TRUE (waitFor ([&] { return probe->hits.size () == 2; }));
}

// The X server goes away under an open frame: the frame leaves the run loop instead of
// waking it for ever, and closes cleanly afterwards.
TEST_F (X11Frame, ServerGoneLeavesNoBusyLoop)
{
	auto server = std::make_unique<Host::XvfbServer> (640, 480);
	ASSERT_TRUE (server->ok ()) << server->error ();
	ScopedEnvironment env ("DISPLAY", server->display ().c_str ());
	Host::X11Host own (server->display ());
	ASSERT_TRUE (own.isOpen ());
	RunLoopBridge ownBridge (&own.runLoop ());
	X11::FrameConfig ownConfig;
	ownConfig.runLoop = &ownBridge;
	auto* f = new TestFrame (CRect (0, 0, 100, 80));
	ASSERT_TRUE (f->open (reinterpret_cast<void*> (uintptr_t {own.windowId ()}), PlatformType::kX11EmbedWindowID, &ownConfig));
	auto idle = startIdleTimer (f);
	own.settle ();

	server.reset ();
	auto& loop = own.runLoop ();
	EXPECT_TRUE (loop.runUntil ([&] { return loop.eventHandlerCount () == 0; }, 10000));
	// Then only the idle timer wakes the loop.
	loop.resetStatistics ();
	ASSERT_TRUE (loop.runUntil ([&] { return loop.statistics ().timerCallbacks >= 5; }, 10000));
	EXPECT_LE (loop.statistics ().wakeups, loop.statistics ().timerCallbacks + 2);
	f->invalidateAll ();
	own.runLoop ().runFor (150);
	idle->stop ();
	f->close ();
	EXPECT_EQ (own.runLoop ().timerCount (), 0u);
}
