#include "viewkit/platform/x11/x11frame.h"

#include "viewkit/platform/x11/x11keys.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace VSTGUI {
namespace X11 {

namespace {

// Two presses of the same button count as a double click within this time and distance.
constexpr uint32_t kDoubleClickTime = 400; // ms
constexpr int32_t kDoubleClickDistance = 4; // pixels
constexpr int32_t kMaxSize = 16384; // pixels, either side
constexpr uint32_t kNumLockKeysym = 0xff7f;
// Key events are asked for only while the frame holds the keyboard focus: otherwise a key
// pressed with the pointer over the window would end here instead of in the host's window
// (Ardour's shortcuts, space for play among them).
constexpr uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_FOCUS_CHANGE;
constexpr uint32_t kFocusedEventMask = kEventMask | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
// The buttons whose presses outside the window end a text edit or close a menu (not the wheel).
constexpr uint8_t kWatchedButtons[] = {1, 2, 3};
// How often the window takes the keys back after one press in it, when they move elsewhere in the
// host's window: a window manager's focus on the click, then the host passing it on to a window of
// its own (a host that keeps taking it back does not make the two fight for ever).
constexpr int32_t kReclaimsPerPress = 2;
// How often a press in another window is looked at until its click is over (see onReturnCheck).
constexpr uint64_t kReturnCheckInterval = 10; // ms
constexpr uint16_t kButtonsHeld = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;

// XEmbed, the protocol of hosts that embed a client's window the freedesktop.org way (the VST 3
// SDK's editor host among them): the window says which version it speaks and that the embedder
// maps it (flags 0), and the embedder tells it about activation and focus.
constexpr uint32_t kXEmbedVersion = 1;
constexpr uint32_t kXEmbedFlags = 0;
enum XEmbedMessage : uint32_t
{
	kXEmbedEmbeddedNotify = 0,
	kXEmbedWindowActivate = 1,
	kXEmbedWindowDeactivate = 2,
	kXEmbedFocusIn = 4,
	kXEmbedFocusOut = 5,
};

/** A reply of xcb, freed at the end of the scope. */
template <class T>
struct Reply
{
	T* p {nullptr};
	explicit Reply (T* reply) : p (reply) {}
	~Reply () { std::free (p); }
	Reply (const Reply&) = delete;
	Reply& operator= (const Reply&) = delete;
	T* operator-> () const { return p; }
	explicit operator bool () const { return p != nullptr; }
};

CButtonState modifiersFromState (uint16_t state)
{
	int32_t b = 0;
	if (state & XCB_MOD_MASK_SHIFT)
		b |= kShift;
	if (state & XCB_MOD_MASK_CONTROL)
		b |= kControl;
	if (state & XCB_MOD_MASK_1)
		b |= kAlt;
	return b;
}

CButtonState buttonsFromState (uint16_t state)
{
	int32_t b = modifiersFromState (state) ();
	if (state & XCB_BUTTON_MASK_1)
		b |= kLButton;
	if (state & XCB_BUTTON_MASK_2)
		b |= kMButton;
	if (state & XCB_BUTTON_MASK_3)
		b |= kRButton;
	return b;
}

int32_t buttonBit (uint8_t button)
{
	switch (button)
	{
		case 1: return kLButton;
		case 2: return kMButton;
		case 3: return kRButton;
		default: return 0;
	}
}

class Window;

/** The X connection's file descriptor as the run loop sees it. */
struct ConnectionHandler : IEventHandler
{
	Window* owner {nullptr};
	void onEvent () override;
};

/** Wakes the frame when events wait in xcb's queue (read there by a request that waited for a
    reply) while the socket itself has nothing more to read. */
struct WakeHandler : IEventHandler
{
	Window* owner {nullptr};
	void onEvent () override;
};

/** The wait for a click in another window to be over, before the keys go back. */
struct ReturnCheck : ITimerHandler
{
	Window* owner {nullptr};
	void onTimer () override;
};

/** One running CVSTGUITimer as a timer of the host's run loop. */
struct TimerEntry : ITimerHandler
{
	Window* owner {nullptr};
	CVSTGUITimer* timer {nullptr};
	void onTimer () override;
};

/** The child window, its connection and back buffer, and the timers on the host's run loop.
    Shared so that a frame closed and deleted from inside one of its own callbacks stays whole
    until that callback has returned. */
class Window : public std::enable_shared_from_this<Window>, public ITimerDriver
{
public:
	Window (IPlatformFrameCallback* frame, IRunLoop* runLoop) : frame (frame), runLoop (runLoop)
	{
		connectionHandler.owner = this;
		wakeHandler.owner = this;
		returnCheck.owner = this;
	}
	~Window () override { close (); }

	bool open (xcb_window_t parent, int32_t width, int32_t height);
	void close ();

	bool setSize (int32_t width, int32_t height);
	void redraw (const CRect* rects, int32_t count);
	void setKeyboardFocus (bool focus);

	bool startTimer (CVSTGUITimer* timer, uint32_t ms) override;
	void stopTimer (CVSTGUITimer* timer) override;

