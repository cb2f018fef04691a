#pragma once
// What the test's helper programs (an X server, a window manager) share: found on PATH, started
// with their output kept in a log file whose end explains a failure, and stopped politely, then
// for good.

#include <string>
#include <sys/types.h>
#include <vector>

namespace Tamso::Host {

/** The path of an executable program on PATH ("" when there is none). */
std::string findProgram (const std::string& name);

/** The last few hundred characters of a log file. */
std::string readLogTail (const std::string& path);

/** How a child is started. */
struct ChildSettings
{
	/** A descriptor left open in the child (-1: none). */
	int keepFd = -1;
	/** DISPLAY in the child's environment, unless empty. */
	std::string display;
	/** More NAME=value entries of its environment, over the caller's. */
	std::vector<std::string> environment;
	/** A process group of its own, so that stopChild ends what it starts too. Such a child does
	    not end with the process that started it (a program whose children outlive it when it is
	    killed must end by other means, such as its X server going). */
	bool ownGroup = false;
};

/** Starts args (args[0]: the program's path) as a child that ends with the process that started
    it (unless settings.ownGroup): standard input from /dev/null, its output into a new log file
    named after logPrefix (its path goes to logPath). The child's pid, or -1 with the reason in
    why. */
pid_t startChild (std::vector<std::string> args, const char* logPrefix, std::string& logPath, std::string& why,
                  const ChildSettings& settings = {});

/** Ends the child pid (SIGTERM, SIGKILL if it is still there after graceMs; to its whole process
    group when it has one of its own) and waits for it; pid becomes -1. Nothing happens for a pid
    that is not above 0. */
void stopChild (pid_t& pid, int graceMs, bool group = false);

} // namespace Tamso::Host
