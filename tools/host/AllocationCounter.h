#pragma once
// AllocationCounter: counts heap allocations while armed, so that a test can prove that a call
// (process, above all) allocates nothing. The executable that links the test host replaces
// global operator new/delete (every variant) and the C allocation functions (malloc, calloc,
// realloc, free, posix_memalign, aligned_alloc, memalign, valloc, pvalloc), forwarding to
// glibc's own implementations. A module loaded with dlopen resolves those symbols to the
// executable's definitions, so allocations made inside the plug-in are counted too.
//
// Under AddressSanitizer the sanitizer owns the allocator: nothing is replaced, available()
// returns false, and tests skip their allocation checks.
//
// Threads: arm/disarm from one thread; allocations on every thread are counted while armed.

#include <cstddef>

namespace Tamso::Host {

class AllocationCounter
{
public:
	/** The replacement functions are in place (false under AddressSanitizer). */
	static bool available ();

	/** Starts counting from zero. */
	static void arm ();
	/** Stops counting; the counts stay readable. */
	static void disarm ();
	/** Allocations (and their bytes) seen while armed; a realloc counts as one. */
	static size_t allocations ();
	static size_t bytes ();
	/** Size of the first allocation seen while armed (0 when none), a hint for failures. */
	static size_t firstSize ();
};

/** Counts allocations for its lifetime: ScopedAllocationCount count; ... count.allocations(). */
class ScopedAllocationCount
{
public:
	ScopedAllocationCount () { AllocationCounter::arm (); }
	~ScopedAllocationCount () { AllocationCounter::disarm (); }
	ScopedAllocationCount (const ScopedAllocationCount&) = delete;
	ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

	size_t allocations () const { return AllocationCounter::allocations (); }
	/** Stops counting early. */
	void stop () { AllocationCounter::disarm (); }
};

} // namespace Tamso::Host