	void onConnectionReadable ();
	void onWake ();
	void onTimer (TimerEntry* entry);
	void onReturnCheck ();

private:
	/** Marks a call that may reach the frame; entries removed meanwhile are freed at the end. */
	struct CallScope
	{
		Window& w;
		explicit CallScope (Window& w) : w (w) { ++w.callDepth; }
		~CallScope ()
		{
			if (--w.callDepth == 0)
				w.retired.clear ();
		}
	};

	bool usable () const { return !closed && !broken && connection; }
	void processEvents ();
	void handleEvent (const xcb_generic_event_t* event);
	void onButtonPress (const xcb_button_press_event_t* e);
	void onButtonRelease (const xcb_button_release_event_t* e);
	void onKey (const xcb_key_press_event_t* e, bool down);
	void onExpose (const xcb_expose_event_t* e);
	void onFocusOut (const xcb_focus_out_event_t* e);
	void onClientMessage (const xcb_client_message_event_t* e);
	/** Something says the keyboard focus may have left this window (the server's FocusOut, an
	    XEmbed host's FOCUS_OUT or WINDOW_DEACTIVATE): where it is now decides what that means. */
	void focusMayHaveMoved ();
	/** Whether keys sent to focus (a window, PointerRoot or None) stay within the host's
	    top-level window that holds this one. */
	bool focusInHostWindow (xcb_window_t focus);
	/** The child of the root that holds w (a top-level window, or a window manager's frame around
	    one); None when w is the root or the tree cannot be read. */
	xcb_window_t topLevelOf (xcb_window_t w);
	/** The keyboard focus to this window, remembering where it was (left alone when it is here). */
	void takeFocus ();
	/** A press anywhere on the screen, caught by the passive grab on the root window while the
	    pointer waits for this window to let it go on. */
	void onWatchedPress (const xcb_button_press_event_t* e);
	bool pointerInWindow ();
	/** The keyboard is no longer this window's: the frame ends what held the keys. */
	void keyboardLost ();
	/** Whether a press on the screen (from the watch on the root window) is in another top-level
	    window than the host's, or on no window at all. */
	bool inAnotherTopLevel (const xcb_button_press_event_t* e);
	bool windowManagerRuns ();
	/** The keys go back once the click in another window, pressed at pressOutsideTime, is over
	    (unless someone has moved them by then). */
	void returnFocusAfterTheClick ();
	/** Gives the keys back dated as the press outside. */
	void returnFocusAsOfThePress ();
	void stopReturnCheck ();
	/** Presses anywhere on the screen come here first while an edit or a menu holds the keys
	    (without a window manager nothing else tells this window of a click in the host's). */
	void watchClicks (bool watch);
	xcb_atom_t internAtom (const char* name);
	void renderAll ();
	void present (const CRect* rects, int32_t count);
	CRect windowBounds () const { return CRect (0, 0, width, height); }
	/** After X requests made outside the event handler: events that xcb read while it waited for
	    a reply are handed to the run loop through the wake descriptor, and a broken connection
	    leaves the run loop. */
	void afterRequests ();
	/** When this window has the keyboard focus: gives it back to its holder before this window
	    took it (the parent when that one has gone). */
	void returnFocus ();
	void returnFocusLocked ();
	bool hasFocus ();
	/** The focus to `to`; false when that window cannot take it (gone or unmapped). */
	bool giveFocus (xcb_window_t to, uint8_t revert);
	void checkConnection ();
	void leaveRunLoop ();
	void updateNumLockMask ();

	IPlatformFrameCallback* frame;
	IRunLoop* runLoop;

	xcb_connection_t* connection {nullptr};
	xcb_window_t window {XCB_NONE};
	xcb_window_t parentWindow {XCB_NONE};
	xcb_window_t rootWindow {XCB_NONE};
	xcb_atom_t xembedAtom {XCB_NONE};
	// While a text edit or a menu holds the keys: the focus is this window's, and presses
	// elsewhere are watched.
	bool keyboardFocus {false};
	bool watchingClicks {false};
	// The keyboard focus before this window took it (None: not known).
	xcb_window_t focusBefore {XCB_NONE};
	uint8_t focusBeforeRevert {XCB_INPUT_FOCUS_PARENT};
	// The time the focus goes back with: that of the press outside the window while it ends the
	// edit, the current time otherwise.
	xcb_timestamp_t focusReturnTime {XCB_CURRENT_TIME};
	// How many more times the keys are taken back since the last press in this window.
	int32_t reclaims {0};
	// While the end of an edit comes from a press in another top-level window: the keys go back
	// only when its click is over, dated as the press.
	bool returnAfterTheClick {false};
	xcb_timestamp_t pressOutsideTime {XCB_CURRENT_TIME};
	ReturnCheck returnCheck;
	bool returnCheckRunning {false};
	xcb_visualtype_t* visual {nullptr};
	xcb_key_symbols_t* keySymbols {nullptr};
	uint16_t numLockMask {0};
	int32_t width {0};
	int32_t height {0};

	cairo_surface_t* backBuffer {nullptr};
	cairo_surface_t* windowSurface {nullptr};
	bool backValid {false};
	std::vector<CRect> exposed;

	ConnectionHandler connectionHandler;
	WakeHandler wakeHandler;
	int wakeFd {-1};
	bool connectionRegistered {false};
	bool wakeRegistered {false};
	std::deque<xcb_generic_event_t*> pending;
	bool draining {false};

