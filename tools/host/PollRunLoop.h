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
// It can also run on a thread of its own (startThread), as hosts do that call a plug-in's
// handlers and timers on another thread than the one that attaches its view (Carla, on its
// engine thread). Handlers are then registered and unregistered from any thread, and like such a
// host the loop calls a handler it has picked without holding a reference: one unregistered by
// another thread meanwhile may still be called once.
//
// Not reference counted: the owner keeps it alive while a view may use it. Threads: the thread
// that runs it (the host's user-interface thread) for every call, or any thread while it runs
// on its own.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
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

	/** Runs on a thread of its own from now on, until stopThread or the end of the object. */
	void startThread ();
	void stopThread ();
	bool runsOnItsOwnThread () const { return worker.joinable (); }
	/** While it runs on its own thread: called there after a handler was picked and before it is
	    called (a test holds the thread there). */
	void setBeforeCall (std::function<void ()> hook);

	/** Runs for ms milliseconds (not while it runs on its own thread). */
	void runFor (uint32_t ms);
	/** Runs until done() is true (checked before waiting and after every callback) or timeoutMs
	    pass; true when done() became true. Unless done() is true at once, runs at least one round
	    (what is ready and what is due), however long done() takes. */
	bool runUntil (const std::function<bool ()>& done, uint32_t timeoutMs);

	/** What is registered now. */
	size_t eventHandlerCount () const;
	size_t timerCount () const;

	/** What the loop has done since it was made (or since resetStatistics). */
	struct Statistics
	{
		uint64_t wakeups = 0;        // returns from poll()
		uint64_t eventCallbacks = 0; // onFDIsSet calls
		uint64_t timerCallbacks = 0; // onTimer calls
		uint64_t invalidDescriptors = 0; // registered descriptors found closed (then left out)
	};
	Statistics statistics () const;
	void resetStatistics ();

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
	/** Calls a handler picked under the lock: with a reference held, or on the loop's own thread
	    without one. */
	template <class Handler, class Call>
	void call (Handler* handler, Call&& callback);

	// Guards the lists and the figures; never held while a handler runs.
	mutable std::mutex mutex;
	std::vector<FdEntry> fds;
	std::vector<TimerEntry> timers;
	uint64_t nextId {1};
	Statistics stats;
	Steinberg::uint32 refCount {1};
	std::thread worker;
	std::atomic<bool> stopping {false};
	std::function<void ()> beforeCall;
};

} // namespace Tamso::Host
