#pragma once
// SplitRealFft<R>: the shifter's real transform, RealFft's contract at R's precision: the
// unnormalised real DFT of N samples (N even, >= 2), on FFTW3, with the transform itself in
// single precision for R = float (the spectra stay double).
//
// Contract:
//  - forward (x, Y): reads x[0..N-1] and leaves it unchanged; writes all N entries of Y,
//    Y[k] = sum x[n] e^(-2 pi i k n / N); Y[0] and Y[N/2] have imaginary part exactly 0.
//  - inverse (Y, x): reads Y[0..N/2] only (the upper half is taken as the conjugate mirror, and
//    only the real parts of Y[0] and Y[N/2] count), writes x[n] = sum Y[k] e^(+2 pi i k n / N),
//    unscaled; Y is used as work space.
//  - inverse (forward (v)) = N * v.
//  - forwardHalf (x, Y): forward's Y[0..N/2], without writing the upper half.
// Every array passed in is 32-byte aligned; forward and inverse are out-of-place.
//
// How: the N real samples are read as N/2 complex ones (even samples real, odd imaginary), go
// through FFTW's complex transform of N/2 points, and one pass of twiddles splits the result into
// the real transform's half spectrum (the inverse runs the same steps backwards). FFTW's own real
// transforms (RealFft) spend much of their time in that pass. The plans come from wisdom that the
// module carries (SplitRealFftWisdom.cpp): found once by measuring, they are the same on every
// machine, so the output does not depend on which machine planned it. The results differ from
// RealFft's in the last bits: the parts of the DSP whose decisions rest on a transform's exact
// values (the harmonizer's pitch detection) keep RealFft.
//
// Threads: FFTW's planner is not thread-safe, so planning is serialised process-wide and plans
// are shared by every transform of one size and precision. setup() may plan (and lock): call it
// from set-up threads only. forward/inverse neither allocate nor lock. A transform is a handle on
// the shared plans and twiddles: copying one takes no lock and plans nothing, so an object set up
// ahead of time can be switched in on the audio thread.

#include <complex>
#include <cstdint>

namespace Tamso {

/** R: the precision of the transform and of its sample side (double or float). */
template <typename R>
class SplitRealFft
{
public:
	using Complex = std::complex<double>;

	/** N of the last setup, 0 before any. */
	int32_t size () const noexcept { return n; }

	/** Selects the plans for N points, planning them if no transform of this precision planned
	    them before. Throws std::bad_alloc when FFTW cannot plan. */
	void setup (int32_t points);

	/** True when plans for N points exist already (setup(N) would not plan). */
	static bool isPrepared (int32_t points);

	/** True when both plans for N points come from the carried wisdom (planning them if needed);
	    false when FFTW had to estimate one, which makes the output depend on FFTW's build. */
	static bool plannedFromWisdom (int32_t points);

	/** work: the float transform's N / 2 + 1 complex floats (unused by the double one, which
	    works in Y). */
	void forward (const R* x, Complex* Y, std::complex<R>* work = nullptr) const noexcept;
	void inverse (Complex* Y, R* x, std::complex<R>* work = nullptr) const noexcept;

	/** forward without the conjugate mirror: writes Y[0..N/2] only (what inverse reads) and
	    leaves Y[N/2 + 1..N - 1] as they were. For callers that never read the upper half. */
	void forwardHalf (const R* x, Complex* Y, std::complex<R>* work = nullptr) const noexcept;

private:
	int32_t n = 0;
	void* forwardPlan = nullptr;
	void* inversePlan = nullptr;
	const std::complex<double>* twiddles = nullptr; // the split's, forward then inverse (SplitRealFft.cpp)
};

/** The plans the module carries, in FFTW's wisdom format. */
const char* splitRealFftWisdom (bool singlePrecision);

} // namespace Tamso
