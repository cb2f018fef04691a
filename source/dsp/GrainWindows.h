#pragma once
// The shifter's windows, built from its argument tables (pi k, and the same reversed) whenever the
// grain length changes: the periodic Hann window of the grains and the asymmetric analysis window
// whose fast fall ends the frame on the grain.

#include "dsp/VectorLoops.h"

#include <cstdint>

namespace Tamso {

/** w[i] = 0.5 - 0.5 cos(args[i] scale) for count entries: the rising or falling half of a Hann
    window, from a table of arguments. */
template <typename T>
void raisedCosine (T* w, const T* args, int32_t count, T scale)
{
	for (int32_t i = 0; i < count; ++i)
		w[i] = args[i] * scale;
	vec::cosine (w, count);
	for (int32_t i = 0; i < count; ++i)
		w[i] = T (0.5) - T (0.5) * w[i];
}

/** The symmetric window of even length 2h into w: 0.5 - 0.5 cos(pi k / h), the periodic Hann window
    (0 at k = 0, 1 at k = h); piRamp[k] = pi k. */
template <typename T>
void buildHannWindow (T* w, const T* piRamp, int32_t length)
{
	const int32_t h = length / 2;
	if (h <= 0)
		return;
	raisedCosine (w, piRamp, h + 1, T (1) / T (h));
	for (int32_t k = 1; k < h; ++k)
		w[2 * h - k] = w[k];
}

/** The analysis window of n entries for a grain of d samples: a slow rise over n - d/2 samples to 1
    at the grain's centre, then a fast fall over d/2. piRampReversed[k] = piRamp[n - 1 - k]. */
template <typename T>
void buildAnalysisWindow (T* w, const T* piRamp, const T* piRampReversed, int32_t n, int32_t d)
{
	const int32_t h = d / 2;
	const int32_t a = n - h;
	raisedCosine (w, piRamp, a + 1, T (1) / T (a));
	raisedCosine (w + a + 1, piRampReversed + n - h, h - 1, T (1) / T (h));
}

} // namespace Tamso
