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

/** Starts args (args[0]: the program's path) as a child that ends with the process that started
    it: standard input from /dev/null, its output into a new log file named after logPrefix (its
    path goes to logPath), the descriptor keepFd (-1: none) left open in it, and DISPLAY set to
    display unless that is empty. The child's pid, or -1 with the reason in why. */
pid_t startChild (std::vector<std::string> args, const char* logPrefix, std::string& logPath, std::string& why, int keepFd = -1,
                  const std::string& display = {});

/** Ends the child pid (SIGTERM, SIGKILL if it is still there after graceMs) and waits for it;
    pid becomes -1. Nothing happens for a pid that is not above 0. */
void stopChild (pid_t& pid, int graceMs);

} // namespace Tamso::Host
