#pragma once
// The X11 back end: the frame as a child window of the host's window, drawn with cairo on XCB,
// its input and timers carried by the host's run loop.

#include "viewkit/platform/x11/x11runloop.h"

namespace VSTGUI {
namespace X11 {

/** A platform frame in the X window parent (a window id); null when there is no X display, no
    run loop in config or the window cannot be made. */
IPlatformFrame* createFrame (IPlatformFrameCallback* frame, const CRect& pixels, void* parent, FrameConfig* config);

} // namespace X11
} // namespace VSTGUI
