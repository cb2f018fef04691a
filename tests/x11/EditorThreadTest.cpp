// Tamso's editor in a host that runs the run loop's handlers and timers on a thread of their own,
// as Carla does on its engine thread, while the host's main thread attaches and removes the view
// and changes parameters. The rows of the editor's scenario table run in this host too (as its
// Carla embedding); these are what only a second thread brings: the view removed while that
// thread is busy with it, and the main thread's calls made while it draws.

#include "EditorWindowSupport.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Steinberg;
using namespace Tamso::Host;
using namespace Tamso::Test;

namespace {

constexpr Vst::ParamID kMix = 19;
constexpr Vst::ParamID kZoom = 45;

class EditorOnItsOwnThread : public EditorWindowFixture
{
public:
	X11Host::Embedding embedding () const override { return X11Host::Embedding::Carla; }
	Desktop desktop () const override { return Desktop::PointerRoot; }

	void SetUp () override
	{
		EditorWindowFixture::SetUp ();
		if (IsSkipped () || HasFatalFailure ())
			return;
		ASSERT_TRUE (host->runLoop ().runsOnItsOwnThread ());
	}

	void TearDown () override
	{
		stopMoving ();
		if (host)
			host->runLoop ().setBeforeCall (nullptr);
		EditorWindowFixture::TearDown ();
	}

	/** Moves the pointer to and fro over the panel from a thread of the test's own, so that the
	    loop's thread always has the editor's events to handle. */
	void startMoving ()
	{
		moving = true;
		mover = std::thread ([this] {
			for (int step = 0; moving; ++step)
			{
				host->movePointer (20 + (step * 7) % 480, 20 + (step * 3) % 270);
				std::this_thread::sleep_for (std::chrono::milliseconds (1));
			}
		});
	}

	void stopMoving ()
	{
		moving = false;
		if (mover.joinable ())
			mover.join ();
	}

	std::atomic<bool> moving {false};
	std::thread mover;
};

// The loop's thread has picked one of the editor's handlers and is about to call it when the main
// thread removes the view and lets it go; the call comes afterwards, as it does in Carla, which
// holds no reference to the handlers it calls. Nothing of the removed view may be touched then
// (the sanitizer build sees any use after free), and the editor opens again as new.
TEST_F (EditorOnItsOwnThread, AHandlerCalledAfterTheViewWasRemovedTouchesNothing)
{
	for (int round = 0; round < 4; ++round)
	{
		SCOPED_TRACE ("round " + std::to_string (round));
		ASSERT_TRUE (openEditor ());
		ASSERT_FALSE (drawnPanel (520, 310).empty ());

		std::mutex mutex;
		std::condition_variable changed;
		bool picked = false, go = false;
		host->runLoop ().setBeforeCall ([&] {
			std::unique_lock<std::mutex> lock (mutex);
			if (picked)
				return;
			picked = true;
			changed.notify_all ();
			changed.wait (lock, [&] { return go; });
		});
		// An X event in even rounds (the idle timer's tick would do as well in odd ones).
		if (round % 2 == 0)
			host->movePointer (100 + round, 100);
		{
			std::unique_lock<std::mutex> lock (mutex);
			ASSERT_TRUE (changed.wait_for (lock, std::chrono::seconds (10), [&] { return picked; })) << "no handler was called";
		}
		host->closeView ();
		EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
		EXPECT_EQ (host->runLoop ().timerCount (), 0u);
		{
			std::lock_guard<std::mutex> lock (mutex);
			go = true;
		}
		changed.notify_all ();
		// The loop has called the handler and gone on.
		const uint64_t calls = host->runLoop ().statistics ().wakeups;
		EXPECT_TRUE (waitFor ([&] { return host->runLoop ().statistics ().wakeups > calls + 2; }));
		host->runLoop ().setBeforeCall (nullptr);
		EXPECT_TRUE (waitFor ([&] { return host->children ().empty (); }));
	}
}

// The view removed and opened again, over and over, while the loop's thread is busy with the
// editor's events: removal waits for a handler that runs, and no handler runs after it.
TEST_F (EditorOnItsOwnThread, RemovedWhileTheLoopsThreadIsBusyWithIt)
{
	startMoving ();
	for (int round = 0; round < 8; ++round)
	{
		SCOPED_TRACE ("round " + std::to_string (round));
		ASSERT_TRUE (openEditor ());
		const uint64_t before = host->runLoop ().statistics ().eventCallbacks;
		ASSERT_TRUE (waitFor ([&] { return host->runLoop ().statistics ().eventCallbacks > before + 3; }));
		host->closeView ();
		EXPECT_EQ (host->runLoop ().eventHandlerCount (), 0u);
		EXPECT_EQ (host->runLoop ().timerCount (), 0u);
	}
	stopMoving ();
	ASSERT_TRUE (openEditor ());
	ASSERT_FALSE (drawnPanel (520, 310).empty ());
}

// The host's main thread sets parameters, reads and loads the state, asks the view's size and
// confirms it, while the loop's thread draws the editor and handles its input. Afterwards the
// panel shows what the host set last.
TEST_F (EditorOnItsOwnThread, TheMainThreadsCallsWhileTheLoopsThreadDraws)
{
	ASSERT_TRUE (openEditor ());
	ASSERT_FALSE (drawnPanel (520, 310).empty ());
	startMoving ();
	IPlugView* view = host->openedView ();
	ASSERT_NE (view, nullptr);
	std::vector<char> state;
	ASSERT_EQ (plugin->getState (state), kResultOk);
	for (int i = 0; i <= 200; ++i)
	{
		plugin->controller ()->setParamNormalized (kMix, (i % 101) / 100.0);
		if (i % 20 == 0)
		{
			ViewRect size;
			EXPECT_EQ (view->getSize (&size), kResultOk);
			EXPECT_EQ (view->onSize (&size), kResultTrue);
			EXPECT_EQ (plugin->getState (state), kResultOk);
			EXPECT_EQ (plugin->setComponentState (state), kResultOk);
		}
		std::this_thread::yield ();
	}
	stopMoving ();
	plugin->controller ()->setParamNormalized (kMix, 0.42);
	EXPECT_TRUE (waitFor ([&] { return probeView ("CTextEdit", static_cast<int32> (kMix)).text == std::string ("42.00"); }));
	EXPECT_EQ (plugin->controller ()->getParamNormalized (kZoom), 0.0);
	const Screenshot panel = drawnPanel (520, 310);
	ASSERT_FALSE (panel.empty ());
}

} // namespace
