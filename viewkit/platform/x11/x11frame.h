#pragma once
// The X11 back end: the frame as a child window of the host's window, drawn with cairo on XCB,
// its input and timers carried by the host's run loop.
//
// Threads: any thread, one at a time. A host may run the run loop's handlers on another thread
// than the one that opened the frame; the caller keeps the frame's calls apart (the editor bridge
// holds its lock for each), and the frame draws on whichever thread calls it.

#include "viewkit/platform/x11/x11runloop.h"

namespace VSTGUI {
namespace X11 {

/** A platform frame in the X window parent (a window id); null when there is no X display, no
    run loop in config or the window cannot be made. */
IPlatformFrame* createFrame (IPlatformFrameCallback* frame, const CRect& pixels, void* parent, FrameConfig* config);

} // namespace X11
} // namespace VSTGUI
