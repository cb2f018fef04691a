/*
 * Starts a private Xvfb and waits until it can be used, in two phases that share one deadline.
 * First it reads the display number Xvfb writes to a pipe through -displayfd, then it retries an
 * XCB connection until one succeeds. Any failure stops the child and leaves the reason in why.
 * displayName is set only at the very end, so ok() is true only after both phases have passed.
 */
#include "XvfbServer.h"

#include "ChildProcess.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace Tamso::Host {

namespace {

bool canConnect (const std::string& display)
{
	// xcb_connect returns a connection object even when it fails, so the object is checked for an
	// error and is disconnected in every case.
	xcb_connection_t* c = xcb_connect (display.c_str (), nullptr);
	const bool ok = !xcb_connection_has_error (c);
	xcb_disconnect (c);
	return ok;
}

} // namespace

XvfbServer::XvfbServer (int width, int height, int timeoutMs)
{
	const std::string binary = findProgram ("Xvfb");
	if (binary.empty ())
	{
		why = "Xvfb is not installed (Debian package xvfb)";
		return;
	}
	found = true;
	int pipeFds[2];
	if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
	{
		why = std::string ("pipe: ") + std::strerror (errno);
		return;
	}
	// e.g. width 1280 and height 1024 give "1280x1024x24".
	const std::string screen = std::to_string (width) + "x" + std::to_string (height) + "x24";
	// The write end reaches the child by number in -displayfd and through ChildSettings. Closing
	// the parent's copy right after this lets read return 0 if Xvfb exits without writing.
	pid = startChild ({binary, "-displayfd", std::to_string (pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
	                  "/tmp/tamso-xvfb-", logPath, why, ChildSettings {pipeFds[1], {}, {}, false});
	::close (pipeFds[1]);
	if (pid < 0)
	{
		::close (pipeFds[0]);
		return;
	}

	// Xvfb writes its display number once it listens.
	std::string number;
	const auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMs);
	while (number.find ('\n') == std::string::npos)
	{
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now ()).count ();
		if (left <= 0)
			break;
		pollfd p {pipeFds[0], POLLIN, 0};
		// Each poll waits only for the time left, so timeoutMs bounds the whole wait. EINTR
		// retries, while a timeout or any other error ends the loop.
		const int r = ::poll (&p, 1, static_cast<int> (left));
		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0)
			break;
		char buffer[32];
		const ssize_t n = ::read (pipeFds[0], buffer, sizeof (buffer));
		if (n <= 0)
			break; // the server ended before it listened
		number.append (buffer, static_cast<size_t> (n));
	}
	::close (pipeFds[0]);
	if (number.find ('\n') == std::string::npos)
	{
		stop ();
		why = "Xvfb did not start: " + readLogTail (logPath);
		return;
	}
	// The text up to the first newline is the number, e.g. "99\n" gives ":99".
	const std::string display = ":" + number.substr (0, number.find ('\n'));
	// Connection attempts use the same deadline as the pipe phase and are repeated every 20 ms.
	while (!canConnect (display))
	{
		if (std::chrono::steady_clock::now () > deadline)
		{
			stop ();
			why = "Xvfb on " + display + " accepts no connection: " + readLogTail (logPath);
			return;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	displayName = display;
}

XvfbServer::~XvfbServer ()
{
	stop ();
	if (!logPath.empty ())
		::unlink (logPath.c_str ());
}

void XvfbServer::stop ()
{
	displayName.clear ();
	stopChild (pid, 2000);
}

// A function-local static: it is built with the default size and timeout on the first call and
// destroyed at program exit.
XvfbServer& XvfbServer::shared ()
{
	static XvfbServer server;
	return server;
}

} // namespace Tamso::Host
