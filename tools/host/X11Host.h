#pragma once
// X11Host: a windowed host for plug-in views, shaped like the Linux hosts. It has a top-level
// window on an X display, offers Steinberg::IPlugFrame (resizeView resizes the window, then
// calls the view's onSize) and, through queryInterface on that frame, the Steinberg::Linux
// IRunLoop (a PollRunLoop that the caller runs). It opens an IPlugView in its window the way those
// hosts do, injects pointer and key input with XTest at positions relative to its window, and
// reads the window's pixels back from the server (screenshots).
//
// It embeds the view's window, and answers the keyboard focus moving, the way one of three real
// hosts does:
// - As a child window (Ardour): the plug-in makes and maps its window in the host's. Like GTK 2,
//   the host tells the window by XEmbed's FOCUS_OUT and WINDOW_DEACTIVATE when the focus that the
//   pointer gave its own window (focus PointerRoot) leaves it, also for the plug-in's window.
// - By XEmbed (the VST 3 SDK's editor host): when the plug-in's window is created in the host's,
//   the host reads its _XEMBED_INFO (version and flags), gives up when it is missing or says the
//   window wants to be mapped already, maps the window itself and sends it EMBEDDED_NOTIFY,
//   WINDOW_ACTIVATE and FOCUS_IN. Then WINDOW_ACTIVATE or WINDOW_DEACTIVATE on every FocusIn or
//   FocusOut of the host's window, whatever the detail: also when the focus moves from there into
//   the plug-in's window. Its resizeView resizes nothing for a size that the view's getSize
//   reports already.
// - With a key window (JUCE's hosts): embedded as by XEmbed, but told nothing after
//   EMBEDDED_NOTIFY. The host's keys go to a 1 × 1 window of its own in its window, which takes
//   the focus whenever the host's window gets it: on a window manager's WM_TAKE_FOCUS (with the
//   message's time) and when the host gives itself the focus (setFocus).
// - As Carla: the plug-in's window is a child of a plain top-level window of the host's, mapped
//   by the plug-in, with no XEmbed messages. On every FocusIn of that window, whatever its
//   detail, the host gives the focus to the plug-in's window (RevertToPointerRoot, CurrentTime).
//   Carla's main window is another top-level window (another X11Host that takes the focus).
// Other messages are the caller's (sendXEmbed). The host reacts to its window's events when they
// are read: processEvents (waitFor in the tests calls it while it waits), sync, settle.
//
// A window that takes the focus (Focus::Takes) is what most applications' windows are (xedit, a
// host's main window): the window manager focuses it on a click, asking it with WM_TAKE_FOCUS,
// which it answers by focusing itself. One that refuses it (Focus::Refuses) is clicked without
// the keyboard moving, as xclock.
//
// Under a window manager the host's window is a managed top-level window like any other: the
// constructor waits until the manager has mapped it.
//
// Not reference counted: the owner keeps it alive while a view is open. Threads: one thread
// (the one that runs the run loop) for every call; with the run loop on a thread of its own
// (Options::handlersOnThread, as Carla runs a plug-in's handlers on its engine thread), the
// caller's thread makes the view's calls and reads the host's window events, and the view may
// call resizeView from the loop's thread.

#include "PollRunLoop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

