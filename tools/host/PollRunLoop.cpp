#include "PollRunLoop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

using namespace Steinberg;

namespace Tamso::Host {

namespace {
// How long the loop's own thread sleeps at most, so that it sees descriptors registered from
// another thread and the request to stop.
constexpr auto kThreadSlice = std::chrono::milliseconds (10);
} // namespace

PollRunLoop::~PollRunLoop ()
{
	stopThread ();
	// Views that forgot to unregister still get their references back.
	for (FdEntry& e : fds)
		e.handler->release ();
	for (TimerEntry& t : timers)
		t.handler->release ();
}

void PollRunLoop::startThread ()
{
	if (worker.joinable ())
		return;
	stopping = false;
	worker = std::thread ([this] {
		const auto stop = [this] { return stopping.load (); };
		while (!stopping)
			iterate (Clock::now () + kThreadSlice, stop);
	});
}

void PollRunLoop::stopThread ()
{
	if (!worker.joinable ())
		return;
	stopping = true;
	worker.join ();
}

void PollRunLoop::setBeforeCall (std::function<void ()> hook)
{
	std::lock_guard<std::mutex> lock (mutex);
	beforeCall = std::move (hook);
}

size_t PollRunLoop::eventHandlerCount () const
{
	std::lock_guard<std::mutex> lock (mutex);
	return fds.size ();
}

size_t PollRunLoop::timerCount () const
{
	std::lock_guard<std::mutex> lock (mutex);
	return timers.size ();
}

PollRunLoop::Statistics PollRunLoop::statistics () const
{
	std::lock_guard<std::mutex> lock (mutex);
	return stats;
}

void PollRunLoop::resetStatistics ()
{
	std::lock_guard<std::mutex> lock (mutex);
	stats = {};
}

tresult PLUGIN_API PollRunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
	if (!handler || fd < 0)
		return kInvalidArgument;
	std::lock_guard<std::mutex> lock (mutex);
	for (const FdEntry& e : fds)
		if (e.handler == handler && e.fd == fd)
			return kInvalidArgument;
	handler->addRef ();
	fds.push_back ({nextId++, fd, handler, false});
	return kResultTrue;
}

tresult PLUGIN_API PollRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
	if (!handler)
		return kInvalidArgument;
	std::vector<Linux::IEventHandler*> released;
	{
		std::lock_guard<std::mutex> lock (mutex);
		for (auto it = fds.begin (); it != fds.end ();)
		{
			if (it->handler == handler)
			{
				released.push_back (it->handler);
				it = fds.erase (it);
			}
			else
				++it;
		}
	}
	// Released after the entries are gone and outside the lock: the release may end the handler,
	// which may unregister more.
	for (Linux::IEventHandler* h : released)
		h->release ();
	return released.empty () ? kResultFalse : kResultTrue;
}

tresult PLUGIN_API PollRunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
	if (!handler)
		return kInvalidArgument;
	std::lock_guard<std::mutex> lock (mutex);
	for (const TimerEntry& t : timers)
		if (t.handler == handler)
			return kInvalidArgument;
	// A zero interval would turn the loop into a busy loop.
	const auto interval = std::chrono::milliseconds (std::max<Linux::TimerInterval> (1, milliseconds));
	handler->addRef ();
	timers.push_back ({nextId++, handler, interval, Clock::now () + interval});
	return kResultTrue;
}

tresult PLUGIN_API PollRunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
	if (!handler)
		return kInvalidArgument;
	{
		std::lock_guard<std::mutex> lock (mutex);
		auto it = std::find_if (timers.begin (), timers.end (), [handler] (const TimerEntry& t) { return t.handler == handler; });
		if (it == timers.end ())
			return kResultFalse;
		timers.erase (it);
	}
	handler->release ();
	return kResultTrue;
}

