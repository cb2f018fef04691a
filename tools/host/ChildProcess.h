#pragma once
// What the test's helper programs (an X server, a window manager) share: found on PATH, their
// output kept in a log file whose end explains a failure, and stopped politely, then for good.

#include <string>
#include <sys/types.h>

namespace Tamso::Host {

/** The path of an executable program on PATH ("" when there is none). */
std::string findProgram (const std::string& name);

/** The last few hundred characters of a log file. */
std::string readLogTail (const std::string& path);

/** Ends the child pid (SIGTERM, SIGKILL if it is still there after graceMs) and waits for it;
    pid becomes -1. Nothing happens for a pid that is not above 0. */
void stopChild (pid_t& pid, int graceMs);

} // namespace Tamso::Host
