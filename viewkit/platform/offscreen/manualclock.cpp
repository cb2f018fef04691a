#include "viewkit/platform/offscreen/manualclock.h"

#include <algorithm>

namespace VSTGUI {

ManualClock::~ManualClock ()
{
	// Timers still running here belong to a frame that is going away with this clock.
	auto left = entries;
	entries.clear ();
	for (const Entry& e : left)
		e.timer->setDriver (nullptr);
}

bool ManualClock::startTimer (CVSTGUITimer* timer, uint32_t ms)
{
	stopTimer (timer);
	entries.push_back ({timer, std::max<uint32_t> (1, ms), time + std::max<uint32_t> (1, ms)});
	return true;
}

void ManualClock::stopTimer (CVSTGUITimer* timer)
{
	entries.erase (std::remove_if (entries.begin (), entries.end (), [timer] (const Entry& e) { return e.timer == timer; }),
	               entries.end ());
}

void ManualClock::advance (uint32_t ms)
{
	const uint64_t target = time + ms;
	for (;;)
	{
		auto next = std::min_element (entries.begin (), entries.end (),
		                              [] (const Entry& a, const Entry& b) { return a.due < b.due; });
		if (next == entries.end () || next->due > target)
			break;
		time = next->due;
		next->due += next->interval;
		CVSTGUITimer* timer = next->timer;
		// The timer's callback may stop it, start others or end the frame.
		timer->fire ();
	}
	time = target;
}

} // namespace VSTGUI