	std::vector<std::unique_ptr<TimerEntry>> timers;
	std::vector<std::unique_ptr<TimerEntry>> retired;
	int32_t callDepth {0};

	bool closed {false};
	bool broken {false};

	bool havePress {false};
	uint8_t lastButton {0};
	uint32_t lastPressTime {0};
	int32_t lastPressX {0};
	int32_t lastPressY {0};
};

void ConnectionHandler::onEvent ()
{
	owner->onConnectionReadable ();
}

void WakeHandler::onEvent ()
{
	owner->onWake ();
}

void TimerEntry::onTimer ()
{
	owner->onTimer (this);
}

void ReturnCheck::onTimer ()
{
	owner->onReturnCheck ();
}

bool Window::open (xcb_window_t parent, int32_t w, int32_t h)
{
	if (!runLoop || parent == XCB_NONE || w <= 0 || h <= 0 || w > kMaxSize || h > kMaxSize)
		return false;
	// xcb rather than Xlib: an X error here is a value to look at, never the end of the host.
	int screenNumber = 0;
	connection = xcb_connect (nullptr, &screenNumber);
	if (xcb_connection_has_error (connection))
	{
		xcb_disconnect (connection);
		connection = nullptr;
		return false;
	}
	parentWindow = parent;
	width = w;
	height = h;

	// The parent's screen and visual: the child copies the visual, cairo needs its description.
	Reply<xcb_get_geometry_reply_t> geometry (xcb_get_geometry_reply (connection, xcb_get_geometry (connection, parent), nullptr));
	Reply<xcb_get_window_attributes_reply_t> attributes (
	    xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, parent), nullptr));
	if (!geometry || !attributes)
		return false;
	for (auto screens = xcb_setup_roots_iterator (xcb_get_setup (connection)); screens.rem && !visual;
	     xcb_screen_next (&screens))
	{
		if (screens.data->root != geometry->root)
			continue;
		for (auto depths = xcb_screen_allowed_depths_iterator (screens.data); depths.rem && !visual; xcb_depth_next (&depths))
			for (auto visuals = xcb_depth_visuals_iterator (depths.data); visuals.rem; xcb_visualtype_next (&visuals))
				if (visuals.data->visual_id == attributes->visual)
				{
					visual = visuals.data;
					break;
				}
	}
	if (!visual)
		return false;
	rootWindow = geometry->root;
	const xcb_atom_t xembedInfoAtom = internAtom ("_XEMBED_INFO");
	xembedAtom = internAtom ("_XEMBED");
	if (xembedInfoAtom == XCB_NONE || xembedAtom == XCB_NONE)
		return false;

	window = xcb_generate_id (connection);
	// No background: the server leaves exposed areas alone until the back buffer is copied
	// there, so nothing flickers. North-west gravity keeps the contents in place on a resize.
	const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK;
	const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST, kEventMask};
	// An XEmbed host reads _XEMBED_INFO as soon as it hears of the new window: with the server
	// grabbed, no other client's request comes between the window and its property.
	const uint32_t xembedInfo[] = {kXEmbedVersion, kXEmbedFlags};
	xcb_grab_server (connection);
	xcb_void_cookie_t created =
	    xcb_create_window_checked (connection, XCB_COPY_FROM_PARENT, window, parent, 0, 0, static_cast<uint16_t> (w),
	                               static_cast<uint16_t> (h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, mask, values);
	xcb_change_property (connection, XCB_PROP_MODE_REPLACE, window, xembedInfoAtom, xembedInfoAtom, 32, 2, xembedInfo);
	xcb_ungrab_server (connection);
	if (xcb_generic_error_t* error = xcb_request_check (connection, created))
	{
		std::free (error);
		window = XCB_NONE;
		return false;
	}

	keySymbols = xcb_key_symbols_alloc (connection);
	updateNumLockMask ();

	backBuffer = cairo_image_surface_create (CAIRO_FORMAT_RGB24, w, h);
	windowSurface = cairo_xcb_surface_create (connection, window, visual, w, h);
	if (cairo_surface_status (backBuffer) != CAIRO_STATUS_SUCCESS || cairo_surface_status (windowSurface) != CAIRO_STATUS_SUCCESS)
		return false;

	wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (wakeFd < 0)
		return false;
	connectionRegistered = runLoop->registerEventHandler (xcb_get_file_descriptor (connection), &connectionHandler);
	wakeRegistered = connectionRegistered && runLoop->registerEventHandler (wakeFd, &wakeHandler);
	if (!wakeRegistered)
		return false;

	// Mapped here whatever the host does: Ardour leaves it to the plug-in, an XEmbed host maps it
	// itself (mapping a mapped window changes nothing).
	xcb_map_window (connection, window);
	xcb_flush (connection);
	afterRequests ();
	return !broken;
}

xcb_atom_t Window::internAtom (const char* name)
{
	Reply<xcb_intern_atom_reply_t> atom (
	    xcb_intern_atom_reply (connection, xcb_intern_atom (connection, 0, static_cast<uint16_t> (std::strlen (name)), name), nullptr));
	return atom ? atom->atom : XCB_NONE;
}

