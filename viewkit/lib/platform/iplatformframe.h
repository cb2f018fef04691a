#pragma once
// The one small interface between the frame and a window system. A platform frame shows the
// frame's pixels (an X11 child window, or an off-screen image for tests and snapshots), feeds
// input back to the frame in device pixels, and runs the frame's timers.
//
// Threads: everything here runs on the thread that owns the frame (the host's user-interface
// thread).

#include "viewkit/lib/cbuttonstate.h"
#include "viewkit/lib/crect.h"
#include "viewkit/lib/cvstguitimer.h"

namespace VSTGUI {

enum class PlatformType : int32_t
{
	kHWND,
	kWindowRef,
	kNSView,
	kUIView,
	kHWNDTopLevel,
	kX11EmbedWindowID,
	kGdkWindow,
	kDefaultNative,
	kOffscreen, // an image in memory with a manual clock
};

/** What the frame offers its platform frame. Coordinates are device pixels of the window. */
class IPlatformFrameCallback
{
public:
	/** Draw the frame's contents within rect (device pixels) through cr, whose user space is
	    device pixels of the window. */
	virtual void platformDrawRect (void* cairoContext, const CRect& rect) = 0;
	virtual CMouseEventResult platformOnMouseDown (CPoint& where, const CButtonState& buttons) = 0;
	virtual CMouseEventResult platformOnMouseMoved (CPoint& where, const CButtonState& buttons) = 0;
	virtual CMouseEventResult platformOnMouseUp (CPoint& where, const CButtonState& buttons) = 0;
	virtual CMouseEventResult platformOnMouseExited (CPoint& where, const CButtonState& buttons) = 0;
	/** Wheel steps: positive away from the user. */
	virtual bool platformOnMouseWheel (const CPoint& where, float distance, const CButtonState& buttons) = 0;
	virtual bool platformOnKeyDown (VstKeyCode& key) = 0;
	virtual bool platformOnKeyUp (VstKeyCode& key) = 0;
	/** The window gained (true) or lost (false) the keyboard focus: lost when the focus left the
	    host's window that holds it (for another application, or another window of the host), or
	    when the user clicked outside the window while a text edit or an open menu held the keys. A
	    window manager or host that moves the focus elsewhere within the host's window (on a click
	    into this one) takes nothing away. */
	virtual void platformOnActivate (bool state) = 0;

protected:
	virtual ~IPlatformFrameCallback () = default;
};

/** Extra settings for opening a frame on a platform (the host's run loop for X11). */
class IPlatformFrameConfig
{
public:
	virtual ~IPlatformFrameConfig () = default;
};

class IPlatformFrame
{
public:
	virtual ~IPlatformFrame () = default;

	virtual PlatformType getPlatformType () const = 0;
	/** The window's new size in device pixels. */
	virtual bool setSize (const CRect& pixels) = 0;
	/** Draws the frame's contents within each rect (device pixels) now and shows them. */
	virtual void redraw (const CRect* rects, int32_t count) = 0;
	/** The run loop that fires the frame's timers. */
	virtual ITimerDriver* getTimerDriver () = 0;
	/** Keyboard input goes to the frame (a text field took focus) or back to the host. */
	virtual void setKeyboardFocus (bool focus) {}
	/** Closes the window; no callback reaches the frame afterwards. */
	virtual void close () = 0;
};

/** Makes the platform frame for type; null when it cannot be opened (no display, no run loop). */
IPlatformFrame* createPlatformFrame (IPlatformFrameCallback* frame, const CRect& pixels, void* parent,
                                     PlatformType type, IPlatformFrameConfig* config);

} // namespace VSTGUI
