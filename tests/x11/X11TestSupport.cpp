/*
 * Support code for the windowed tests: it sets environment variables for a scope, carries a
 * frame's X11 event and timer handlers over to the host's Linux run loop, records what the test
 * frame draws and receives, and waits on the host until a condition, pixels or bytes show up.
 * SetUp needs a running Xvfb; it then sets DISPLAY, prepares the desktop, opens the host and
 * builds the bridge that the frame config uses. openFrame opens a frame through that config.
 * TearDown undoes these steps in reverse order, because the bridge talks to the host's run loop.
 */
#include "X11TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/ioctl.h>
#include <xcb/xcb.h>

using namespace VSTGUI;
using namespace Steinberg;

namespace Tamso::Test {

// An existing value is remembered so the destructor can restore it. A null value unsets the
// variable instead of setting it.
ScopedEnvironment::ScopedEnvironment (const char* n, const char* value) : name (n)
{
	if (const char* old = std::getenv (n))
		previous = old;
	if (value)
		::setenv (n, value, 1);
	else
		::unsetenv (n);
}

// A variable that did not exist before the scope is removed again rather than left set.
ScopedEnvironment::~ScopedEnvironment ()
{
	if (previous)
		::setenv (name.c_str (), previous->c_str (), 1);
	else
		::unsetenv (name.c_str ());
}

//------------------------------------------------------------------------
namespace {

/** Reference counting for the Steinberg handlers of the bridge. */
template <class Interface>
struct Counted : Interface
{
	// The count starts at 1, so Steinberg::owned at registration takes over this first reference
	// without an extra addRef.
	std::atomic<uint32> refs {1};
	// Only the handler interface and FUnknown are answered; a hit adds a reference for the caller,
	// and a miss clears obj.
	tresult PLUGIN_API queryInterface (const TUID _iid, void** obj) SMTG_OVERRIDE
	{
		if (FUnknownPrivate::iidEqual (_iid, Interface::iid) || FUnknownPrivate::iidEqual (_iid, FUnknown::iid))
		{
			addRef ();
			*obj = static_cast<Interface*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return ++refs; }
	// Dropping the last reference deletes the adapter; the virtual destructor lets that delete
	// reach the derived adapter types.
	uint32 PLUGIN_API release () SMTG_OVERRIDE
	{
		const uint32 left = --refs;
		if (left == 0)
			delete this;
		return left;
	}
	virtual ~Counted () = default;
};

} // namespace

// Turns the loop's "descriptor is readable" call into the frame's handler call; target must
// outlive the registration.
struct RunLoopBridge::EventAdapter : Counted<Linux::IEventHandler>
{
	X11::IEventHandler* target = nullptr;
	void PLUGIN_API onFDIsSet (Linux::FileDescriptor) SMTG_OVERRIDE { target->onEvent (); }
};

struct RunLoopBridge::TimerAdapter : Counted<Linux::ITimerHandler>
{
	X11::ITimerHandler* target = nullptr;
	void PLUGIN_API onTimer () SMTG_OVERRIDE { target->onTimer (); }
};

RunLoopBridge::RunLoopBridge (Linux::IRunLoop* runLoop) : loop (runLoop)
{
}

// Anything still registered is taken off the host's loop, so no adapter stays there pointing at a
// handler that is gone; the bridge therefore has to go before its loop.
RunLoopBridge::~RunLoopBridge ()
{
	for (auto& e : events)
		loop->unregisterEventHandler (e.adapter);
	for (auto& t : timers)
		loop->unregisterTimer (t.second);
}

// If the loop refuses, the owned pointer releases the adapter and nothing is recorded.
bool RunLoopBridge::registerEventHandler (int fd, X11::IEventHandler* handler)
{
	auto adapter = Steinberg::owned (new EventAdapter);
	adapter->target = handler;
	if (loop->registerEventHandler (adapter, fd) != kResultTrue)
		return false;
	// The record keeps the adapter so it can be found by handler later and unregistered by the
	// destructor.
	events.push_back ({handler, fd, adapter});
	return true;
}

// Only the first entry for the handler is removed; an unknown handler gives false and leaves the
// loop alone.
bool RunLoopBridge::unregisterEventHandler (X11::IEventHandler* handler)
{
	auto it = std::find_if (events.begin (), events.end (), [handler] (const auto& e) { return e.handler == handler; });
	if (it == events.end ())
		return false;
	// The local IPtr keeps the adapter alive after erase drops the vector's reference, so the loop
	// is handed a live object.
	IPtr<EventAdapter> adapter = it->adapter;
	events.erase (it);
	return loop->unregisterEventHandler (adapter) == kResultTrue;
}

// Descriptors come back in registration order, with one entry per registration.
std::vector<int> RunLoopBridge::descriptors () const
{
	std::vector<int> out;
	for (const auto& e : events)
		out.push_back (e.fd);
	return out;
}

// Same pattern as events: the interval in milliseconds goes to the loop unchanged, and a refusal
// leaves no record.
bool RunLoopBridge::registerTimer (uint64_t intervalMs, X11::ITimerHandler* handler)
{
	auto adapter = Steinberg::owned (new TimerAdapter);
	adapter->target = handler;
	if (loop->registerTimer (adapter, intervalMs) != kResultTrue)
		return false;
	timers.emplace_back (handler, adapter);
	return true;
}

bool RunLoopBridge::unregisterTimer (X11::ITimerHandler* handler)
{
	auto it = std::find_if (timers.begin (), timers.end (), [handler] (const auto& t) { return t.first == handler; });
	if (it == timers.end ())
		return false;
	IPtr<TimerAdapter> adapter = it->second;
	timers.erase (it);
	return loop->unregisterTimer (adapter) == kResultTrue;
}

//------------------------------------------------------------------------
namespace {

// Key events pass an empty position, and non-wheel events pass a zero distance.
PlatformEvent event (PlatformEvent::Kind kind, const CPoint& where, int32_t buttons, float distance = 0, const VstKeyCode& key = {})
{
	PlatformEvent e {kind, where, buttons, distance, key};
	return e;
}

} // namespace

// Keeps the recorded order, so tests can check the sequence of one kind.
std::vector<PlatformEvent> TestFrame::eventsOf (PlatformEvent::Kind kind) const
{
	std::vector<PlatformEvent> out;
	std::copy_if (events.begin (), events.end (), std::back_inserter (out), [kind] (const PlatformEvent& e) { return e.kind == kind; });
	return out;
}

// drawnArea sums the pixel areas of all rects, so a full 400 by 240 redraw adds 96000. drawThread
// tells tests which thread drew last. The base call still paints.
void TestFrame::platformDrawRect (void* cairoContext, const CRect& rect)
{
	++draws;
	drawnArea += rect.getWidth () * rect.getHeight ();
	drawnRects.push_back (rect);
	drawThread = std::this_thread::get_id ();
	CFrame::platformDrawRect (cairoContext, rect);
}

// Each mouse and key override records first and then forwards to CFrame, so views keep getting the
// input.
CMouseEventResult TestFrame::platformOnMouseDown (CPoint& where, const CButtonState& buttons)
{
	events.push_back (event (PlatformEvent::Down, where, buttons ()));
	return CFrame::platformOnMouseDown (where, buttons);
}

CMouseEventResult TestFrame::platformOnMouseMoved (CPoint& where, const CButtonState& buttons)
{
	events.push_back (event (PlatformEvent::Moved, where, buttons ()));
	return CFrame::platformOnMouseMoved (where, buttons);
}

CMouseEventResult TestFrame::platformOnMouseUp (CPoint& where, const CButtonState& buttons)
{
	events.push_back (event (PlatformEvent::Up, where, buttons ()));
	return CFrame::platformOnMouseUp (where, buttons);
}

CMouseEventResult TestFrame::platformOnMouseExited (CPoint& where, const CButtonState& buttons)
{
	events.push_back (event (PlatformEvent::Exited, where, buttons ()));
	return CFrame::platformOnMouseExited (where, buttons);
}

bool TestFrame::platformOnMouseWheel (const CPoint& where, float distance, const CButtonState& buttons)
{
	events.push_back (event (PlatformEvent::Wheel, where, buttons (), distance));
	return CFrame::platformOnMouseWheel (where, distance, buttons);
}

bool TestFrame::platformOnKeyDown (VstKeyCode& key)
{
	events.push_back (event (PlatformEvent::KeyDown, {}, 0, 0, key));
	return CFrame::platformOnKeyDown (key);
}

bool TestFrame::platformOnKeyUp (VstKeyCode& key)
{
	events.push_back (event (PlatformEvent::KeyUp, {}, 0, 0, key));
	return CFrame::platformOnKeyUp (key);
}

//------------------------------------------------------------------------
void ColorView::setColor (const CColor& c)
{
	color = c;
	setDirty ();
}

// Clearing the dirty flag here lets the frame's dirty rects empty out after a draw, which tests
// wait for.
void ColorView::draw (CDrawContext* context)
{
	context->setFillColor (color);
	context->drawRect (size, kDrawFilled);
	setDirty (false);
}

// A value above one half draws the on colour, so 0.6 shows on and 0.5 shows off.
void ProbeControl::draw (CDrawContext* context)
{
	context->setFillColor (value > 0.5f ? on : off);
	context->drawRect (size, kDrawFilled);
	setDirty (false);
}

CMouseEventResult ProbeControl::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	hits.push_back ({PlatformEvent::Down, where, buttons ()});
	if (onDown)
		onDown ();
	return kMouseEventHandled;
}

// Every release is recorded, but the value flips only for a left-button release inside the
// control: 0 becomes 1, 1 becomes 0.
CMouseEventResult ProbeControl::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	hits.push_back ({PlatformEvent::Up, where, buttons ()});
	if ((buttons & kLButton) && size.pointInside (where))
	{
		setValue (value > 0.5f ? 0.f : 1.f);
		setDirty ();
	}
	return kMouseEventHandled;
}