void Window::close ()
{
	if (closed)
		return;
	closed = true;
	stopReturnCheck ();
	leaveRunLoop ();

	// Timers still running leave the host's run loop and forget this driver; their owners may
	// start them again on another one.
	auto running = std::move (timers);
	timers.clear ();
	for (auto& entry : running)
		runLoop->unregisterTimer (entry.get ());
	for (auto& entry : running)
		entry->timer->setDriver (nullptr);
	for (auto& entry : running)
		retired.push_back (std::move (entry));
	if (callDepth == 0)
		retired.clear ();

	for (xcb_generic_event_t* e : pending)
		std::free (e);
	pending.clear ();
	if (windowSurface)
	{
		// cairo keeps its own state per connection: it must be finished before the connection
		// goes, or a later connection at the same address would meet stale state.
		cairo_device_t* device = cairo_device_reference (cairo_surface_get_device (windowSurface));
		cairo_surface_finish (windowSurface);
		cairo_surface_destroy (windowSurface);
		windowSurface = nullptr;
		if (device)
		{
			cairo_device_finish (device);
			cairo_device_destroy (device);
		}
	}
	if (backBuffer)
	{
		cairo_surface_destroy (backBuffer);
		backBuffer = nullptr;
	}
	if (keySymbols)
	{
		xcb_key_symbols_free (keySymbols);
		keySymbols = nullptr;
	}
	if (connection)
	{
		if (window != XCB_NONE && !xcb_connection_has_error (connection))
		{
			// Closed while a text edit had the focus: it goes back as at the edit's end.
			watchClicks (false);
			returnFocus ();
			xcb_destroy_window (connection, window);
			xcb_flush (connection);
		}
		xcb_disconnect (connection);
		connection = nullptr;
	}
	window = XCB_NONE;
	if (wakeFd >= 0)
	{
		::close (wakeFd);
		wakeFd = -1;
	}
}

void Window::leaveRunLoop ()
{
	if (connectionRegistered)
		runLoop->unregisterEventHandler (&connectionHandler);
	if (wakeRegistered)
		runLoop->unregisterEventHandler (&wakeHandler);
	connectionRegistered = wakeRegistered = false;
}

void Window::checkConnection ()
{
	if (broken || !connection || !xcb_connection_has_error (connection))
		return;
	// The server is gone: its descriptor would stay readable for ever. The frame stays open
	// (timers still run) but shows nothing.
	broken = true;
	leaveRunLoop ();
}

void Window::afterRequests ()
{
	if (closed || !connection)
		return;
	checkConnection ();
	if (broken || draining)
		return;
	bool queued = false;
	while (xcb_generic_event_t* e = xcb_poll_for_queued_event (connection))
	{
		pending.push_back (e);
		queued = true;
	}
	if (queued)
	{
		const uint64_t one = 1;
		[[maybe_unused]] ssize_t n = ::write (wakeFd, &one, sizeof (one));
	}
}

void Window::updateNumLockMask ()
{
	numLockMask = 0;
	xcb_keycode_t* codes = xcb_key_symbols_get_keycode (keySymbols, kNumLockKeysym);
	if (!codes)
		return;
	Reply<xcb_get_modifier_mapping_reply_t> map (
	    xcb_get_modifier_mapping_reply (connection, xcb_get_modifier_mapping (connection), nullptr));
	if (map)
	{
		const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes (map.p);
		const int per = map->keycodes_per_modifier;
		for (int mod = 0; mod < 8; ++mod)
			for (int k = 0; k < per; ++k)
				for (const xcb_keycode_t* c = codes; *c != 0; ++c)
					if (keys[mod * per + k] == *c)
						numLockMask |= static_cast<uint16_t> (1u << mod);
	}
	std::free (codes);
}

