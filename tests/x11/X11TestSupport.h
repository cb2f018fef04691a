#pragma once
// Shared ground of the windowed tests: a private Xvfb (DISPLAY points at it for the test's
// lifetime), the windowed host, the host's Steinberg run loop as the view kit's X11 run loop,
// and a frame and views that record what reaches them.

#include "PollRunLoop.h"
#include "WindowManager.h"
#include "X11Host.h"
#include "XvfbServer.h"

#include "viewkit/lib/cframe.h"
#include "viewkit/lib/controls/ccontrol.h"
#include "viewkit/platform/x11/x11runloop.h"

#include "pluginterfaces/base/smartpointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Tamso::Test {

/** Sets an environment variable for its lifetime (or removes it for a null value). */
class ScopedEnvironment
{
public:
	ScopedEnvironment (const char* name, const char* value);
	~ScopedEnvironment ();
	ScopedEnvironment (const ScopedEnvironment&) = delete;
	ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
	std::string name;
	std::optional<std::string> previous;
};

/** The view kit's X11 run loop on a host's Steinberg::Linux::IRunLoop, as a plug-in's editor
    bridge adapts it: each handler becomes a reference-counted Steinberg handler. */
class RunLoopBridge : public VSTGUI::X11::IRunLoop
{
public:
	explicit RunLoopBridge (Steinberg::Linux::IRunLoop* loop);
	~RunLoopBridge () override;

	bool registerEventHandler (int fd, VSTGUI::X11::IEventHandler* handler) override;
	bool unregisterEventHandler (VSTGUI::X11::IEventHandler* handler) override;
	bool registerTimer (uint64_t intervalMs, VSTGUI::X11::ITimerHandler* handler) override;
	bool unregisterTimer (VSTGUI::X11::ITimerHandler* handler) override;

	size_t registered () const { return events.size () + timers.size (); }
	/** The descriptors registered now, in the order they were registered. */
	std::vector<int> descriptors () const;

private:
	struct EventAdapter;
	struct TimerAdapter;
	Steinberg::IPtr<Steinberg::Linux::IRunLoop> loop;
	struct Registration
	{
		VSTGUI::X11::IEventHandler* handler;
		int fd;
		Steinberg::IPtr<EventAdapter> adapter;
	};
	std::vector<Registration> events;
	std::vector<std::pair<VSTGUI::X11::ITimerHandler*, Steinberg::IPtr<TimerAdapter>>> timers;
};

/** What reached the frame from its platform frame. */
struct PlatformEvent
{
	enum Kind
	{
		Down,
		Up,
		Moved,
		Exited,
		Wheel,
		KeyDown,
		KeyUp
	};
	Kind kind;
	VSTGUI::CPoint where;
	int32_t buttons = 0;
	float distance = 0;
	VSTGUI::VstKeyCode key;
};

/** A frame that counts what it draws and records every event its platform frame sends. */
class TestFrame : public VSTGUI::CFrame
{
public:
	explicit TestFrame (const VSTGUI::CRect& size) : CFrame (size, nullptr) {}

	std::atomic<int32_t> draws {0};
	double drawnArea = 0;
	std::vector<VSTGUI::CRect> drawnRects;
	std::thread::id drawThread;
	std::vector<PlatformEvent> events;

	std::vector<PlatformEvent> eventsOf (PlatformEvent::Kind kind) const;