CMouseEventResult ProbeControl::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	hits.push_back ({PlatformEvent::Moved, where, buttons ()});
	return kMouseEventHandled;
}

bool ProbeControl::onWheel (const CPoint& where, const float& distance, const CButtonState& buttons)
{
	hits.push_back ({PlatformEvent::Wheel, where, buttons ()});
	return true;
}

// Every key is recorded and claimed as handled.
int32_t ProbeControl::onKeyDown (VstKeyCode& key)
{
	keys.push_back (key);
	return 1;
}

//------------------------------------------------------------------------
std::string screenshotPath (const std::string& name)
{
	const std::filesystem::path dir (TAMSO_X11_SCREENSHOT_DIR);
	std::error_code ignored;
	std::filesystem::create_directories (dir, ignored);
	return (dir / name).string ();
}

// The names become gtest parameter names; a value outside the enum gives "?".
std::string nameOf (Host::X11Host::Embedding embedding)
{
	switch (embedding)
	{
		case Host::X11Host::Embedding::Child: return "Child";
		case Host::X11Host::Embedding::XEmbed: return "XEmbed";
		case Host::X11Host::Embedding::KeyWindow: return "KeyWindow";
		case Host::X11Host::Embedding::Carla: return "Carla";
	}
	return "?";
}

std::string embeddingName (const ::testing::TestParamInfo<Host::X11Host::Embedding>& info)
{
	return nameOf (info.param);
}

