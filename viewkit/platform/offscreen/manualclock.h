#pragma once
// A clock that moves only when told to: the timers of an off-screen frame fire as advance()
// passes their due times, in order, so tests see timers exactly as a run loop would fire them.

#include "viewkit/lib/cvstguitimer.h"

#include <cstdint>
#include <vector>

namespace VSTGUI {

class ManualClock : public ITimerDriver
{
public:
	~ManualClock () override;

	bool startTimer (CVSTGUITimer* timer, uint32_t ms) override;
	void stopTimer (CVSTGUITimer* timer) override;

	/** Moves the clock on by ms milliseconds, firing every timer that falls due on the way. */
	void advance (uint32_t ms);
	uint64_t now () const { return time; }
	int32_t runningTimers () const { return static_cast<int32_t> (entries.size ()); }

private:
	struct Entry
	{
		CVSTGUITimer* timer;
		uint32_t interval;
		uint64_t due;
	};
	std::vector<Entry> entries;
	uint64_t time {0};
};

} // namespace VSTGUI
