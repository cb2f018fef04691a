#include "XvfbServer.h"

#include "ChildProcess.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Tamso::Host {

namespace {

bool canConnect (const std::string& display)
{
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
	char logTemplate[] = "/tmp/tamso-xvfb-XXXXXX";
	const int logFd = ::mkstemp (logTemplate);
	if (logFd < 0)
	{
		why = std::string ("cannot make a log file: ") + std::strerror (errno);
		return;
	}
	logPath = logTemplate;
	int pipeFds[2];
	if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
	{
		::close (logFd);
		why = std::string ("pipe: ") + std::strerror (errno);
		return;
	}

	// Everything the child needs is made before fork: after it only exec-safe calls.
	const std::string displayFd = std::to_string (pipeFds[1]);
	const std::string screen = std::to_string (width) + "x" + std::to_string (height) + "x24";
	std::vector<std::string> args = {binary, "-displayfd", displayFd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
	std::vector<char*> argv;
	for (std::string& a : args)
		argv.push_back (a.data ());
	argv.push_back (nullptr);
	const int devNull = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
	const pid_t parent = ::getpid ();

	pid = ::fork ();
	if (pid == 0)
	{
		::prctl (PR_SET_PDEATHSIG, SIGTERM);
		if (::getppid () != parent)
			::_exit (1);
		::fcntl (pipeFds[1], F_SETFD, 0);
		if (devNull >= 0)
			::dup2 (devNull, 0);
		::dup2 (logFd, 1);
		::dup2 (logFd, 2);
		::execv (binary.c_str (), argv.data ());
		::_exit (127);
	}
	::close (pipeFds[1]);
	::close (logFd);
	if (devNull >= 0)
		::close (devNull);
	if (pid < 0)
	{
		::close (pipeFds[0]);
		why = std::string ("fork: ") + std::strerror (errno);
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
	const std::string display = ":" + number.substr (0, number.find ('\n'));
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

XvfbServer& XvfbServer::shared ()
{
	static XvfbServer server;
	return server;
}

} // namespace Tamso::Host