std::string nameOf (Desktop desktop)
{
	switch (desktop)
	{
		case Desktop::FocusNone: return "FocusNone";
		case Desktop::PointerRoot: return "PointerRoot";
		case Desktop::Openbox: return "Openbox";
		case Desktop::Xfwm4: return "Xfwm4";
	}
	return "?";
}

// Managed desktops start a window manager and keep its error. The others set the X focus directly
// on a short-lived connection: none for FocusNone, the pointer's root otherwise.
DesktopScope::DesktopScope (Desktop desktop)
{
	const std::string& display = Host::XvfbServer::shared ().display ();
	if (managed (desktop))
	{
		const auto kind = desktop == Desktop::Openbox ? Host::WindowManager::Kind::Openbox : Host::WindowManager::Kind::Xfwm4;
		windowManager = std::make_unique<Host::WindowManager> (kind, display);
		if (!windowManager->ok ())
			error = windowManager->error ();
		return;
	}
	xcb_connection_t* c = xcb_connect (display.c_str (), nullptr);
	if (xcb_connection_has_error (c))
		error = "no X server on " + display;
	else
	{
		const xcb_window_t focus = desktop == Desktop::FocusNone ? xcb_window_t (XCB_NONE) : xcb_window_t (XCB_INPUT_FOCUS_POINTER_ROOT);
		xcb_set_input_focus (c, XCB_INPUT_FOCUS_NONE, focus, XCB_CURRENT_TIME);
		// This round trip makes sure the server has applied the focus change before the connection
		// closes and tests begin.
		std::free (xcb_get_input_focus_reply (c, xcb_get_input_focus (c), nullptr));
	}
	xcb_disconnect (c);
}