tresult PLUGIN_API PollRunLoop::queryInterface (const TUID _iid, void** obj)
{
	if (FUnknownPrivate::iidEqual (_iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (_iid, FUnknown::iid))
	{
		addRef ();
		*obj = static_cast<Linux::IRunLoop*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

void PollRunLoop::runFor (uint32_t ms)
{
	runUntil ([] { return false; }, ms);
}

bool PollRunLoop::runUntil (const std::function<bool ()>& done, uint32_t timeoutMs)
{
	if (worker.joinable ())
		return done ();
	const Clock::time_point end = Clock::now () + std::chrono::milliseconds (timeoutMs);
	if (done ())
		return true;
	// At least one round, even when done() itself took the whole time (a screenshot under the
	// sanitizers takes longer than a short slice): otherwise nothing would ever be dispatched.
	do
		if (!iterate (end, done))
			return true;
	while (Clock::now () < end);
	return done ();
}

template <class Handler, class Call>
void PollRunLoop::call (Handler* handler, Call&& callback)
{
	if (worker.joinable ())
	{
		std::function<void ()> hook;
		{
			std::lock_guard<std::mutex> lock (mutex);
			hook = beforeCall;
		}
		if (hook)
			hook ();
		callback (handler);
		return;
	}
	handler->addRef ();
	callback (handler);
	handler->release ();
}

bool PollRunLoop::iterate (Clock::time_point end, const std::function<bool ()>& done)
{
	Clock::time_point wake = end;
	std::vector<pollfd> polled;
	std::vector<uint64_t> ids;
	{
		std::lock_guard<std::mutex> lock (mutex);
		for (const TimerEntry& t : timers)
			wake = std::min (wake, t.due);
		for (const FdEntry& e : fds)
		{
			if (e.invalid)
				continue;
			polled.push_back ({e.fd, POLLIN, 0});
			ids.push_back (e.id);
		}
	}
	const auto now = Clock::now ();
	int timeout = 0;
	if (wake > now)
		// Rounded up, so that a timer is never woken for a millisecond too early.
		timeout = static_cast<int> (std::chrono::ceil<std::chrono::milliseconds> (wake - now).count ());
	const int ready = ::poll (polled.data (), polled.size (), timeout);
	{
		std::lock_guard<std::mutex> lock (mutex);
		++stats.wakeups;
	}
	if (ready < 0 && errno != EINTR)
		return true;

	if (ready > 0)
	{
		for (size_t i = 0; i < polled.size (); ++i)
		{
			if (!polled[i].revents)
				continue;
			Linux::IEventHandler* handler = nullptr;
			int fd = -1;
			{
				std::lock_guard<std::mutex> lock (mutex);
				// Not called once unregistered, even by an earlier callback of this round.
				auto entry = std::find_if (fds.begin (), fds.end (), [&] (const FdEntry& e) { return e.id == ids[i]; });
				if (entry == fds.end ())
					continue;
				if (polled[i].revents & POLLNVAL)
				{
					// A descriptor closed behind the loop's back would wake it for ever.
					entry->invalid = true;
					++stats.invalidDescriptors;
					continue;
				}
				handler = entry->handler;
				fd = entry->fd;
				++stats.eventCallbacks;
			}
			call (handler, [fd] (Linux::IEventHandler* h) { h->onFDIsSet (fd); });
			if (done ())
				return false;
		}
	}

	const auto fired = Clock::now ();
	std::vector<uint64_t> dueTimers;
	{
		std::lock_guard<std::mutex> lock (mutex);
		for (const TimerEntry& t : timers)
			if (t.due <= fired)
				dueTimers.push_back (t.id);
	}
	for (uint64_t id : dueTimers)
	{
		Linux::ITimerHandler* handler = nullptr;
		{
			std::lock_guard<std::mutex> lock (mutex);
			auto t = std::find_if (timers.begin (), timers.end (), [id] (const TimerEntry& e) { return e.id == id; });
			if (t == timers.end ())
				continue;
			// A late tick does not bring a burst of catching-up ticks after it.
			t->due += t->interval;
			if (t->due <= fired)
				t->due = fired + t->interval;
			handler = t->handler;
			++stats.timerCallbacks;
		}
		call (handler, [] (Linux::ITimerHandler* h) { h->onTimer (); });
		if (done ())
			return false;
	}
	return true;
}

} // namespace Tamso::Host