bool Window::setSize (int32_t w, int32_t h)
{
	if (!usable () || w <= 0 || h <= 0 || w > kMaxSize || h > kMaxSize)
		return false;
	if (w == width && h == height)
		return true;
	cairo_surface_t* image = cairo_image_surface_create (CAIRO_FORMAT_RGB24, w, h);
	if (cairo_surface_status (image) != CAIRO_STATUS_SUCCESS)
	{
		cairo_surface_destroy (image);
		return false;
	}
	cairo_surface_destroy (backBuffer);
	backBuffer = image;
	backValid = false;
	width = w;
	height = h;
	const uint32_t size[] = {static_cast<uint32_t> (w), static_cast<uint32_t> (h)};
	xcb_configure_window (connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
	cairo_xcb_surface_set_size (windowSurface, w, h);
	xcb_flush (connection);
	afterRequests ();
	return true;
}

void Window::renderAll ()
{
	cairo_t* cr = cairo_create (backBuffer);
	frame->platformDrawRect (cr, windowBounds ());
	cairo_destroy (cr);
	cairo_surface_flush (backBuffer);
	backValid = true;
}

void Window::present (const CRect* rects, int32_t count)
{
	if (closed || !windowSurface)
		return;
	cairo_t* cr = cairo_create (windowSurface);
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_surface (cr, backBuffer, 0, 0);
	// One fill per rectangle: cairo uploads only the part of the image each one covers.
	for (int32_t i = 0; i < count; ++i)
	{
		CRect r (rects[i]);
		r.makeIntegral ().bound (windowBounds ());
		if (r.isEmpty ())
			continue;
		cairo_rectangle (cr, r.left, r.top, r.getWidth (), r.getHeight ());
		cairo_fill (cr);
	}
	cairo_destroy (cr);
	cairo_surface_flush (windowSurface);
	xcb_flush (connection);
}

void Window::redraw (const CRect* rects, int32_t count)
{
	if (!usable () || count <= 0)
		return;
	auto keep = shared_from_this ();
	CallScope scope (*this);
	if (!backValid)
	{
		renderAll ();
		if (closed)
			return;
		const CRect all = windowBounds ();
		present (&all, 1);
	}
	else
	{
		cairo_t* cr = cairo_create (backBuffer);
		for (int32_t i = 0; i < count && !closed; ++i)
		{
			CRect r (rects[i]);
			r.makeIntegral ().bound (windowBounds ());
			if (!r.isEmpty ())
				frame->platformDrawRect (cr, r);
		}
		cairo_destroy (cr);
		if (closed)
			return;
		cairo_surface_flush (backBuffer);
		present (rects, count);
	}
	afterRequests ();
}

void Window::setKeyboardFocus (bool focus)
{
	if (!usable ())
		return;
	if (focus)
	{
		xcb_change_window_attributes (connection, window, XCB_CW_EVENT_MASK, &kFocusedEventMask);
		takeFocus ();
		keyboardFocus = true;
		reclaims = kReclaimsPerPress;
		watchClicks (true);
	}
	else
	{
		keyboardFocus = false;
		watchClicks (false);
		xcb_change_window_attributes (connection, window, XCB_CW_EVENT_MASK, &kEventMask);
		if (returnAfterTheClick)
			returnFocusAfterTheClick ();
		else
			returnFocus ();
	}
	xcb_flush (connection);
	afterRequests ();
}

void Window::takeFocus ()
{
	// The keys are this window's again: what an earlier edit left to give back is void.
	stopReturnCheck ();
	// The focus goes back where it was, not to the parent: a host may keep it on its own
	// top-level window (Ardour's plug-in window, whose key bindings work only there), on a small
	// window of its own (JUCE's hosts) or leave it with the pointer, and keys sent to the parent
	// are lost in such a host.
	Reply<xcb_get_input_focus_reply_t> current (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr));
	if (current && current->focus == window)
		return;
	if (current)
	{
		focusBefore = current->focus;
		focusBeforeRevert = current->revert_to;
	}
	xcb_set_input_focus (connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
}

void Window::watchClicks (bool watch)
{
	if (watch == watchingClicks)
		return;
	watchingClicks = watch;
	if (!watch)
	{
		xcb_ungrab_button (connection, XCB_BUTTON_INDEX_ANY, rootWindow, XCB_MOD_MASK_ANY);
		return;
	}
	// A window cannot ask for presses on windows of other clients (the host's has them), but a
	// passive grab on the root window sees every press first. The pointer then waits until this
	// window lets the press go on to where it would have gone (onWatchedPress), so the host's
	// controls still get the click. Another client's grab on the root window makes these fail
	// (the error is dropped with the other errors): then only a focus change ends the edit.
	for (uint8_t button : kWatchedButtons)
		xcb_grab_button (connection, 0, rootWindow, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC,
		                 XCB_NONE, XCB_NONE, button, XCB_MOD_MASK_ANY);
}

void Window::returnFocus ()
{
	// Only focus this window holds goes back to the host: focus that the user has moved to
	// another window meanwhile stays where it is. Nothing comes between the look and the change:
	// a change dated as the press that another client (a window manager) makes for the same click
	// must come after this one, or the server takes this window's as the later and keeps it.
	xcb_grab_server (connection);
	returnFocusLocked ();
	xcb_ungrab_server (connection);
	xcb_flush (connection);
}

void Window::returnFocusLocked ()
{
	if (!hasFocus ())
		return;
	// The earlier holder may have gone or been unmapped meanwhile: then the parent.
	if (focusBefore == XCB_NONE || !giveFocus (focusBefore, focusBeforeRevert))
		giveFocus (parentWindow, XCB_INPUT_FOCUS_PARENT);
}

bool Window::hasFocus ()
{
	Reply<xcb_get_input_focus_reply_t> current (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr));
	return current && current->focus == window;
}

bool Window::giveFocus (xcb_window_t to, uint8_t revert)
{
	if (xcb_generic_error_t* error = xcb_request_check (connection, xcb_set_input_focus_checked (connection, revert, to, focusReturnTime)))
	{
		std::free (error);
		return false;
	}
	// Dated as a press that came before this window last took the keys back (from a host that
	// handed them on late), the change was refused: then now.
	if (focusReturnTime != XCB_CURRENT_TIME && hasFocus ())
		xcb_set_input_focus (connection, revert, to, XCB_CURRENT_TIME);
	return true;
}

bool Window::startTimer (CVSTGUITimer* timer, uint32_t ms)
{
	stopTimer (timer);
	if (closed || !timer)
		return false;
	auto entry = std::make_unique<TimerEntry> ();
	entry->owner = this;
	entry->timer = timer;
	if (!runLoop->registerTimer (std::max<uint32_t> (1, ms), entry.get ()))
		return false;
	timers.push_back (std::move (entry));
	return true;
}

void Window::stopTimer (CVSTGUITimer* timer)
{
	auto it = std::find_if (timers.begin (), timers.end (), [timer] (const auto& e) { return e->timer == timer; });
	if (it == timers.end ())
		return;
	std::unique_ptr<TimerEntry> entry = std::move (*it);
	timers.erase (it);
	runLoop->unregisterTimer (entry.get ());
	// The entry may be the one whose tick is running right now.
	if (callDepth > 0)
		retired.push_back (std::move (entry));
}