	void platformDrawRect (void* cairoContext, const VSTGUI::CRect& rect) override;
	VSTGUI::CMouseEventResult platformOnMouseDown (VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult platformOnMouseMoved (VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult platformOnMouseUp (VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult platformOnMouseExited (VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
	bool platformOnMouseWheel (const VSTGUI::CPoint& where, float distance, const VSTGUI::CButtonState& buttons) override;
	bool platformOnKeyDown (VSTGUI::VstKeyCode& key) override;
	bool platformOnKeyUp (VSTGUI::VstKeyCode& key) override;

protected:
	~TestFrame () override = default;
};

/** A plain filled rectangle. */
class ColorView : public VSTGUI::CView
{
public:
	ColorView (const VSTGUI::CRect& size, const VSTGUI::CColor& color) : CView (size), color (color) {}
	void setColor (const VSTGUI::CColor& c);
	void draw (VSTGUI::CDrawContext* context) override;

private:
	VSTGUI::CColor color;
};

/** A control that records the mouse events it gets (in frame units) and the keys that reach it
    as the focus view, shows its value as one of two colours, and flips it on a left-button
    release inside. */
class ProbeControl : public VSTGUI::CControl
{
public:
	struct Hit
	{
		PlatformEvent::Kind kind;
		VSTGUI::CPoint where;
		int32_t buttons;
	};

	ProbeControl (const VSTGUI::CRect& size, const VSTGUI::CColor& off, const VSTGUI::CColor& on)
	: CControl (size), off (off), on (on)
	{
	}

	std::vector<Hit> hits;
	std::vector<VSTGUI::VstKeyCode> keys;
	/** Called on every mouse-down (after it is recorded). */
	std::function<void ()> onDown;

	void draw (VSTGUI::CDrawContext* context) override;
	VSTGUI::CMouseEventResult onMouseDown (VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult onMouseUp (VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult onMouseMoved (VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
	bool onWheel (const VSTGUI::CPoint& where, const float& distance, const VSTGUI::CButtonState& buttons) override;
	int32_t onKeyDown (VSTGUI::VstKeyCode& key) override;

private:
	VSTGUI::CColor off;
	VSTGUI::CColor on;
};

/** 0x00RRGGBB of a colour, as a screenshot has it. */
constexpr uint32_t rgb (const VSTGUI::CColor& c)
{
	return (static_cast<uint32_t> (c.red) << 16) | (static_cast<uint32_t> (c.green) << 8) | c.blue;
}

/** Where screenshots go (made on first use). */
std::string screenshotPath (const std::string& name);

/** "Child", "XEmbed", "KeyWindow" or "Carla", for the names of tests run with several ways of
    embedding. */
std::string nameOf (Host::X11Host::Embedding embedding);
std::string embeddingName (const ::testing::TestParamInfo<Host::X11Host::Embedding>& info);

/** The desktop around the host: no window manager, with the keyboard focus None or PointerRoot
    (what a window manager leaves when it exits; the keys go to the window under the pointer), or
    a window manager that moves the focus to the window clicked (openbox, xfwm4). */
enum class Desktop
{
	FocusNone,
	PointerRoot,
	Openbox,
	Xfwm4,
};
/** Whether a window manager runs on the desktop. */
constexpr bool managed (Desktop desktop)
{
	return desktop == Desktop::Openbox || desktop == Desktop::Xfwm4;
}
std::string nameOf (Desktop desktop);

/** Every desktop and every way of embedding, for tests that run in each setup. */
inline auto everyDesktop ()
{
	return ::testing::Values (Desktop::FocusNone, Desktop::PointerRoot, Desktop::Openbox, Desktop::Xfwm4);
}
inline auto everyEmbedding ()
{
	return ::testing::Values (Host::X11Host::Embedding::Child, Host::X11Host::Embedding::XEmbed, Host::X11Host::Embedding::KeyWindow,
	                          Host::X11Host::Embedding::Carla);
}

/** A desktop on the shared Xvfb while it lives: the focus set, or the window manager running
    (stopped at the end). A missing or failing window manager is a failure, as a failing Xvfb is. */
class DesktopScope
{
public:
	explicit DesktopScope (Desktop desktop);
	bool ok () const { return error.empty (); }
	std::string error;

private:
	std::unique_ptr<Host::WindowManager> windowManager;
};

/** Runs the host's run loop until done() holds, looking every few milliseconds (or, with the loop
    on a thread of its own, looks while it runs there); the host answers its own window's events
    meanwhile, as a host's event loop does. The limit only stops a test
    that would otherwise hang: every wait ends as soon as its event has happened. */
bool waitFor (Host::X11Host& host, const std::function<bool ()>& done, uint32_t timeoutMs = 10000);

/** Until `window` has the keyboard focus, once the focus changes that the input so far set off
    have happened: a window manager's on a click (made before the click reaches the window
    clicked) and the host's answer to the manager's WM_TAKE_FOCUS. */
bool waitForTheKeys (Host::X11Host& host, uint32_t window);

/** Runs the host's run loop until a screenshot of the window (0: the host's) shows what done
    looks for, and returns the last one taken. Another client's drawing reaches the server on its
    own connection, in no order with the host's requests: what it drew shows up a little later. */
Host::Screenshot waitForPixels (Host::X11Host& host, const std::function<bool (const Host::Screenshot&)>& done,
                                uint32_t windowId = 0, uint32_t timeoutMs = 10000);

/** Waits (at most timeoutMs) until at least bytes can be read from a descriptor without reading
    it; false when they cannot by then. */
bool waitForUnread (int fd, size_t bytes, uint32_t timeoutMs = 10000);

/** Whether the shared Xvfb runs. When it does not, the test is skipped if no Xvfb is installed
    (reported as such) and fails if one is: a server that is there but does not start is a fault
    of the machine to see, not a reason for the windowed tests to pass with nothing run. The
    caller returns when this is false. */
bool xvfbRunning ();

/** A display (":N") at which no X server answers now. */
std::string displayWithoutServer ();

/** A private Xvfb with DISPLAY pointing at it, and a windowed host on it. Tests skip (with the
    reason) only when Xvfb is not installed, and fail when it does not start. */
class WindowedTest : public ::testing::Test
{
protected:
	void SetUp () override;
	void TearDown () override;
	/** How the host embeds the frame's window. */
	virtual Host::X11Host::Embedding embedding () const { return Host::X11Host::Embedding::Child; }
	/** The desktop the host's window is on. */
	virtual Desktop desktop () const { return Desktop::PointerRoot; }

	/** A frame of size (units) at zoom, opened in the host's window, once the server has mapped its
	    window; null when it did not open. */
	TestFrame* openFrame (const VSTGUI::CRect& size, double zoom = 1.0);
	void closeFrame ();
	/** The frame's child window in the host's window (0 when there is none). */
	uint32_t frameWindow ();

	std::optional<ScopedEnvironment> display;
	std::optional<DesktopScope> desktopScope;
	std::unique_ptr<Host::X11Host> host;
	std::unique_ptr<RunLoopBridge> bridge;
	VSTGUI::X11::FrameConfig config;
	TestFrame* frame = nullptr;
};

} // namespace Tamso::Test
