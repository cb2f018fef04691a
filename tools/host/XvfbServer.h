#pragma once
// XvfbServer: a virtual X server of the test's own, so that windowed tests need no display from
// the environment. Xvfb picks a free display number itself and reports it (-displayfd), which
// stays race-free when several test programs start servers at once. The server is stopped when
// the object goes, and also when the process that started it dies.

#include <string>
#include <sys/types.h>

namespace Tamso::Host {

class XvfbServer
{
public:
	/** Starts Xvfb with one screen of width × height at 24 bits, no TCP, and waits (up to
	    timeoutMs) until a client can connect. */
	explicit XvfbServer (int width = 1280, int height = 1024, int timeoutMs = 10000);
	~XvfbServer ();
	XvfbServer (const XvfbServer&) = delete;
	XvfbServer& operator= (const XvfbServer&) = delete;

	bool ok () const { return !displayName.empty (); }
	/** Whether there was an Xvfb to start (on PATH): when there was and ok() is false, it failed. */
	bool installed () const { return found; }
	/** ":N" of the running server ("" when it did not start). */
	const std::string& display () const { return displayName; }
	/** Why the server did not start. */
	const std::string& error () const { return why; }

	/** One server for the whole test program, started on first use, stopped at exit. */
	static XvfbServer& shared ();

private:
	void stop ();

	pid_t pid {-1};
	bool found {false};
	std::string displayName;
	std::string why;
	std::string logPath;
};

} // namespace Tamso::Host