void Window::onTimer (TimerEntry* entry)
{
	auto keep = shared_from_this ();
	if (closed)
		return;
	CallScope scope (*this);
	CVSTGUITimer* timer = entry->timer;
	timer->fire ();
	if (closed)
		return;
	afterRequests ();
}

void Window::onConnectionReadable ()
{
	auto keep = shared_from_this ();
	if (closed || broken)
		return;
	CallScope scope (*this);
	processEvents ();
}

void Window::onWake ()
{
	auto keep = shared_from_this ();
	if (closed)
		return;
	uint64_t count = 0;
	[[maybe_unused]] ssize_t n = ::read (wakeFd, &count, sizeof (count));
	if (broken)
		return;
	CallScope scope (*this);
	processEvents ();
}

void Window::processEvents ()
{
	draining = true;
	while (!closed)
	{
		xcb_generic_event_t* e = nullptr;
		if (!pending.empty ())
		{
			e = pending.front ();
			pending.pop_front ();
		}
		else
			e = xcb_poll_for_event (connection);
		if (!e)
			break;
		handleEvent (e);
		std::free (e);
	}
	draining = false;
	if (closed)
		return;
	checkConnection ();
}

void Window::handleEvent (const xcb_generic_event_t* event)
{
	switch (event->response_type & 0x7f)
	{
		case 0: // an error of a request that did not wait for its reply: nothing to do
			break;
		case XCB_EXPOSE: onExpose (reinterpret_cast<const xcb_expose_event_t*> (event)); break;
		case XCB_BUTTON_PRESS:
		{
			const auto* e = reinterpret_cast<const xcb_button_press_event_t*> (event);
			if (e->event == window)
				onButtonPress (e);
			else
				onWatchedPress (e);
			break;
		}
		case XCB_BUTTON_RELEASE:
		{
			const auto* e = reinterpret_cast<const xcb_button_release_event_t*> (event);
			if (e->event == window)
				onButtonRelease (e);
			break;
		}
		case XCB_MOTION_NOTIFY:
		{
			const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*> (event);
			CPoint where (e->event_x, e->event_y);
			frame->platformOnMouseMoved (where, buttonsFromState (e->state));
			break;
		}
		case XCB_LEAVE_NOTIFY:
		{
			const auto* e = reinterpret_cast<const xcb_leave_notify_event_t*> (event);
			// Leaving because a grab began (another window took the pointer) is no real exit
			// while a press in this window still holds it.
			if (e->mode == XCB_NOTIFY_MODE_GRAB)
				break;
			CPoint where (e->event_x, e->event_y);
			frame->platformOnMouseExited (where, buttonsFromState (e->state));
			break;
		}
		case XCB_FOCUS_OUT: onFocusOut (reinterpret_cast<const xcb_focus_out_event_t*> (event)); break;
		case XCB_CLIENT_MESSAGE: onClientMessage (reinterpret_cast<const xcb_client_message_event_t*> (event)); break;
		case XCB_KEY_PRESS: onKey (reinterpret_cast<const xcb_key_press_event_t*> (event), true); break;
		case XCB_KEY_RELEASE: onKey (reinterpret_cast<const xcb_key_press_event_t*> (event), false); break;
		case XCB_MAPPING_NOTIFY:
		{
			auto* e = const_cast<xcb_mapping_notify_event_t*> (reinterpret_cast<const xcb_mapping_notify_event_t*> (event));
			if (xcb_refresh_keyboard_mapping (keySymbols, e) == 1 || e->request == XCB_MAPPING_MODIFIER)
				updateNumLockMask ();
			break;
		}
		default: break;
	}
}

void Window::onExpose (const xcb_expose_event_t* e)
{
	exposed.push_back (CRect (e->x, e->y, e->x + e->width, e->y + e->height));
	// The server says how many more of this series follow: copy once for all of them.
	if (e->count > 0)
		return;
	std::vector<CRect> rects;
	rects.swap (exposed);
	if (!backValid)
	{
		renderAll ();
		if (closed)
			return;
	}
	present (rects.data (), static_cast<int32_t> (rects.size ()));
}

void Window::onFocusOut (const xcb_focus_out_event_t* e)
{
	if (e->detail != XCB_NOTIFY_DETAIL_INFERIOR)
		focusMayHaveMoved ();
}

void Window::focusMayHaveMoved ()
{
	if (!keyboardFocus)
		return;
	// Only where the focus is now counts: the event may be older than focus this window took
	// again since, while another client grabs the keyboard for a moment (a host's popup) the
	// focus stays here, and hosts send XEmbed's focus messages also when this window takes it.
	Reply<xcb_get_input_focus_reply_t> current (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr));
	if (!current || current->focus == window)
		return;
	if (!focusInHostWindow (current->focus))
	{
		keyboardLost ();
		return;
	}
	// Still in the host's window: a window manager that focuses the top-level window on a click
	// in it (before the click reaches this window), or the host passing the focus to a window of
	// its own as its top-level gets it. A click in the host's own controls is a press outside
	// this window, which ends the edit by itself; so the keys come back here.
	if (reclaims > 0)
	{
		--reclaims;
		takeFocus ();
		xcb_flush (connection);
		afterRequests ();
	}
}

