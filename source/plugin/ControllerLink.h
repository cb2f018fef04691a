#pragma once
// ControllerLink: how a processor reaches its controller without trusting raw addresses.
//
// The controller announces itself to the processor with the "Address" message, whose value any
// peer could forge and which means nothing across processes. Every controller of this module
// therefore owns a link that is entered in a process-wide registry; the processor accepts an
// address only when it names a registered controller, and then holds the link (reference
// counted), never the bare pointer. When the controller goes away it detaches from the link, so
// the processor stops using it.
//
// Threads: create/acquire/detach/attach run on the host's main thread (registry under a mutex).
// use() may run on the audio thread: it takes no lock and allocates nothing; detach() waits for a
// use() in progress to finish.

#include <atomic>
#include <cstdint>

namespace Steinberg {
namespace Vst {

class Controller;

class ControllerLink
{
public:
	/** A new link for controller, registered; the caller holds one reference. */
	static ControllerLink* create (Controller* controller);

	/** The link of the live controller whose address is `address`, with a reference added for the
	    caller; null when no controller of this module has that address. */
	static ControllerLink* acquire (int64_t address);

	void addRef () noexcept { refs.fetch_add (1, std::memory_order_relaxed); }
	void release () noexcept;

	/** The controller stops being reachable (it is being terminated or destroyed). */
	void detach ();
	/** The controller is reachable again (initialized after a terminate). */
	void attach (Controller* controller);
	/** The controller is destroyed: not even its pointers may be touched any more. */
	void forget () noexcept { owner = nullptr; }

	/** The controller for main-thread use (null once detached). */
	Controller* controllerOnMainThread () const noexcept { return target.load (std::memory_order_acquire); }
	/** The controller while it exists, even terminated (main thread), for clearing pointers. */
	Controller* existingController () const noexcept { return owner; }

	/** Calls f(controller) while the controller cannot go away; false when detached. */
	template <typename F>
	bool use (F&& f) noexcept
	{
		users.fetch_add (1, std::memory_order_seq_cst);
		Controller* c = target.load (std::memory_order_seq_cst);
		if (c)
			f (c);
		users.fetch_sub (1, std::memory_order_release);
		return c != nullptr;
	}

private:
	explicit ControllerLink (Controller* controller);
	~ControllerLink () = default;

	std::atomic<Controller*> target;
	Controller* owner;
	std::atomic<int32_t> users {0};
	std::atomic<int32_t> refs {1};
	int64_t address;
};

} // namespace Vst
} // namespace Steinberg
