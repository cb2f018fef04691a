#include "Openbox.h"

#include "ChildProcess.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Tamso::Host {

namespace {

// The configuration every installation of the package has; a user's ~/.config/openbox is left
// out so that tests see the same manager everywhere.
constexpr const char* kConfigFile = "/etc/xdg/openbox/rc.xml";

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

Openbox::Openbox (const std::string& display, int timeoutMs)
{
	const std::string binary = findProgram ("openbox");
	if (binary.empty ())
	{
		why = "openbox is not installed (Debian package openbox)";
		return;
	}
	if (::access (kConfigFile, R_OK) != 0)
	{
		why = std::string ("openbox's configuration ") + kConfigFile + " is missing";
		return;
	}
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
	pid = startChild ({binary, "--sm-disable", "--config-file", kConfigFile}, "/tmp/tamso-openbox-", logPath, why, -1, display);
	if (pid < 0)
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
			why = "openbox ended at once: " + readLogTail (logPath);
			return;
		}
		if (std::chrono::steady_clock::now () > deadline || xcb_connection_has_error (c))
		{
			xcb_disconnect (c);
			stop ();
			why = "openbox did not take the screen: " + readLogTail (logPath);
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
			why = "openbox maps no window: " + readLogTail (logPath);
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

Openbox::~Openbox ()
{
	stop ();
	if (!logPath.empty ())
		::unlink (logPath.c_str ());
}

void Openbox::stop ()
{
	running = false;
	// It gives the windows it manages back to the root window as it ends.
	stopChild (pid, 5000);
}

} // namespace Tamso::Host