bool Window::focusInHostWindow (xcb_window_t focus)
{
	const xcb_window_t host = topLevelOf (window);
	if (host == XCB_NONE)
		return false;
	if (focus == XCB_INPUT_FOCUS_POINTER_ROOT)
	{
		// The keys go to whichever window the pointer is in.
		Reply<xcb_query_pointer_reply_t> pointer (xcb_query_pointer_reply (connection, xcb_query_pointer (connection, rootWindow), nullptr));
		return pointer && pointer->same_screen && pointer->child == host;
	}
	return focus != XCB_NONE && focus != rootWindow && topLevelOf (focus) == host;
}

xcb_window_t Window::topLevelOf (xcb_window_t w)
{
	// A bound, should a reply be corrupt: no real tree is that deep.
	for (int depth = 0; depth < 256; ++depth)
	{
		Reply<xcb_query_tree_reply_t> tree (xcb_query_tree_reply (connection, xcb_query_tree (connection, w), nullptr));
		if (!tree || w == tree->root)
			return XCB_NONE;
		if (tree->parent == tree->root)
			return w;
		w = tree->parent;
	}
	return XCB_NONE;
}

void Window::onClientMessage (const xcb_client_message_event_t* e)
{
	if (e->type != xembedAtom || e->format != 32)
		return;
	switch (e->data.data32[1])
	{
		case kXEmbedWindowDeactivate:
		case kXEmbedFocusOut:
			// The host's window is no longer the active one, or the host moved the focus to its own
			// controls. Hosts also say so when the focus moves from their window into this one (the
			// VST 3 SDK's editor host on every focus change of its window; Ardour when the focus
			// was the pointer's): where the keys are decides.
			focusMayHaveMoved ();
			break;
		case kXEmbedEmbeddedNotify:
		case kXEmbedWindowActivate:
		case kXEmbedFocusIn:
			// The window takes the keyboard itself when an edit or a menu needs it; being embedded,
			// active or given the focus by the host changes nothing before then.
			break;
		default: break; // focus cycling, modality, accelerators: nothing this window offers
	}
}

void Window::keyboardLost ()
{
	frame->platformOnActivate (false);
	if (closed)
		return;
	// The frame normally gives the keys back as it ends the edit; a frame left holding them
	// (nothing to end) gives them back here.
	if (keyboardFocus)
		setKeyboardFocus (false);
}

void Window::onWatchedPress (const xcb_button_press_event_t* e)
{
	// The pointer stays where it was pressed until it is let go, so the window under it is the
	// one the press was meant for. It is let go before the frame hears of it: whatever the end
	// of an edit sets off, the rest of the screen does not wait for it. A press caught just after
	// an edit ended is let go as it is.
	const bool outside = watchingClicks && !pointerInWindow ();
	xcb_allow_events (connection, XCB_ALLOW_REPLAY_POINTER, e->time);
	xcb_flush (connection);
	if (!outside)
		return;
	if (inAnotherTopLevel (e) && windowManagerRuns ())
	{
		// The window manager is about to focus the window clicked, once it has the press. Keys
		// given to the host's window before that would race it: some managers (xfwm4) then take
		// the host's window for the active one and focus it again, and a host may hand them on
		// to this window at once (Carla). So nothing moves now, and the keys go back only if
		// nobody has taken them when the click is over (a window that does not take the
		// keyboard).
		returnAfterTheClick = true;
		pressOutsideTime = e->time;
		keyboardLost ();
		returnAfterTheClick = false;
		return;
	}
	// A click in the host's own controls around this window, or anywhere without a window
	// manager: the keys go back to the host at once. The clicked client (or a window manager)
	// gives itself the focus with the press's time as this window gives it back: with the
	// current time, the server would count this window's change as the later one and refuse
	// theirs when it came second.
	focusReturnTime = e->time;
	keyboardLost ();
	focusReturnTime = XCB_CURRENT_TIME;
}

bool Window::windowManagerRuns ()
{
	// Only one client can redirect the root window's children: the one that manages them.
	Reply<xcb_get_window_attributes_reply_t> root (
	    xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, rootWindow), nullptr));
	return root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

bool Window::inAnotherTopLevel (const xcb_button_press_event_t* e)
{
	// The press is reported on the root window, with the top-level window under the pointer as
	// its child (a window manager's frame around it, or none on the bare desktop).
	if (!e->same_screen || e->child == XCB_NONE)
		return true;
	const xcb_window_t host = topLevelOf (window);
	return host == XCB_NONE || e->child != host;
}

void Window::returnFocusAfterTheClick ()
{
	if (!returnCheckRunning)
		returnCheckRunning = runLoop->registerTimer (kReturnCheckInterval, &returnCheck);
	// Without the run loop's timer the keys go back now, as they would without a window manager.
	if (!returnCheckRunning)
		returnFocusAsOfThePress ();
}

void Window::returnFocusAsOfThePress ()
{
	focusReturnTime = pressOutsideTime;
	returnFocus ();
	focusReturnTime = XCB_CURRENT_TIME;
}

