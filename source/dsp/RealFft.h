#pragma once
// RealFft: unnormalised real DFT of N doubles (N even, >= 2), on FFTW3.
//
// Contract the DSP relies on:
//  - forward (x, Y): reads x[0..N-1] and leaves it unchanged; writes all N entries of Y,
//    Y[k] = sum x[n] e^(-2 pi i k n / N); Y[0] and Y[N/2] have imaginary part exactly 0.
//  - inverse (Y, x): reads Y[0..N/2] only (the upper half is taken as the conjugate mirror),
//    writes x[n] = sum Y[k] e^(+2 pi i k n / N), unscaled; Y is used as work space.
//  - inverse (forward (v)) = N * v.
//  - forwardHalf (x, Y): forward's Y[0..N/2], without writing the upper half.
// Every array passed in is 32-byte aligned; forward and inverse are out-of-place.
//
// Threads: FFTW's planner is not thread-safe, so planning is serialised process-wide and plans
// are shared by every RealFft of one size. setup() and prepare() may plan (and lock): call them
// from set-up threads only. forward/inverse neither allocate nor lock. A RealFft is a handle on
// the shared plans: copying one takes no lock and plans nothing, so an object set up ahead of
// time can be switched in on the audio thread.

#include <complex>
#include <cstdint>

namespace Tamso {

class RealFft
{
public:
	using Complex = std::complex<double>;

	RealFft () = default;
	~RealFft () = default;
	RealFft (const RealFft&) = default;
	RealFft& operator= (const RealFft&) = default;

	/** N of the last setup, 0 before any. */
	int32_t size () const noexcept { return n; }

	/** Selects the plans for N points, planning them if no RealFft planned them before.
	    Throws std::bad_alloc when FFTW cannot plan. */
	void setup (int32_t points);

	/** Plans N points ahead of time so that a later setup(N) only looks the plans up. */
	static void prepare (int32_t points);

	/** True when plans for N points exist already (setup(N) would not plan). */
	static bool isPrepared (int32_t points);

	void forward (const double* x, Complex* Y) const noexcept;
	void inverse (Complex* Y, double* x) const noexcept;

	/** forward without the conjugate mirror: writes Y[0..N/2] only (what inverse reads) and
	    leaves Y[N/2 + 1..N - 1] as they were. For callers that never read the upper half. */
	void forwardHalf (const double* x, Complex* Y) const noexcept;

private:
	int32_t n = 0;
	void* forwardPlan = nullptr;
	void* inversePlan = nullptr;
};

} // namespace Tamso