// The deadline is checked only after a failed attempt, so done always gets at least one try even
// with a zero timeout.
bool waitFor (Host::X11Host& host, const std::function<bool ()>& done, uint32_t timeoutMs)
{
	// Short slices: done() may look at what another connection did, which wakes no one here.
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMs);
	const auto answered = [&] {
		host.processEvents ();
		return done ();
	};
	if (host.runLoop ().runsOnItsOwnThread ())
	{
		// The loop runs by itself: only the host's own window is answered here.
		while (!answered ())
		{
			if (std::chrono::steady_clock::now () > end)
				return false;
			std::this_thread::sleep_for (std::chrono::milliseconds (2));
		}
		return true;
	}
	// Otherwise the test drives the loop itself in 5 ms slices, checking the deadline between
	// slices.
	while (!host.runLoop ().runUntil (answered, 5))
		if (std::chrono::steady_clock::now () > end)
			return false;
	return true;
}

bool waitForTheKeys (Host::X11Host& host, uint32_t window)
{
	// The manager's requests are made before it lets the click go on; the first round trip reads
	// its message to the host, which the host answers, the second has the answer done.
	host.sync ();
	host.sync ();
	return waitFor (host, [&] { return host.focusWindow () == window; });
}

// An empty screenshot counts as not yet captured. On timeout the last shot is still returned, so
// callers assert on it again.
Host::Screenshot waitForPixels (Host::X11Host& host, const std::function<bool (const Host::Screenshot&)>& done,
                                uint32_t windowId, uint32_t timeoutMs)
{
	Host::Screenshot shot;
	waitFor (
	    host,
	    [&] {
		    shot = host.screenshot (windowId);
		    return !shot.empty () && done (shot);
	    },
	    timeoutMs);
	return shot;
}

// FIONREAD reports the bytes waiting; an ioctl error or the deadline gives false.
bool waitForUnread (int fd, size_t bytes, uint32_t timeoutMs)
{
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMs);
	while (true)
	{
		int unread = 0;
		if (::ioctl (fd, FIONREAD, &unread) != 0)
			return false;
		if (static_cast<size_t> (unread) >= bytes)
			return true;
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now ()).count ();
		if (left <= 0)
			return false;
		// Readable says only that something came: look again after each arrival.
		pollfd p {fd, POLLIN, 0};
		// Poll only while nothing is waiting: once some bytes are there the descriptor stays
		// readable and poll would spin, so it sleeps 1 ms between checks.
		if (unread == 0)
			::poll (&p, 1, static_cast<int> (left));
		else
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
}

