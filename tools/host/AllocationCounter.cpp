/*
 * Replaces the global malloc family and every operator new and delete with forwarders to glibc's
 * internal allocator. While armed, each allocation request passes through count, which adds to a
 * shared allocation total and byte total and records the size of the first request. arm resets the
 * totals before enabling counting, disarm stops it, and the readers return the totals. Frees are
 * never counted. Under AddressSanitizer the replacements and count are compiled out, available
 * reports false, and the totals stay zero.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace Tamso::Host {

namespace {

// These are atomics so that any thread may count. Relaxed ordering suffices because only the
// totals are read.
std::atomic<bool> armed {false};
std::atomic<size_t> allocationCount {0};
std::atomic<size_t> allocationBytes {0};
std::atomic<size_t> firstAllocationSize {0};

} // namespace

#if !defined(__SANITIZE_ADDRESS__)

namespace {

inline void count (size_t size)
{
	if (!armed.load (std::memory_order_relaxed))
		return;
	// fetch_add returns the previous value, so only the first counted request after arm sees 0 and
	// stores its size.
	if (allocationCount.fetch_add (1, std::memory_order_relaxed) == 0)
		firstAllocationSize.store (size, std::memory_order_relaxed);
	allocationBytes.fetch_add (size, std::memory_order_relaxed);
}

} // namespace

bool AllocationCounter::available ()
{
	return true;
}

#else

bool AllocationCounter::available ()
{
	return false;
}

#endif

void AllocationCounter::arm ()
{
	// The totals are cleared before armed is set, so no stale value mixes into a new run.
	allocationCount = 0;
	allocationBytes = 0;
	firstAllocationSize = 0;
	armed = true;
}

void AllocationCounter::disarm ()
{
	armed = false;
}

size_t AllocationCounter::allocations ()
{
	return allocationCount.load ();
}

size_t AllocationCounter::bytes ()
{
	return allocationBytes.load ();
}

size_t AllocationCounter::firstSize ()
{
	return firstAllocationSize.load ();
}

} // namespace Tamso::Host

#if !defined(__SANITIZE_ADDRESS__)

// glibc's implementations under their internal names: the replacements below forward to them,
// which keeps every block owned by one allocator whoever frees it.
extern "C" {
void* __libc_malloc (size_t size);
void* __libc_calloc (size_t count, size_t size);
void* __libc_realloc (void* ptr, size_t size);
void __libc_free (void* ptr);
void* __libc_memalign (size_t alignment, size_t size);
void* __libc_valloc (size_t size);
void* __libc_pvalloc (size_t size);
}

namespace {

using Tamso::Host::count;

bool isPowerOfTwo (size_t n)
{
	return n != 0 && (n & (n - 1)) == 0;
}

// Follows operator new's contract. A zero size is raised to 1 so the result is a unique pointer,
// and the installed new_handler is retried until malloc succeeds. Without a handler, bad_alloc is
// thrown.
void* allocateOrThrow (size_t size)
{
	if (size == 0)
		size = 1;
	for (;;)
	{
		if (void* p = __libc_malloc (size))
			return p;
		std::new_handler handler = std::get_new_handler ();
		if (!handler)
			throw std::bad_alloc ();
		handler ();
	}
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
	if (size == 0)
		size = 1;
	for (;;)
	{
		if (void* p = __libc_memalign (static_cast<size_t> (alignment), size))
			return p;
		std::new_handler handler = std::get_new_handler ();
		if (!handler)
			throw std::bad_alloc ();
		handler ();
	}
}

} // namespace

extern "C" {

void* malloc (size_t size)
{
	count (size);
	return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
	// The count adds n × size bytes, the same as one malloc of the product.
	count (n * size);
	return __libc_calloc (n, size);
}

void* realloc (void* ptr, size_t size)
{
	// Every realloc counts as one new allocation of the new size, whether it grows or shrinks the
	// block.
	count (size);
	return __libc_realloc (ptr, size);
}

void free (void* ptr)
{
	// Frees pass straight through and leave the totals as they are.
	__libc_free (ptr);
}

void* memalign (size_t alignment, size_t size)
{
	count (size);
	return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
	count (size);
	// The request is counted before the alignment check, so a rejected call still adds to the
	// totals.
	if (!isPowerOfTwo (alignment))
	{
		errno = EINVAL;
		return nullptr;
	}
	return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
	count (size);
	// On a 64-bit target an alignment of 8 or 16 is accepted and 4 is rejected. On failure *out is
	// left untouched.
	if (!isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
		return EINVAL;
	void* p = __libc_memalign (alignment, size);
	if (!p)
		return ENOMEM;
	*out = p;
	return 0;
}

void* valloc (size_t size)
{
	count (size);
	return __libc_valloc (size);
}

void* pvalloc (size_t size)
{
	count (size);
	return __libc_pvalloc (size);
}

} // extern "C"

void* operator new (size_t size)
{
	count (size);
	return allocateOrThrow (size);
}

void* operator new[] (size_t size)
{
	count (size);
	return allocateOrThrow (size);
}

void* operator new (size_t size, const std::nothrow_t&) noexcept
{
	count (size);
	// Unlike the throwing form, a failed request returns null without calling the new_handler.
	return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
	count (size);
	return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new (size_t size, std::align_val_t alignment)
{
	count (size);
	return allocateAlignedOrThrow (size, alignment);
}

void* operator new[] (size_t size, std::align_val_t alignment)
{
	count (size);
	return allocateAlignedOrThrow (size, alignment);
}

void* operator new (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
	count (size);
	return __libc_memalign (static_cast<size_t> (alignment), size == 0 ? 1 : size);
}

void* operator new[] (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
	count (size);
	return __libc_memalign (static_cast<size_t> (alignment), size == 0 ? 1 : size);
}

void operator delete (void* p) noexcept
{
	// Sized and aligned deletes ignore their extra arguments: every block came from glibc's
	// allocator, and __libc_free releases each one.
	__libc_free (p);
}

void operator delete[] (void* p) noexcept
{
	__libc_free (p);
}

void operator delete (void* p, size_t) noexcept
{
	__libc_free (p);
}

void operator delete[] (void* p, size_t) noexcept
{
	__libc_free (p);
}

void operator delete (void* p, const std::nothrow_t&) noexcept
{
	__libc_free (p);
}

void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
	__libc_free (p);
}

void operator delete (void* p, std::align_val_t) noexcept
{
	__libc_free (p);
}

void operator delete[] (void* p, std::align_val_t) noexcept
{
	__libc_free (p);
}

void operator delete (void* p, size_t, std::align_val_t) noexcept
{
	__libc_free (p);
}

void operator delete[] (void* p, size_t, std::align_val_t) noexcept
{
	__libc_free (p);
}

void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
	__libc_free (p);
}

void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
	__libc_free (p);
}

#endif
