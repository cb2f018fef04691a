#pragma once
// Identity phase locking by rotation: the shifter's phase propagation.
//
// Every bin of a region turns with the region's peak, so the synthesis spectrum of a region is its
// analysis spectrum times one unit rotation e^(iR): R = D inst + synthesis phase of the peak at the
// hop before - analysis phase of the peak, where inst is the peak's measured phase advance over the
// hop. Only the peaks need their phases (one arc tangent for this hop's, one for the hop before's),
// and each region one sine and cosine; the bins themselves take a complex multiply.
//
// The history is kept as each bin's analysis spectrum of the hop before and the rotation R it
// received then: the synthesis phase of bin k at the hop before is
// wrapPhase(previous analysis phase + rotations[k]), the same value that a per-bin phase array
// would have held. A bin above the kept band of the hop before had no analysis phase stored (it
// reads as 0), and its rotation entry then holds its synthesis phase itself.

#include "dsp/PeakPicking.h"
#include "dsp/VectorLoops.h"

#include <immintrin.h>
#include <sleef.h>

#include <cmath>
#include <complex>
#include <cstdint>

namespace Tamso {

/** The bins [start, end) locked to the bin lock. */
struct LockRegion
{
	int32_t start;
	int32_t end;
	int32_t lock;
};

/** The regions of one frame from its peaks: walking the peak list, insignificant peaks join the
    region of the next significant one; the bins after the last significant peak's region, up to
    keptBins, form a last region locked to the lock before (bin 0 when there was none). Empty
    regions are left out, and so are regions wholly inside the band [lowBins, lockStartBin) when
    skipLowBand is set (that band then propagates bin by bin). Returns the number of regions
    (at most peakCount + 1). */
inline int32_t lockRegions (LockRegion* regions, const int32_t* peakBins, const int32_t* regionBounds,
                            const int32_t* binAboveFloor, int32_t peakCount, int32_t keptBins, bool skipLowBand,
                            int32_t lowBins, int32_t lockStartBin)
{
	int32_t count = 0;
	int32_t lock = 0;
	for (int32_t i = 0; i < peakCount;)
	{
		int32_t j = i;
		while (j < peakCount && !binAboveFloor[peakBins[j]])
			++j;
		const int32_t start = regionBounds[i];
		int32_t end;
		if (j < peakCount)
		{
			end = regionBounds[j + 1];
			lock = peakBins[j];
			i = j + 1;
		}
		else
		{
			end = keptBins;
			i = peakCount;
		}
		if (start >= end)
			continue;
		if (skipLowBand && start >= lowBins && end <= lockStartBin)
			continue;
		regions[count++] = {start, end, lock};
	}
	return count;
}

/** The rotation of every region (R, and its cosine and sine), four regions at a time: the
    peaks' phases through SLEEF's four-lane arc tangent, the rotations' cosines and sines through
    its four-lane sincos. X and previous are the analysis spectra of this hop and the hop before
    (previous is read below previousKept only), rotations the history (read only), advance the
    expected advance per bin, ratio D. rotation, cosine and sine need count rounded up to four
    entries. */
inline void regionRotations (double* rotation, double* cosine, double* sine, const LockRegion* regions, int32_t count,
                             const std::complex<double>* X, const std::complex<double>* previous, int32_t previousKept,
                             const double* rotations, const double* advance, double ratio)
{
	const __m256d d = _mm256_set1_pd (ratio);
	for (int32_t r = 0; r < count; r += 4)
	{
		alignas (32) double re[4], im[4], prevRe[4], prevIm[4], adv[4], old[4];
		for (int32_t l = 0; l < 4; ++l)
		{
			// Lanes past the last region compute from bin 0 and are never read.
			const int32_t p = r + l < count ? regions[r + l].lock : 0;
			re[l] = X[p].real ();
			im[l] = X[p].imag ();
			// No phase was kept above the band of the hop before: atan2 (0, 1) = 0.
			const bool kept = p < previousKept;
			prevRe[l] = kept ? previous[p].real () : 1.0;
			prevIm[l] = kept ? previous[p].imag () : 0.0;
			adv[l] = advance[p];
			old[l] = rotations[p];
		}
		const __m256d ph = vec::atan2x4 (_mm256_load_pd (im), _mm256_load_pd (re));
		const __m256d prev = vec::atan2x4 (_mm256_load_pd (prevIm), _mm256_load_pd (prevRe));
		const __m256d a = _mm256_load_pd (adv);
		// dev = ph - (adv + prev); inst = adv + wrapPhase (dev): the peak's advance over the hop.
		const __m256d dev = _mm256_sub_pd (ph, _mm256_add_pd (a, prev));
		const __m256d inst = _mm256_add_pd (a, wrapPhase4 (dev));
		// The peak's synthesis phase at the hop before, then R = D inst + that - ph.
		const __m256d synthesis = wrapPhase4 (_mm256_add_pd (prev, _mm256_load_pd (old)));
		const __m256d R = _mm256_sub_pd (_mm256_add_pd (_mm256_mul_pd (d, inst), synthesis), ph);
		const Sleef___m256d_2 sc = vec::sincosx4 (R);
		_mm256_storeu_pd (rotation + r, R);
		_mm256_storeu_pd (cosine + r, sc.y);
		_mm256_storeu_pd (sine + r, sc.x);
	}
}

/** out[k] = X[k] e^(iR) for the bins of every region below keptBins (out may be null: the
    history only), and rotations[k] = R. */
inline void rotateRegions (std::complex<double>* out, const std::complex<double>* X, const LockRegion* regions,
                           int32_t count, const double* rotation, const double* cosine, const double* sine,
                           double* rotations, int32_t keptBins)
{
	double* o = reinterpret_cast<double*> (out);
	const double* x = reinterpret_cast<const double*> (X);
	for (int32_t r = 0; r < count; ++r)
	{
		const int32_t start = regions[r].start;
		const int32_t stop = std::min (regions[r].end, keptBins);
		if (start >= stop)
			continue;
		const double R = rotation[r];
		const __m256d fill = _mm256_set1_pd (R);
		int32_t k = start;
		for (; k + 4 <= stop; k += 4)
			_mm256_storeu_pd (rotations + k, fill);
		for (; k < stop; ++k)
			rotations[k] = R;
		if (!o)
			continue;
		// (a + ib)(c + is) = (ac - bs) + i(as + bc), two bins a vector.
		const __m256d c = _mm256_set1_pd (cosine[r]);
		const __m256d s = _mm256_set1_pd (sine[r]);
		k = start;
		for (; k + 2 <= stop; k += 2)
		{
			const __m256d v = _mm256_loadu_pd (x + 2 * k);
			const __m256d swapped = _mm256_permute_pd (v, 0x5);
			_mm256_storeu_pd (o + 2 * k, _mm256_fmaddsub_pd (v, c, _mm256_mul_pd (swapped, s)));
		}
		if (k < stop)
		{
			const double a = x[2 * k], b = x[2 * k + 1];
			o[2 * k] = std::fma (a, cosine[r], -(b * sine[r]));
			o[2 * k + 1] = std::fma (b, cosine[r], a * sine[r]);
		}
	}
}

} // namespace Tamso
