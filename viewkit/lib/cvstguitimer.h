#pragma once
// A timer that calls back on the user-interface thread. Which run loop fires it is the timer's
// driver: the host's run loop for a window, a manual clock for an off-screen frame. A timer
// without a driver never fires.

#include "viewkit/lib/vstguibase.h"

#include <functional>

namespace VSTGUI {

class CVSTGUITimer;

/** Runs timers: start() begins periodic calls of timer->fire() every ms milliseconds. */
class ITimerDriver
{
public:
	virtual ~ITimerDriver () = default;
	virtual bool startTimer (CVSTGUITimer* timer, uint32_t ms) = 0;
	virtual void stopTimer (CVSTGUITimer* timer) = 0;
};

class CVSTGUITimer : public CBaseObject
{
public:
	using CallbackFunc = std::function<void (CVSTGUITimer*)>;

	/** Sends timerObject->notify (this, kMsgTimer) at every tick. */
	CVSTGUITimer (CBaseObject* timerObject, uint32_t fireTime = 100, bool doStart = false);
	CVSTGUITimer (const CallbackFunc& callback, uint32_t fireTime = 100, bool doStart = true);
	~CVSTGUITimer () override;

	bool start ();
	bool stop ();
	bool setFireTime (uint32_t newFireTime);
	uint32_t getFireTime () const { return fireTime; }
	bool isRunning () const { return running; }

	/** The run loop that fires this timer; a running timer moves to the new driver. */
	void setDriver (ITimerDriver* newDriver);
	ITimerDriver* getDriver () const { return driver; }

	/** One tick (called by the driver). */
	void fire ();

	static constexpr IdStringPtr kMsgTimer = "timer fired";

private:
	uint32_t fireTime;
	CBaseObject* timerObject {nullptr};
	CallbackFunc callback;
	ITimerDriver* driver {nullptr};
	bool running {false};
	bool wantsStart {false};
};

} // namespace VSTGUI