typedef struct xcb_connection_t xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace Tamso::Host {

/** A few keysyms by their X names (the other Latin-1 keysyms are the characters themselves). */
namespace Keysym {
constexpr uint32_t kBackSpace = 0xff08;
constexpr uint32_t kTab = 0xff09;
constexpr uint32_t kReturn = 0xff0d;
constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kHome = 0xff50;
constexpr uint32_t kLeft = 0xff51;
constexpr uint32_t kUp = 0xff52;
constexpr uint32_t kRight = 0xff53;
constexpr uint32_t kDown = 0xff54;
constexpr uint32_t kEnd = 0xff57;
constexpr uint32_t kKpEnter = 0xff8d;
constexpr uint32_t kShiftL = 0xffe1;
constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kAltL = 0xffe9;
constexpr uint32_t kDelete = 0xffff;
/** The keysym of any Unicode character. */
constexpr uint32_t unicode (uint32_t codePoint) { return codePoint < 0x100 ? codePoint : 0x01000000 | codePoint; }
} // namespace Keysym

/** Pixels read back from the server: 0x00RRGGBB, rows from the top. */
struct Screenshot
{
	int32_t width = 0;
	int32_t height = 0;
	std::vector<uint32_t> pixels;

	bool empty () const { return pixels.empty (); }
	/** The pixel at x, y; 0 outside. */
	uint32_t at (int32_t x, int32_t y) const;
	/** How many pixels of the rectangle [x0, x1) × [y0, y1) have exactly this colour. */
	int32_t count (uint32_t rgb, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
	bool writePNG (const std::string& path) const;
};

/** XEmbed's messages (the second value of an _XEMBED client message). */
namespace XEmbed {
constexpr uint32_t kEmbeddedNotify = 0;
constexpr uint32_t kWindowActivate = 1;
constexpr uint32_t kWindowDeactivate = 2;
constexpr uint32_t kRequestFocus = 3;
constexpr uint32_t kFocusIn = 4;
constexpr uint32_t kFocusOut = 5;
constexpr uint32_t kFocusNext = 6;
constexpr uint32_t kModalityOn = 10;
/** FOCUS_IN's detail: the focus stays where it was in the client. */
constexpr uint32_t kFocusCurrent = 0;
} // namespace XEmbed

class X11Host : public Steinberg::IPlugFrame
{
public:
	enum class Embedding
	{
		Child,     // the plug-in's window is a child of the host's, mapped by the plug-in (Ardour)
		XEmbed,    // the XEmbed protocol (the VST 3 SDK's editor host)
		KeyWindow, // XEmbed, and the host's keys on a window of its own (JUCE's hosts)
		Carla,     // a child of a plain top-level window that hands it the focus on every FocusIn
	};

	/** How the top-level window asks a window manager for the keyboard (ICCCM's input models). */
	enum class Focus
	{
		Unsaid,  // no WM_HINTS: the manager decides (and focuses it)
		Takes,   // WM_HINTS' input flag set and WM_TAKE_FOCUS answered by focusing itself (xedit)
		Refuses, // WM_HINTS' input flag clear, no WM_TAKE_FOCUS: the keyboard stays where it was (xclock)
	};

	struct Options
	{
		Embedding embedding = Embedding::Child;
		Focus focus = Focus::Unsaid;
		/** The run loop runs on a thread of its own from the start. */
		bool handlersOnThread = false;
		/** Where the window goes on the screen (a window manager is asked to keep it there). */
		int32_t x = 0, y = 0;
	};

	/** Connects to display (":N"; empty: $DISPLAY) and shows a top-level window of width ×
	    height at the top left of the screen (or where options say). See isOpen and error. */
	explicit X11Host (const std::string& display, int32_t width = 400, int32_t height = 300,
	                  Embedding embedding = Embedding::Child);
	X11Host (const std::string& display, int32_t width, int32_t height, const Options& options);
	virtual ~X11Host ();
	X11Host (const X11Host&) = delete;
	X11Host& operator= (const X11Host&) = delete;

	bool isOpen () const { return window != 0; }
	const std::string& error () const { return why; }
	/** The host window's id: the parent that views are opened in. */
	uint32_t windowId () const { return window; }
	PollRunLoop& runLoop () { return loop; }

	//--- views
	/** Opens view in the window as Linux hosts do: isPlatformTypeSupported("X11EmbedWindowID"),
	    setFrame(this), getSize, the window sized to it, attached(window id, "X11EmbedWindowID").
	    The host holds a reference of its own while the view is open. Returns what attached
	    returned (the frame is taken back when that is not kResultOk), kNotImplemented when the
	    view does not support X11 and kInvalidArgument when a view is open already. By XEmbed,
	    kResultFalse (error() says why) when the view's window could not be embedded: the view
	    is closed again. */
	Steinberg::tresult openView (Steinberg::IPlugView* view);
	/** removed(), setFrame(nullptr), then the host's reference released. */
	void closeView ();
	Steinberg::IPlugView* openedView () const { return view; }
	/** Host-side resize (as when the user drags the window's edge): checkSizeConstraint, the
	    window resized, onSize. */
	Steinberg::tresult sizeView (int32_t width, int32_t height);
	/** resizeView calls so far and the size last asked for. */
	int32_t resizeRequests () const { return resizeCount; }
	Steinberg::ViewRect lastResizeRequest () const;

	//--- windows
	struct Geometry
	{
		int32_t x = 0, y = 0, width = 0, height = 0;
		bool mapped = false;
		bool valid = false;
	};
	/** Position (relative to the parent), size and map state of a window (0: the host's). */
	Geometry geometry (uint32_t windowId = 0);
	/** Resizes the host window (nothing else: a view in it is not told). Like a host answering
	    the plug-in's resizeView as Carla does, also from the loop's thread. */
	bool setWindowSize (int32_t width, int32_t height);
	/** The children of a window (0: the host's, without the host's own key window), bottom to
	    top. */
	std::vector<uint32_t> children (uint32_t windowId = 0);
	/** The window that has the keyboard focus (0: None, 1: PointerRoot). */
	uint32_t focusWindow ();
	/** Whether any client asks for key presses on a window. */
	bool asksForKeys (uint32_t windowId);
	/** Gives the keyboard focus to a window (0: the host's, its key window with one), as a host
	    does when the user clicks into its own controls. */
	void setFocus (uint32_t windowId = 0);
	/** Whether the host takes the focus back to its window (its key window with one) whenever its
	    window loses it, to a window inside it too, as a host that wants every key would. */
	void setTakesFocusBack (bool on) { takesFocusBack = on; }
	/** The window of the host's own that takes its keys (0: none; the key window mode has one). */
	uint32_t keyWindowId () const { return keyWindow; }
	/** Key presses that reached the host's window (as its shortcuts would get them) so far. */
	int32_t keyPressesReceived () const { return keyPressCount; }
	/** Button presses that reached the host's window (outside the view's) so far. */
	int32_t buttonPressesReceived () const { return buttonPressCount; }

	//--- XEmbed
	/** The window embedded by XEmbed (0: none); it is forgotten when it is destroyed. */
	uint32_t embeddedWindow () const { return client; }
	/** Why the last window created in the host's could not be embedded ("" when it was). */
	const std::string& embedError () const { return embedFailure; }
	/** Sends an _XEMBED message to the embedded window (or to the window `to`); false when
	    there is none. */
	bool sendXEmbed (uint32_t message, uint32_t detail = 0, uint32_t data1 = 0, uint32_t data2 = 0, uint32_t to = 0);

	//--- input through XTest, positions relative to the host window (in pixels)
	bool movePointer (int32_t x, int32_t y);
	/** button: 1 left, 2 middle, 3 right, 4/5 wheel up/down. */
	bool pressButton (uint8_t button);
	bool releaseButton (uint8_t button);
	/** Moves, presses and releases. */
	bool click (int32_t x, int32_t y, uint8_t button = 1);
	/** Presses or releases the key of keysym; a keysym that no key has is put on a spare key
	    first (so any Unicode character can be typed). */
	bool pressKey (uint32_t keysym);
	bool releaseKey (uint32_t keysym);
	/** Presses and releases the key, with Shift held when the keysym is on the key's shifted
	    level. */
	bool tapKey (uint32_t keysym);
	/** Types text (UTF-8), one tapKey per character. */
	bool typeText (const std::string& text);

	/** Returns once the server has handled every request sent so far (the run loop does not
	    run). */
	void sync () { roundTrip (); }
	/** Reads and answers the host window's events that have come (no round trip), as a host's
	    own event loop does. */
	void processEvents () { drainEvents (); }
	/** Lets everything sent so far happen: waits until the server has handled every request,
	    then runs the run loop until no descriptor has been readable for quietMs (at most
	    maxMs). */
	void settle (uint32_t quietMs = 30, uint32_t maxMs = 3000);

	//--- pixels
	/** The window's pixels as the server has them (0: the host's window, children included). */
	Screenshot screenshot (uint32_t windowId = 0);

	//--- IPlugFrame
	Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) SMTG_OVERRIDE;

	//--- FUnknown (IPlugFrame, and Steinberg::Linux::IRunLoop for views that ask)
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID _iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return ++refCount; }
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE { return --refCount; }

private:
	bool fakeInput (uint8_t type, uint8_t detail, int16_t rootX = 0, int16_t rootY = 0);
	/** The key code of keysym and whether it needs Shift; 0 when there is none and no spare
	    key could take it. */
	uint8_t keycodeFor (uint32_t keysym, bool& shifted);
	void roundTrip ();
	void drainEvents ();
	/** By XEmbed: a window was created in the host's. */
	void embed (uint32_t child);
	/** The host's window got (in) or lost the keyboard focus, with the event's detail. */
	void onFocusChange (bool in, uint8_t detail);
	/** A window manager's message about the host's window (WM_PROTOCOLS). */
	void onProtocolMessage (uint32_t protocol, uint32_t time);
	/** Until the server shows the host's window mapped (a window manager maps it); false when it
	    does not within timeoutMs. */
	bool waitMapped (int timeoutMs);
	/** The _XEMBED_INFO of a window: false when it has none (or not two 32-bit values). */
	bool xembedInfo (uint32_t windowId, uint32_t& version, uint32_t& flags);

	PollRunLoop loop;
	// Guards the connection's requests and events and the host's own state, for the calls that
	// come from the loop's thread; never held while the view is called.
	mutable std::recursive_mutex mutex;
	xcb_connection_t* connection {nullptr};
	xcb_key_symbols_t* keySymbols {nullptr};
	uint32_t root {0};
	uint32_t window {0};
	std::string why;
	Embedding embeddingMode;
	Focus focusModel {Focus::Unsaid};
	std::atomic<bool> takesFocusBack {false};
	uint32_t xembedInfoAtom {0};
	uint32_t xembedAtom {0};
	uint32_t protocolsAtom {0};
	uint32_t takeFocusAtom {0};
	uint32_t keyWindow {0};
	uint32_t client {0};
	// The window the view made in the host's (any way of embedding).
	uint32_t viewWindow {0};
	std::string embedFailure;

	std::atomic<Steinberg::IPlugView*> view {nullptr};
	std::atomic<int32_t> resizeCount {0};
	std::atomic<int32_t> keyPressCount {0};
	std::atomic<int32_t> buttonPressCount {0};
	int32_t resizeDepth {0};
	Steinberg::ViewRect lastRequest {};
	Steinberg::uint32 refCount {1};
};

} // namespace Tamso::Host
