#include "WindowManager.h"

#include "ChildProcess.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Tamso::Host {

namespace {

// The configuration every installation of the package has; a user's ~/.config/openbox is left
// out so that tests see the same manager everywhere.
constexpr const char* kOpenboxConfig = "/etc/xdg/openbox/rc.xml";

bool viewable (xcb_connection_t* c, xcb_window_t w)
{
	xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply (c, xcb_get_window_attributes (c, w), nullptr);
	const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
	std::free (a);
	return shown;
}

/** Whether a window manager owns screen 0 of display (the WM_S0 selection, ICCCM). */
bool managed (xcb_connection_t* c)
{
	xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply (c, xcb_intern_atom (c, 0, 5, "WM_S0"), nullptr);
	if (!atom)
		return false;
	xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply (c, xcb_get_selection_owner (c, atom->atom), nullptr);
	const bool owned = owner && owner->owner != XCB_NONE;
	std::free (owner);
	std::free (atom);
	return owned;
}

} // namespace

WindowManager::WindowManager (Kind kind, const std::string& display, int timeoutMs)
: name (kind == Kind::Openbox ? "openbox" : "xfwm4")
{
	xcb_connection_t* c = xcb_connect (display.c_str (), nullptr);
	if (xcb_connection_has_error (c))
	{
		xcb_disconnect (c);
		why = "no X server on " + display;
		return;
	}
	if (managed (c))
	{
		xcb_disconnect (c);
		why = "another window manager runs on " + display;
		return;
	}
	if (!start (kind, display))
	{
		xcb_disconnect (c);
		return;
	}

	const auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMs);
	while (!managed (c))
	{
		int status = 0;
		if (::waitpid (pid, &status, WNOHANG) == pid)
		{
			pid = -1;
			xcb_disconnect (c);
			why = name + " ended at once: " + readLogTail (logPath);
			return;
		}
		if (std::chrono::steady_clock::now () > deadline || xcb_connection_has_error (c))
		{
			xcb_disconnect (c);
			stop ();
			why = name + " did not take the screen: " + readLogTail (logPath);
			return;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	// It owns the screen before it handles requests: a window mapped while it is still starting
	// up can stay unmapped for ever. It runs once it has mapped a window of ours; the request is
	// made again now and then, should the first one have come too early.
	const xcb_window_t probe = xcb_generate_id (c);
	xcb_create_window (c, XCB_COPY_FROM_PARENT, probe, xcb_setup_roots_iterator (xcb_get_setup (c)).data->root, 0, 0, 10, 10, 0,
	                   XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
	for (int attempt = 0; !viewable (c, probe); ++attempt)
	{
		if (std::chrono::steady_clock::now () > deadline || xcb_connection_has_error (c))
		{
			xcb_disconnect (c);
			stop ();
			why = name + " maps no window: " + readLogTail (logPath);
			return;
		}
		if (attempt % 25 == 0)
			xcb_map_window (c, probe);
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	xcb_destroy_window (c, probe);
	std::free (xcb_get_input_focus_reply (c, xcb_get_input_focus (c), nullptr));
	xcb_disconnect (c);
	running = true;
}

bool WindowManager::start (Kind kind, const std::string& display)
{
	if (kind == Kind::Openbox)
	{
		const std::string binary = findProgram ("openbox");
		if (binary.empty ())
		{
			why = "openbox is not installed (Debian package openbox)";
			return false;
		}
		if (::access (kOpenboxConfig, R_OK) != 0)
		{
			why = std::string ("openbox's configuration ") + kOpenboxConfig + " is missing";
			return false;
		}
		pid = startChild ({binary, "--sm-disable", "--config-file", kOpenboxConfig}, "/tmp/tamso-openbox-", logPath, why,
		                  ChildSettings {-1, display, {}, false});
		return pid > 0;
	}

	const std::string binary = findProgram ("xfwm4");
	const std::string session = findProgram ("dbus-run-session");
	if (binary.empty () || session.empty ())
	{
		why = "xfwm4 needs the Debian packages xfwm4 and dbus";
		return false;
	}
	char folder[] = "/tmp/tamso-xfwm4-home-XXXXXX";
	if (!::mkdtemp (folder))
	{
		why = "cannot make a home folder for xfwm4";
		return false;
	}
	home = folder;
	const std::string runtime = home + "/run";
	std::error_code ignored;
	std::filesystem::create_directories (runtime, ignored);
	std::filesystem::permissions (runtime, std::filesystem::perms::owner_all, ignored);
	// No accessibility bus: GTK would start one on the session bus for nothing.
	const std::vector<std::string> environment = {
	    "HOME=" + home,
	    "XDG_CONFIG_HOME=" + home + "/config",
	    "XDG_CACHE_HOME=" + home + "/cache",
	    "XDG_DATA_HOME=" + home + "/data",
	    "XDG_RUNTIME_DIR=" + runtime,
	    "NO_AT_BRIDGE=1",
	};
	// Its session bus and Xfconf's daemon end with it: the whole group is stopped together.
	pid = startChild ({session, "--", binary, "--compositor=off"}, "/tmp/tamso-xfwm4-", logPath, why,
	                  ChildSettings {-1, display, environment, true});
	return pid > 0;
}

WindowManager::~WindowManager ()
{
	stop ();
	if (!logPath.empty ())
		::unlink (logPath.c_str ());
	if (!home.empty ())
	{
		std::error_code ignored;
		std::filesystem::remove_all (home, ignored);
	}
}

void WindowManager::stop ()
{
	running = false;
	// openbox gives the windows it manages back to the root window as it ends. xfwm4 takes its
	// time to end, and so does its bus: they are killed at once (the server gives the windows
	// back all the same when the manager's connection goes).
	if (home.empty ())
		stopChild (pid, 5000);
	else
		stopChild (pid, 0, true);
}

} // namespace Tamso::Host
