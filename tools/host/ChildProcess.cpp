#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Tamso::Host {

std::string findProgram (const std::string& name)
{
	const char* path = std::getenv ("PATH");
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
	if (text.size () > 600)
		text = "..." + text.substr (text.size () - 600);
	return text;
}

void stopChild (pid_t& pid, int graceMs)
{
	if (pid <= 0)
		return;
	::kill (pid, SIGTERM);
	int status = 0;
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (graceMs);
	while (std::chrono::steady_clock::now () < end)
	{
		const pid_t r = ::waitpid (pid, &status, WNOHANG);
		if (r == pid || (r < 0 && errno != EINTR))
		{
			pid = -1;
			return;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
	::kill (pid, SIGKILL);
	::waitpid (pid, &status, 0);
	pid = -1;
}

} // namespace Tamso::Host
