/*
 * Finds, starts and stops the tests' helper programs. startChild forks a child whose input is
 * /dev/null and whose output goes to a fresh log file, readLogTail reads that log's end for a
 * failure message, and stopChild ends the child with SIGTERM, then SIGKILL. Everything the child
 * uses is built before fork, so the child only rearranges descriptors and execs.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Tamso::Host {

std::string findProgram (const std::string& name)
{
	const char* path = std::getenv ("PATH");
	// An unset or empty PATH falls back to a default list; an empty element, as in
	// "/usr/bin::/bin", means the current directory.
	std::stringstream dirs (path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
	std::string dir;
	while (std::getline (dirs, dir, ':'))
	{
		const std::string candidate = (dir.empty () ? "." : dir) + "/" + name;
		if (::access (candidate.c_str (), X_OK) == 0)
			return candidate;
	}
	return {};
}

std::string readLogTail (const std::string& path)
{
	std::ifstream in (path);
	std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	// Only the last 600 characters are kept, with a leading "..." when cut; a missing file gives
	// an empty string.
	if (text.size () > 600)
		text = "..." + text.substr (text.size () - 600);
	return text;
}

pid_t startChild (std::vector<std::string> args, const char* logPrefix, std::string& logPath, std::string& why,
                  const ChildSettings& settings)
{
	const std::string& display = settings.display;
	const int keepFd = settings.keepFd;
	std::string logTemplate = std::string (logPrefix) + "XXXXXX";
	// mkstemp replaces the six X's in place, so logTemplate then holds the created file's path.
	const int logFd = ::mkstemp (logTemplate.data ());
	if (logFd < 0)
	{
		why = std::string ("cannot make a log file: ") + std::strerror (errno);
		return -1;
	}
	logPath = logTemplate;

	// Everything the child needs is made before fork: after it only exec-safe calls.
	std::vector<char*> argv;
	// args is taken by value, so these pointers stay valid until execve.
	for (std::string& a : args)
		argv.push_back (a.data ());
	argv.push_back (nullptr);
	std::vector<std::string> environment = settings.environment;
	if (!display.empty ())
		environment.push_back ("DISPLAY=" + display);
	const size_t own = environment.size ();
	// Matches NAME including its '=', so an own entry "HOME=/tmp" hides the caller's "HOME=/root"
	// but not "HOMEDIR=x"; only the own entries (settings' and DISPLAY) are checked.
	const auto overridden = [&environment, own] (const char* entry) {
		for (size_t i = 0; i < own; ++i)
		{
			const size_t name = environment[i].find ('=');
			if (name != std::string::npos && std::strncmp (entry, environment[i].c_str (), name + 1) == 0)
				return true;
		}
		return false;
	};
	for (char** e = environ; *e; ++e)
		if (!overridden (*e))
			environment.emplace_back (*e);
	std::vector<char*> envp;
	for (std::string& e : environment)
		envp.push_back (e.data ());
	envp.push_back (nullptr);
	const int devNull = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
	const pid_t parent = ::getpid ();

	const pid_t pid = ::fork ();
	if (pid == 0)
	{
		if (settings.ownGroup)
			::setpgid (0, 0);
		else
		{
			::prctl (PR_SET_PDEATHSIG, SIGTERM);
			// If the parent died before prctl took effect, the child has another parent and would
			// never get SIGTERM, so it quits.
			if (::getppid () != parent)
				::_exit (1);
		}
		if (keepFd >= 0)
			::fcntl (keepFd, F_SETFD, 0);
		if (devNull >= 0)
			::dup2 (devNull, 0);
		::dup2 (logFd, 1);
		::dup2 (logFd, 2);
		::execve (argv[0], argv.data (), envp.data ());
		::_exit (127);
	}
	::close (logFd);
	if (devNull >= 0)
		::close (devNull);
	if (pid < 0)
		why = std::string ("fork: ") + std::strerror (errno);
	return pid;
}

void stopChild (pid_t& pid, int graceMs, bool group)
{
	if (pid <= 0)
		return;
	// A negative pid signals the whole process group.
	const pid_t target = group ? -pid : pid;
	::kill (target, SIGTERM);
	int status = 0;
	bool reaped = false;
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (graceMs);
	while (std::chrono::steady_clock::now () < end)
	{
		if (!reaped)
		{
			const pid_t r = ::waitpid (pid, &status, WNOHANG);
			// A waitpid error other than EINTR also ends the waiting.
			reaped = r == pid || (r < 0 && errno != EINTR);
		}
		// The group's other members are not this process's children: they are gone once the
		// group can no longer be signalled.
		if (reaped && (!group || (::kill (target, 0) != 0 && errno == ESRCH)))
		{
			pid = -1;
			return;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
	::kill (target, SIGKILL);
	if (!reaped)
		::waitpid (pid, &status, 0);
	// After SIGKILL, waits up to 200 × 10 ms, 2 seconds, for the group to vanish.
	for (int wait = 0; group && wait < 200 && !(::kill (target, 0) != 0 && errno == ESRCH); ++wait)
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	pid = -1;
}

} // namespace Tamso::Host