void Window::stopReturnCheck ()
{
	if (!returnCheckRunning)
		return;
	returnCheckRunning = false;
	runLoop->unregisterTimer (&returnCheck);
}

void Window::onReturnCheck ()
{
	auto keep = shared_from_this ();
	if (!usable ())
	{
		stopReturnCheck ();
		return;
	}
	// A window manager that focuses on a click freezes the pointer while it looks at the press
	// and moves the focus before it lets the click go on; the server counts a button as up only
	// once its release has gone through. So with every button up, whatever moves the focus for
	// that click has done so.
	Reply<xcb_query_pointer_reply_t> pointer (xcb_query_pointer_reply (connection, xcb_query_pointer (connection, rootWindow), nullptr));
	if (pointer && (pointer->mask & kButtonsHeld))
		return;
	stopReturnCheck ();
	// Dated as the press, like the change of a client that took the keys for it (the server
	// keeps the later of the two).
	returnFocusAsOfThePress ();
	afterRequests ();
}

bool Window::pointerInWindow ()
{
	// From the root down through the windows under the pointer (a bound, should a reply be
	// corrupt: no real tree is that deep).
	xcb_window_t at = rootWindow;
	for (int depth = 0; depth < 256; ++depth)
	{
		Reply<xcb_query_pointer_reply_t> pointer (xcb_query_pointer_reply (connection, xcb_query_pointer (connection, at), nullptr));
		if (!pointer || !pointer->same_screen)
			return false;
		if (pointer->child == XCB_NONE)
			return at == window;
		at = pointer->child;
	}
	return false;
}

void Window::onButtonPress (const xcb_button_press_event_t* e)
{
	CPoint where (e->event_x, e->event_y);
	const CButtonState held = buttonsFromState (e->state);
	if (e->detail == 4 || e->detail == 5)
	{
		frame->platformOnMouseWheel (where, e->detail == 4 ? 1.f : -1.f, held);
		return;
	}
	const int32_t bit = buttonBit (e->detail);
	if (!bit)
		return;
	int32_t buttons = bit | modifiersFromState (e->state) ();
	const bool doubleClick = havePress && lastButton == e->detail && e->time - lastPressTime <= kDoubleClickTime &&
	                         std::abs (e->event_x - lastPressX) <= kDoubleClickDistance &&
	                         std::abs (e->event_y - lastPressY) <= kDoubleClickDistance;
	if (doubleClick)
	{
		// A third press starts over rather than making a second double click.
		buttons |= kDoubleClick;
		havePress = false;
	}
	else
	{
		havePress = true;
		lastButton = e->detail;
		lastPressTime = e->time;
		lastPressX = e->event_x;
		lastPressY = e->event_y;
	}
	frame->platformOnMouseDown (where, buttons);
	if (closed || !keyboardFocus)
		return;
	// A press that leaves an edit or a menu open (a click into the field being edited, onto a
	// submenu) takes the keys back from a window manager that focused the host's window on it.
	reclaims = kReclaimsPerPress;
	takeFocus ();
	xcb_flush (connection);
	afterRequests ();
}

void Window::onButtonRelease (const xcb_button_release_event_t* e)
{
	const int32_t bit = buttonBit (e->detail);
	if (!bit)
		return;
	CPoint where (e->event_x, e->event_y);
	frame->platformOnMouseUp (where, bit | modifiersFromState (e->state) ());
}

void Window::onKey (const xcb_key_press_event_t* e, bool down)
{
	VstKeyCode key;
	if (!keyCodeFromKeysym (keysymForKeycode (keySymbols, e->detail, e->state, numLockMask), e->state, key))
		return;
	if (down)
		frame->platformOnKeyDown (key);
	else
		frame->platformOnKeyUp (key);
}

/** What the frame owns: a window that outlives it while one of its callbacks runs. */
class Frame : public IPlatformFrame
{
public:
	explicit Frame (std::shared_ptr<Window> window) : window (std::move (window)) {}
	~Frame () override { window->close (); }

	PlatformType getPlatformType () const override { return PlatformType::kX11EmbedWindowID; }
	bool setSize (const CRect& pixels) override
	{
		CRect r (pixels);
		r.makeIntegral ();
		return window->setSize (static_cast<int32_t> (r.getWidth ()), static_cast<int32_t> (r.getHeight ()));
	}
	void redraw (const CRect* rects, int32_t count) override { window->redraw (rects, count); }
	ITimerDriver* getTimerDriver () override { return window.get (); }
	void setKeyboardFocus (bool focus) override { window->setKeyboardFocus (focus); }
	void close () override { window->close (); }

private:
	std::shared_ptr<Window> window;
};

} // namespace

IPlatformFrame* createFrame (IPlatformFrameCallback* frame, const CRect& pixels, void* parent, FrameConfig* config)
{
	if (!frame || !config || !config->runLoop)
		return nullptr;
	CRect size (pixels);
	size.makeIntegral ();
	const auto parentWindow = static_cast<xcb_window_t> (reinterpret_cast<uintptr_t> (parent));
	auto window = std::make_shared<Window> (frame, config->runLoop);
	if (!window->open (parentWindow, static_cast<int32_t> (size.getWidth ()), static_cast<int32_t> (size.getHeight ())))
	{
		window->close ();
		return nullptr;
	}
	return new Frame (std::move (window));
}

} // namespace X11
} // namespace VSTGUI