// GTEST_SKIP and FAIL return from the function they sit in, which must return void, so they live
// in a lambda. The caller must still return on false.
bool xvfbRunning ()
{
	const Host::XvfbServer& server = Host::XvfbServer::shared ();
	if (server.ok ())
		return true;
	[&server] {
		if (!server.installed ())
			GTEST_SKIP () << "no windowed tests: " << server.error ();
		FAIL () << "Xvfb is installed but does not run: " << server.error ();
	}();
	return false;
}

std::string displayWithoutServer ()
{
	// High numbers, where no server is started by default; one that answers is passed over.
	for (int n = 4093; n < 4093 + 1000; ++n)
	{
		const std::string display = ":" + std::to_string (n);
		xcb_connection_t* c = xcb_connect (display.c_str (), nullptr);
		const bool none = xcb_connection_has_error (c) != 0;
		xcb_disconnect (c);
		if (none)
			return display;
	}
	// Falls back to the first number so callers still get a display name.
	ADD_FAILURE () << "every display from :4093 to :5092 has a server";
	return ":4093";
}

// Without Xvfb the fixture stops here and host stays null.
void WindowedTest::SetUp ()
{
	if (!xvfbRunning ())
		return;
	Host::XvfbServer& server = Host::XvfbServer::shared ();
	display.emplace ("DISPLAY", server.display ().c_str ());
	desktopScope.emplace (desktop ());
	ASSERT_TRUE (desktopScope->ok ()) << nameOf (desktop ()) << ": " << desktopScope->error;
	host = std::make_unique<Host::X11Host> (server.display (), 400, 300, embedding ());
	ASSERT_TRUE (host->isOpen ()) << host->error ();
	// The bridge wraps the host's own run loop, so a frame opened with config is served by the
	// same loop the host drives.
	bridge = std::make_unique<RunLoopBridge> (&host->runLoop ());
	config.runLoop = bridge.get ();
}

// The frame closes while the bridge still exists, and the bridge goes before the host whose run
// loop it unregisters from.
void WindowedTest::TearDown ()
{
	closeFrame ();
	bridge.reset ();
	host.reset ();
	desktopScope.reset ();
	display.reset ();
}

TestFrame* WindowedTest::openFrame (const CRect& size, double zoom)
{
	frame = new TestFrame (size);
	frame->setZoom (zoom);
	// The host window as big as the frame, as a host sizes it from the view's size.
	host->setWindowSize (static_cast<int32_t> (frame->getWidth ()), static_cast<int32_t> (frame->getHeight ()));
	// The host's window id is passed as the parent, carried in a pointer value. On failure the
	// frame is released and null is returned.
	if (!frame->open (reinterpret_cast<void*> (static_cast<uintptr_t> (host->windowId ())), PlatformType::kX11EmbedWindowID, &config))
	{
		frame->forget ();
		frame = nullptr;
		return nullptr;
	}
	// The frame maps its window on its own connection: input that the host sends before the
	// server has mapped it would go to the host's window instead.
	if (!waitFor (*host, [this] {
		    const uint32_t child = frameWindow ();
		    return child != 0 && host->geometry (child).mapped;
	    }))
		ADD_FAILURE () << "the frame's window was not mapped";
	return frame;
}

void WindowedTest::closeFrame ()
{
	if (frame)
	{
		frame->close ();
		frame = nullptr;
	}
}

// The frame's window is taken to be the host window's last child; 0 means the host has none.
uint32_t WindowedTest::frameWindow ()
{
	const auto c = host->children ();
	return c.empty () ? 0 : c.back ();
}

} // namespace Tamso::Test
