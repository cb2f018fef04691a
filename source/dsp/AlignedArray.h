#pragma once
// 32-byte aligned arrays for the DSP's 4-double / 8-float vector loops. Allocation happens only
// in set-up calls; the audio thread reads and writes the memory but never resizes it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace Tamso {

constexpr std::size_t kDspAlignment = 32;

/** Allocates n elements of T, 32-byte aligned; zero-filled when asked. Throws std::bad_alloc. */
template <typename T>
T* alignedAllocate (std::size_t n, bool zero)
{
	if (n == 0)
		return nullptr;
	std::size_t bytes = (n * sizeof (T) + kDspAlignment - 1) & ~(kDspAlignment - 1);
	void* p = std::aligned_alloc (kDspAlignment, bytes);
	if (!p)
		throw std::bad_alloc ();
	if (zero)
		std::memset (p, 0, bytes);
	return static_cast<T*> (p);
}

template <typename T>
void alignedFree (T*& p) noexcept
{
	std::free (p);
	p = nullptr;
}

/** Owning 32-byte aligned array of trivially copyable T. */
template <typename T>
class AlignedArray
{
public:
	AlignedArray () = default;
	explicit AlignedArray (std::size_t n, bool zero = true) { allocate (n, zero); }
	~AlignedArray () { release (); }
	AlignedArray (const AlignedArray&) = delete;
	AlignedArray& operator= (const AlignedArray&) = delete;
	AlignedArray (AlignedArray&& o) noexcept : ptr (std::exchange (o.ptr, nullptr)), count (std::exchange (o.count, 0)) {}
	AlignedArray& operator= (AlignedArray&& o) noexcept
	{
		if (this != &o)
		{
			release ();
			ptr = std::exchange (o.ptr, nullptr);
			count = std::exchange (o.count, 0);
		}
		return *this;
	}

	/** Replaces the contents with n elements (zeroed when asked). Set-up threads only. */
	void allocate (std::size_t n, bool zero = true)
	{
		T* fresh = alignedAllocate<T> (n, zero);
		release ();
		ptr = fresh;
		count = n;
	}
	void release () noexcept
	{
		alignedFree (ptr);
		count = 0;
	}
	void clear () noexcept
	{
		if (ptr)
			std::memset (static_cast<void*> (ptr), 0, count * sizeof (T));
	}

	T* data () noexcept { return ptr; }
	const T* data () const noexcept { return ptr; }
	std::size_t size () const noexcept { return count; }
	bool empty () const noexcept { return ptr == nullptr; }
	T& operator[] (std::size_t i) noexcept { return ptr[i]; }
	const T& operator[] (std::size_t i) const noexcept { return ptr[i]; }

private:
	T* ptr = nullptr;
	std::size_t count = 0;
};

} // namespace Tamso
