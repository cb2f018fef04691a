// The host's run loop: handlers that change the registrations from their callbacks, timers
// that do not catch up in bursts or spin, descriptors closed behind its back.

#include "PollRunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Steinberg;
using Tamso::Host::PollRunLoop;

namespace {

template <class Interface>
struct Counted : Interface
{
	std::atomic<uint32> refs {1};
	tresult PLUGIN_API queryInterface (const TUID, void** obj) SMTG_OVERRIDE
	{
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return ++refs; }
	uint32 PLUGIN_API release () SMTG_OVERRIDE { return --refs; }
};

struct Handler : Counted<Linux::IEventHandler>
{
	int calls = 0;
	std::function<void ()> action;
	void PLUGIN_API onFDIsSet (Linux::FileDescriptor) SMTG_OVERRIDE
	{
		++calls;
		if (action)
			action ();
	}
};

struct Timer : Counted<Linux::ITimerHandler>
{
	int calls = 0;
	std::function<void ()> action;
	void PLUGIN_API onTimer () SMTG_OVERRIDE
	{
		++calls;
		if (action)
			action ();
	}
};

struct Pipe
{
	int fds[2] {-1, -1};
	Pipe () { EXPECT_EQ (::pipe (fds), 0); }
	~Pipe ()
	{
		for (int fd : fds)
			if (fd >= 0)
				::close (fd);
	}
	void write () { EXPECT_EQ (::write (fds[1], "x", 1), 1); }
};

} // namespace

TEST (PollRunLoop, HandlersMayUnregisterThemselvesAndOthersFromTheirCallbacks)
{
	// Declared before the loop, which releases what is still registered when it goes.
	Handler first, second;
	PollRunLoop loop;
	Pipe a, b;
	ASSERT_EQ (loop.registerEventHandler (&first, a.fds[0]), kResultTrue);
	ASSERT_EQ (loop.registerEventHandler (&second, b.fds[0]), kResultTrue);
	EXPECT_EQ (first.refs, 2u);
	// Whichever runs first takes both off: the other is not called in the same round.
	first.action = [&] {
		loop.unregisterEventHandler (&first);
		loop.unregisterEventHandler (&second);
	};
	second.action = first.action;
	a.write ();
	b.write ();
	// Whole runs (each ends only between rounds) until the round with both readable has been.
	const auto end = PollRunLoop::Clock::now () + std::chrono::seconds (10);
	while (first.calls + second.calls == 0 && PollRunLoop::Clock::now () < end)
		loop.runFor (10);
	EXPECT_EQ (first.calls + second.calls, 1);
	EXPECT_EQ (loop.eventHandlerCount (), 0u);
	EXPECT_EQ (first.refs, 1u);
	EXPECT_EQ (second.refs, 1u);

	// Bad registrations.
	EXPECT_EQ (loop.registerEventHandler (nullptr, a.fds[0]), kInvalidArgument);
	EXPECT_EQ (loop.registerEventHandler (&first, -1), kInvalidArgument);
	ASSERT_EQ (loop.registerEventHandler (&first, a.fds[0]), kResultTrue);
	EXPECT_EQ (loop.registerEventHandler (&first, a.fds[0]), kInvalidArgument);
	EXPECT_EQ (loop.unregisterEventHandler (&second), kResultFalse);
	EXPECT_EQ (loop.unregisterTimer (nullptr), kInvalidArgument);
}

