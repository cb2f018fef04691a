#pragma once
// The host's run loop as the X11 platform frame sees it: the X connection's file descriptor is
// watched by the host, and every timer is a host timer. The editor bridge adapts the host's
// Steinberg::Linux::IRunLoop to this interface; tests use a loop over poll().

#include "viewkit/lib/platform/iplatformframe.h"

#include <cstdint>

namespace VSTGUI {
namespace X11 {

class IEventHandler
{
public:
	virtual void onEvent () = 0;

protected:
	virtual ~IEventHandler () = default;
};

class ITimerHandler
{
public:
	virtual void onTimer () = 0;

protected:
	virtual ~ITimerHandler () = default;
};

class IRunLoop
{
public:
	virtual bool registerEventHandler (int fd, IEventHandler* handler) = 0;
	virtual bool unregisterEventHandler (IEventHandler* handler) = 0;
	virtual bool registerTimer (uint64_t intervalMs, ITimerHandler* handler) = 0;
	virtual bool unregisterTimer (ITimerHandler* handler) = 0;

protected:
	virtual ~IRunLoop () = default;
};

/** Opening a frame as an X11 child window needs the host's run loop. */
struct FrameConfig : IPlatformFrameConfig
{
	IRunLoop* runLoop {nullptr};
};

} // namespace X11
} // namespace VSTGUI
