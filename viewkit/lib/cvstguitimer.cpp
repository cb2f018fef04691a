/*
 * A timer records whether it was asked to run apart from whether a driver runs it. A start without
 * a driver takes effect once setDriver supplies one, and a driver change moves a running timer.
 * Ticks go to the callback when there is one, else to the notified object.
 */
#include "viewkit/lib/cvstguitimer.h"

namespace VSTGUI {

CVSTGUITimer::CVSTGUITimer (CBaseObject* timerObject, uint32_t fireTime, bool doStart)
: fireTime (fireTime), timerObject (timerObject)
{
	if (doStart)
		start ();
}

CVSTGUITimer::CVSTGUITimer (const CallbackFunc& callback, uint32_t fireTime, bool doStart)
: fireTime (fireTime), callback (callback)
{
	if (doStart)
		start ();
}

CVSTGUITimer::~CVSTGUITimer ()
{
	stop ();
}

bool CVSTGUITimer::start ()
{
	wantsStart = true;
	if (running)
		return true;
	if (!driver)
		return false;
	running = driver->startTimer (this, fireTime);
	return running;
}

bool CVSTGUITimer::stop ()
{
	wantsStart = false;
	if (!running)
		return false;
	running = false;
	if (driver)
		driver->stopTimer (this);
	return true;
}

bool CVSTGUITimer::setFireTime (uint32_t newFireTime)
{
	if (newFireTime == fireTime)
		return true;
	fireTime = newFireTime;
	if (running)
	{
		stop ();
		return start ();
	}
	return true;
}

void CVSTGUITimer::setDriver (ITimerDriver* newDriver)
{
	if (newDriver == driver)
		return;
	// The old driver is stopped directly rather than through stop (), which would clear wantsStart
	// and lose the restart.
	const bool restart = wantsStart;
	if (running)
	{
		driver->stopTimer (this);
		running = false;
	}
	driver = newDriver;
	if (restart)
		start ();
}

void CVSTGUITimer::fire ()
{
	// A tick after stop is ignored.
	if (!running)
		return;
	// The callback may stop or release the timer.
	CBaseObjectGuard guard (this);
	if (callback)
		callback (this);
	else if (timerObject)
		timerObject->notify (this, kMsgTimer);
}

} // namespace VSTGUI
