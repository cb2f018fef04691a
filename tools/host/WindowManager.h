#pragma once
// WindowManager: a real window manager on a test's X display, so that windowed tests also run on
// desktops as users have them: top-level windows framed and placed by the manager, the keyboard
// focus moved to the window clicked (before the click reaches it) and WM_TAKE_FOCUS sent to
// clients that ask for it.
// - openbox runs with the configuration the Debian package installs, whatever the user's own.
// - xfwm4 (Xfce's) reads its settings through Xfconf, which needs a session bus: it runs under a
//   dbus-run-session of its own, with a temporary home and XDG folders so that it reads and
//   writes none of the user's settings, and without the compositor.
// Either is stopped when the object goes; if the process that started it dies, openbox ends with
// it, and xfwm4 (with its bus) when the X server goes.

#include <string>
#include <sys/types.h>

namespace Tamso::Host {

class WindowManager
{
public:
	enum class Kind
	{
		Openbox,
		Xfwm4,
	};

	/** Starts the manager on display (":N") and waits (up to timeoutMs) until it manages the
	    screen and maps windows. */
	WindowManager (Kind kind, const std::string& display, int timeoutMs = 10000);
	~WindowManager ();
	WindowManager (const WindowManager&) = delete;
	WindowManager& operator= (const WindowManager&) = delete;

	bool ok () const { return running; }
	/** Why it does not run. */
	const std::string& error () const { return why; }

private:
	bool start (Kind kind, const std::string& display);
	void stop ();

	pid_t pid {-1};
	bool running {false};
	std::string name;
	std::string why;
	std::string logPath;
	// xfwm4's home and XDG folders ("" for openbox).
	std::string home;
};

} // namespace Tamso::Host
