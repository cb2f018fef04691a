#pragma once
// Openbox: a real window manager on a test's X display, so that windowed tests also run on a
// desktop as users have it: top-level windows framed and placed by the manager, the keyboard
// focus moved to the window clicked (before the click reaches it) and WM_TAKE_FOCUS sent to
// clients that ask for it. It runs with the configuration the Debian package installs, whatever
// the user's own, and is stopped when the object goes (also when the process that started it
// dies).

#include <string>
#include <sys/types.h>

namespace Tamso::Host {

class Openbox
{
public:
	/** Starts openbox on display (":N") and waits (up to timeoutMs) until it manages the screen. */
	explicit Openbox (const std::string& display, int timeoutMs = 10000);
	~Openbox ();
	Openbox (const Openbox&) = delete;
	Openbox& operator= (const Openbox&) = delete;

	bool ok () const { return running; }
	/** Why it does not run. */
	const std::string& error () const { return why; }

private:
	void stop ();

	pid_t pid {-1};
	bool running {false};
	std::string why;
	std::string logPath;
};

} // namespace Tamso::Host