TEST (PollRunLoop, TimersTickAtTheirIntervalAndStopFromTheirCallbacks)
{
	using Clock = PollRunLoop::Clock;
	using std::chrono::milliseconds;
	Timer slow, zero, once;
	PollRunLoop loop;
	// When the slow timer's ticks came. Its second keeps the loop busy for five intervals, as a
	// host's user-interface thread busy elsewhere would.
	std::vector<Clock::time_point> ticks;
	slow.action = [&] {
		ticks.push_back (Clock::now ());
		if (ticks.size () == 2)
			std::this_thread::sleep_for (milliseconds (250));
	};
	const Clock::time_point start = Clock::now ();
	ASSERT_EQ (loop.registerTimer (&slow, 50), kResultTrue);
	ASSERT_EQ (loop.registerTimer (&zero, 0), kResultTrue);
	ASSERT_EQ (loop.registerTimer (&once, 10), kResultTrue);
	EXPECT_EQ (loop.registerTimer (&once, 10), kInvalidArgument);
	once.action = [&] { loop.unregisterTimer (&once); };
	ASSERT_TRUE (loop.runUntil ([&] { return slow.calls >= 6 && zero.calls >= 10; }, 10000));
	const auto elapsed = std::chrono::duration_cast<milliseconds> (Clock::now () - start);

	// Never early, however late the loop runs: the n-th tick not before n intervals.
	for (size_t n = 1; n <= ticks.size (); ++n)
		EXPECT_GE (ticks[n - 1] - start, n * milliseconds (50)) << "tick " << n;
	// A late tick brings no burst of ticks catching up: whatever the delays, four ticks in a row
	// span more than one interval.
	for (size_t n = 3; n < ticks.size (); ++n)
		EXPECT_GT (ticks[n] - ticks[n - 3], milliseconds (50)) << "ticks " << n - 2 << " to " << n + 1;
	EXPECT_EQ (once.calls, 1);
	// A zero interval ticks at most once a millisecond instead of spinning, and the loop wakes
	// for nothing but ticks.
	EXPECT_LE (zero.calls, elapsed.count ());
	EXPECT_LE (loop.statistics ().wakeups, loop.statistics ().timerCallbacks + 2);
	EXPECT_EQ (loop.timerCount (), 2u);
	EXPECT_EQ (slow.refs, 2u);
}

TEST (PollRunLoop, ADescriptorClosedBehindItsBackDoesNotSpin)
{
	Handler h;
	PollRunLoop loop;
	int fds[2];
	ASSERT_EQ (::pipe (fds), 0);
	ASSERT_EQ (loop.registerEventHandler (&h, fds[0]), kResultTrue);
	::close (fds[0]);
	::close (fds[1]);
	loop.runFor (200);
	EXPECT_EQ (h.calls, 0);
	EXPECT_EQ (loop.statistics ().invalidDescriptors, 1u);
	EXPECT_LE (loop.statistics ().wakeups, 3u);
	EXPECT_EQ (loop.unregisterEventHandler (&h), kResultTrue);
}

TEST (PollRunLoop, RunUntilStopsWhenTheConditionHolds)
{
	Timer t;
	PollRunLoop loop;
	ASSERT_EQ (loop.registerTimer (&t, 5), kResultTrue);
	EXPECT_TRUE (loop.runUntil ([&] { return t.calls >= 3; }, 10000));
	EXPECT_EQ (t.calls, 3);
	EXPECT_FALSE (loop.runUntil ([] { return false; }, 20));
	loop.unregisterTimer (&t);
}

// A condition slower than the slice it is given (a screenshot under the sanitizers) still lets
// the loop dispatch what is ready: a waiter that looks in short slices would otherwise wait for
// ever for something only a callback can bring.
TEST (PollRunLoop, RunUntilDispatchesEvenWhenTheConditionTakesTheWholeTime)
{
	Pipe p;
	Handler h;
	h.action = [&] {
		char c;
		EXPECT_EQ (::read (p.fds[0], &c, 1), 1);
	};
	PollRunLoop loop;
	ASSERT_EQ (loop.registerEventHandler (&h, p.fds[0]), kResultTrue);
	p.write ();
	const auto slow = [&] {
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
		return h.calls > 0;
	};
	for (int slice = 0; slice < 3 && !loop.runUntil (slow, 5); ++slice)
	{
	}
	EXPECT_EQ (h.calls, 1);
	loop.unregisterEventHandler (&h);
}

TEST (PollRunLoop, GivesBackTheReferencesOfHandlersLeftRegistered)
{
	Handler h;
	Timer t;
	Pipe p;
	{
		PollRunLoop loop;
		loop.registerEventHandler (&h, p.fds[0]);
		loop.registerTimer (&t, 100);
		EXPECT_EQ (h.refs, 2u);
	}
	EXPECT_EQ (h.refs, 1u);
	EXPECT_EQ (t.refs, 1u);
}
