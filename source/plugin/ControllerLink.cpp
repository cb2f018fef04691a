/*
 * Keeps a process-wide registry of controller links under one mutex. create registers a new link
 * holding one reference, and acquire looks up a live link by address and adds a reference. release
 * unregisters and deletes the link when the last reference goes. detach clears the controller and
 * waits for running use() calls to finish, and attach restores the controller.
 */
#include "plugin/ControllerLink.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace Steinberg {
namespace Vst {

namespace {

struct Registry
{
	std::mutex mutex;
	std::vector<ControllerLink*> links; // links whose controller is alive
};

Registry& registry ()
{
	// A function-local static is constructed on first call, and C++ makes that construction
	// thread-safe.
	static Registry instance;
	return instance;
}

} // namespace

ControllerLink::ControllerLink (Controller* controller)
: target (controller), owner (controller), address (static_cast<int64_t> (reinterpret_cast<intptr_t> (controller)))
{
}

ControllerLink* ControllerLink::create (Controller* controller)
{
	auto* link = new ControllerLink (controller);
	Registry& r = registry ();
	std::lock_guard<std::mutex> lock (r.mutex);
	r.links.push_back (link);
	return link;
}

ControllerLink* ControllerLink::acquire (int64_t address)
{
	if (address == 0)
		return nullptr;
	Registry& r = registry ();
	std::lock_guard<std::mutex> lock (r.mutex);
	for (ControllerLink* link : r.links)
	{
		// A detached link is skipped even though its controller object may still exist, so an
		// address sent before a terminate finds nothing afterwards.
		if (link->address == address && link->target.load (std::memory_order_acquire))
		{
			link->addRef ();
			return link;
		}
	}
	return nullptr;
}

void ControllerLink::release () noexcept
{
	// fetch_sub returns the count before the decrement, so only the caller that takes it from 1 to
	// 0 goes on to unregister and delete.
	if (refs.fetch_sub (1, std::memory_order_acq_rel) != 1)
		return;
	{
		Registry& r = registry ();
		std::lock_guard<std::mutex> lock (r.mutex);
		r.links.erase (std::remove (r.links.begin (), r.links.end (), this), r.links.end ());
	}
	// The link has already left the registry, so acquire cannot hand it out once it is deleted.
	delete this;
}

void ControllerLink::detach ()
{
	// This seq_cst store pairs with use()'s seq_cst increment and load: either use() sees null, or
	// the wait below sees its user count.
	target.store (nullptr, std::memory_order_seq_cst);
	// A processor may be inside use() on its audio thread: wait until it is out.
	while (users.load (std::memory_order_acquire) != 0)
		std::this_thread::yield ();
}

void ControllerLink::attach (Controller* controller)
{
	target.store (controller, std::memory_order_seq_cst);
}

} // namespace Vst
} // namespace Steinberg
