#pragma once
// ResamplingKernelTable: the FIR kernels of the resampling stages, one entry per factor
// F = 2, 4, 8, 16 and filter phase (linear, minimum), eight in all. Each entry holds N = 32 F taps
// in double and in float (the double taps rounded), and the packed spectrum of the double taps
// zero-padded to 2N points, so that loading a kernel needs no transform.
//
// Frequencies below are in units of the internal rate's Nyquist frequency (half the rate after
// decimation by F). Every entry is a low-pass at F times the internal rate: 6 dB down near 0.968,
// at least 80 dB down (linear phase; 76 dB minimum phase) from 1.2 up to its own Nyquist.
//
// The tables are computed once, while the module loads (they are read-only afterwards, so every
// thread may read them without locks). Computing them also plans the transforms the convolvers
// use (128 to 1024 points), so that no audio-thread set-up ever has to plan.

#include <cstdint>

namespace Tamso {

struct ResamplingKernelTable
{
	int32_t factor;        // 2, 4, 8 or 16
	bool minimumPhase;     // false: linear phase
	int32_t tapCount;      // N = 32 F; taps[N - 1] is 0
	int32_t latency;       // index of the largest tap: the stage latency in samples at F x internal rate
	const double* taps;    // N taps
	const float* floatTaps; // the same, rounded to float
	// DFT (e^(-2 pi i k n / 2N), unscaled) of the taps padded to 2N points, packed:
	// [0] = Re X[0], [1] = Re X[N], then [2k] = Re X[k], [2k+1] = Im X[k] for k = 1 .. N-1.
	const double* spectrum;

	/** The entry for factor 2, 4, 8 or 16 (anything else is a programming error). Any thread. */
	static const ResamplingKernelTable& get (int32_t factor, bool minimumPhase);

	/** Index 0..3 of a factor 2, 4, 8, 16; -1 for any other. */
	static int32_t factorIndex (int32_t factor);
};

} // namespace Tamso
