#pragma once
// PollRunLoop: the Steinberg::Linux::IRunLoop that a Linux host offers its plug-in views,
// over poll(). It watches registered file descriptors for input and fires timers; it runs only
// while the caller runs it (runFor, runUntil), on the caller's thread, and sleeps in poll()
// until a descriptor is readable or the next timer is due, so an idle loop uses no CPU.
//
// Handlers are held (addRef) while they are registered. A handler may register or unregister
// any handler, itself included, from its callback: one that is unregistered is not called again,
// not even later in the same round.
//
// Not reference counted: the owner keeps it alive while a view may use it. Threads: the thread
// that runs it (the host's user-interface thread) for every call.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace Tamso::Host {

class PollRunLoop : public Steinberg::Linux::IRunLoop
{
public:
	using Clock = std::chrono::steady_clock;

	PollRunLoop () = default;
	virtual ~PollRunLoop ();
	PollRunLoop (const PollRunLoop&) = delete;
	PollRunLoop& operator= (const PollRunLoop&) = delete;

	/** Runs for ms milliseconds. */
	void runFor (uint32_t ms);
	/** Runs until done() is true (checked before waiting and after every callback) or timeoutMs
	    pass; true when done() became true. Unless done() is true at once, runs at least one round
	    (what is ready and what is due), however long done() takes. */
	bool runUntil (const std::function<bool ()>& done, uint32_t timeoutMs);

	/** What is registered now. */
	size_t eventHandlerCount () const { return fds.size (); }
	size_t timerCount () const { return timers.size (); }

	/** What the loop has done since it was made (or since resetStatistics). */
	struct Statistics
	{
		uint64_t wakeups = 0;        // returns from poll()
		uint64_t eventCallbacks = 0; // onFDIsSet calls
		uint64_t timerCallbacks = 0; // onTimer calls
		uint64_t invalidDescriptors = 0; // registered descriptors found closed (then left out)
	};
	const Statistics& statistics () const { return stats; }
	void resetStatistics () { stats = {}; }

	//--- Steinberg::Linux::IRunLoop
	Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
	                                                    Steinberg::Linux::FileDescriptor fd) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
	                                             Steinberg::Linux::TimerInterval milliseconds) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) SMTG_OVERRIDE;

	//--- FUnknown (the owner controls the lifetime: addRef and release only count)
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID _iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return ++refCount; }
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE { return --refCount; }

private:
	struct FdEntry
	{
		uint64_t id;
		int fd;
		Steinberg::Linux::IEventHandler* handler;
		bool invalid;
	};
	struct TimerEntry
	{
		uint64_t id;
		Steinberg::Linux::ITimerHandler* handler;
		Clock::duration interval;
		Clock::time_point due;
	};

	/** One wait and the callbacks it allows; false when done() became true. */
	bool iterate (Clock::time_point end, const std::function<bool ()>& done);

	std::vector<FdEntry> fds;
	std::vector<TimerEntry> timers;
	uint64_t nextId {1};
	Statistics stats;
	Steinberg::uint32 refCount {1};
};

} // namespace Tamso::Host
