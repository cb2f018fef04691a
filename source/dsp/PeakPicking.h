#pragma once
// Peak picking and phase wrapping for the shifter's phase locking.
//
// pickPeaks finds every strict local maximum of a magnitude spectrum and, between two peaks,
// the last valley: the bins from one bound to the next form the region that is locked to its
// peak. binAboveFloor separates the significant peaks from the many tiny ones.

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Tamso {

constexpr double kTwoPi = 6.283185307179586;

/** x - 2 pi n with n the integer nearest to x / 2 pi: the principal value in [-pi, pi].
    A non-finite x stays non-finite (no integer conversion). */
inline double wrapPhase (double x)
{
	return x - kTwoPi * std::nearbyint (x / kTwoPi);
}

/** wrapPhase of four values, with the same result. n, the integer nearest to x / 2 pi, comes
    from the product x (1 / 2 pi), which is within a few units in the last place of the exact
    quotient: both round to the same integer unless the product lies within 1e-9 of a
    half-integer (or x is large or not finite), and for those groups the division decides. */
inline __m256d wrapPhase4 (__m256d x)
{
	const __m256d twoPi = _mm256_set1_pd (kTwoPi);
	constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
	const __m256d q = _mm256_mul_pd (x, _mm256_set1_pd (1.0 / kTwoPi));
	__m256d n = _mm256_round_pd (q, kNearest);
	const __m256d absMask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
	const __m256d distance = _mm256_and_pd (_mm256_sub_pd (q, n), absMask);
	const __m256d nearHalf = _mm256_cmp_pd (distance, _mm256_set1_pd (0.5 - 1e-9), _CMP_GE_OQ);
	const __m256d small = _mm256_cmp_pd (_mm256_and_pd (q, absMask), _mm256_set1_pd (1048576.0), _CMP_LT_OQ);
	if (_mm256_movemask_pd (_mm256_or_pd (nearHalf, _mm256_xor_pd (small, _mm256_castsi256_pd (_mm256_set1_epi64x (-1))))))
		n = _mm256_round_pd (_mm256_div_pd (x, twoPi), kNearest);
	return _mm256_sub_pd (x, _mm256_mul_pd (twoPi, n));
}

/** The largest of m[0 .. n) (n >= 4) and its bin, scanned in four interleaved lanes (lane = bin
    mod 4, bins up to the last whole group of four), each keeping its first maximum; among lanes
    with equal maxima the lowest lane wins. The definition, bin by bin. */
inline void largestMagnitudeScalar (const double* m, int32_t n, double& largest, int32_t& bin)
{
	double laneMax[4] = {m[0], m[1], m[2], m[3]};
	int32_t laneBin[4] = {0, 1, 2, 3};
	for (int32_t k = 4; k + 4 <= n; k += 4)
		for (int32_t l = 0; l < 4; ++l)
			if (m[k + l] > laneMax[l])
			{
				laneMax[l] = m[k + l];
				laneBin[l] = k + l;
			}
	int32_t best = 0;
	for (int32_t l = 1; l < 4; ++l)
		if (laneMax[l] > laneMax[best])
			best = l;
	largest = laneMax[best];
	bin = laneBin[best];
}

/** largestMagnitudeScalar with the four lanes in vectors (same results). A lane's running
    maximum would be one long chain of dependent compares, so the groups of four are dealt in turn
    to four vectors: the first starts from bins 0 to 3, the others from below every value, and
    per lane the largest of the four wins, the lowest bin among equals (the first maximum of the
    whole lane). A lane that starts with a NaN keeps it, as in the scan. */
inline void largestMagnitude (const double* m, int32_t n, double& largest, int32_t& bin)
{
	const __m256d lowest = _mm256_set1_pd (-std::numeric_limits<double>::infinity ());
	__m256d maxima[4] = {_mm256_loadu_pd (m), lowest, lowest, lowest};
	__m256d bins[4] = {_mm256_setr_pd (0.0, 1.0, 2.0, 3.0), _mm256_set1_pd (-1.0), _mm256_set1_pd (-1.0),
	                   _mm256_set1_pd (-1.0)};
	__m256d group = _mm256_setr_pd (4.0, 5.0, 6.0, 7.0);
	const __m256d four = _mm256_set1_pd (4.0);
	int32_t k = 4;
	auto step = [&] (int32_t j) {
		const __m256d v = _mm256_loadu_pd (m + k);
		const __m256d greater = _mm256_cmp_pd (v, maxima[j], _CMP_GT_OQ);
		maxima[j] = _mm256_blendv_pd (maxima[j], v, greater);
		bins[j] = _mm256_blendv_pd (bins[j], group, greater);
		group = _mm256_add_pd (group, four);
		k += 4;
	};
	for (; k + 16 <= n; )
	{
		step (1);
		step (2);
		step (3);
		step (0);
	}
	for (int32_t j = 1; k + 4 <= n; j = (j + 1) % 4)
		step (j);

	alignas (32) double lanes[4][4];
	alignas (32) double laneBins[4][4];
	for (int32_t j = 0; j < 4; ++j)
	{
		_mm256_store_pd (lanes[j], maxima[j]);
		_mm256_store_pd (laneBins[j], bins[j]);
	}
	double laneMax[4];
	int32_t laneBin[4];
	for (int32_t l = 0; l < 4; ++l)
	{
		laneMax[l] = lanes[0][l];
		laneBin[l] = static_cast<int32_t> (laneBins[0][l]);
		if (std::isnan (laneMax[l]))
			continue;
		for (int32_t j = 1; j < 4; ++j)
		{
			const auto b = static_cast<int32_t> (laneBins[j][l]);
			if (b < 0)
				continue;
			if (lanes[j][l] > laneMax[l] || (lanes[j][l] == laneMax[l] && b < laneBin[l]))
			{
				laneMax[l] = lanes[j][l];
				laneBin[l] = b;
			}
		}
	}
	int32_t best = 0;
	for (int32_t l = 1; l < 4; ++l)
		if (laneMax[l] > laneMax[best])
			best = l;
	largest = laneMax[best];
	bin = laneBin[best];
}

/** The definition, bin by bin (pickPeaks gives the same results, four bins at a time).

    Scans bins 1 .. binCount - 1 of m. Writes the peak bins in ascending order to peaks[] and
    returns their number p; bounds[j] (1 <= j < p) receives the last valley between peaks j - 1
    and j; binAboveFloor[k] = (m[k] > floor) for k >= 1 (entry 0 untouched). The caller sets
    bounds[0] and bounds[p]. peaks needs binCount / 2 entries, bounds one more.

    Between two peaks that are separated by no valley of the rule (a flat valley at the top of
    the spectrum, where the valley test is strict) the bound is the bin after the lower peak, so
    every bound is defined. */
inline int32_t pickPeaksScalar (int32_t* peaks, int32_t* bounds, const double* m, int32_t binCount,
                                int32_t* binAboveFloor, double floor)
{
	int32_t p = 0;
	for (int32_t k = 1; k <= binCount - 2; ++k)
	{
		const double a = m[k - 1];
		const double b = m[k];
		const double c = m[k + 1];
		if (a < b && c < b)
		{
			peaks[p] = k;
			++p;
			bounds[p] = k + 1; // a later valley overwrites it
		}
		else
		{
			const bool valley = k <= binCount - 4 ? (b <= a && b <= c) : (b < a && b < c);
			if (valley)
				bounds[p] = k;
		}
		binAboveFloor[k] = m[k] > floor ? 1 : 0;
	}
	const int32_t last = binCount - 1;
	if (last >= 1)
	{
		if (m[last] > m[last - 1])
		{
			peaks[p] = last;
			++p;
			bounds[p] = binCount;
		}
		binAboveFloor[last] = m[last] > floor ? 1 : 0;
	}
	return p;
}

namespace detail {

/** For each 4-bit lane mask, the lanes whose bit is set, first to last (the rest repeat lane 0):
    the permutation that packs them to the front. */
struct PackTable
{
	alignas (16) int32_t lanes[16][4];
	constexpr PackTable () : lanes ()
	{
		for (int mask = 0; mask < 16; ++mask)
		{
			int n = 0;
			for (int lane = 0; lane < 4; ++lane)
				if (mask & (1 << lane))
					lanes[mask][n++] = lane;
			for (; n < 4; ++n)
				lanes[mask][n] = 0;
		}
	}
};
inline constexpr PackTable kPack {};

} // namespace detail

/** pickPeaksScalar four bins at a time, without a branch per peak or valley: the three tests of a
    group are vector compares; the group's peak bins are packed to the end of the list by a
    permutation, and beside each goes the last valley at or before it (a running maximum across
    the lanes and the groups before). A second pass then makes bound j the later of that valley
    and the bin after peak j - 1, which is the scalar rule's result. The last bins, where the
    valley test is strict, and the last bin go through the scalar rules.

    Same results as pickPeaksScalar in peaks[0 .. p), bounds[0 .. p] and binAboveFloor; the
    entries of peaks and bounds after those may be overwritten (peaks needs binCount / 2 entries
    and bounds one more, as for the scalar form). */
inline int32_t pickPeaks (int32_t* peaks, int32_t* bounds, const double* m, int32_t binCount, int32_t* binAboveFloor,
                          double floor)
{
	int32_t p = 0;
	int32_t k = 1;
	const int32_t untouchedFirstBound = bounds[0];
	const __m256d floorValue = _mm256_set1_pd (floor);
	const __m256d one = _mm256_set1_pd (1.0);
	const __m128i laneBits = _mm_setr_epi32 (1, 2, 4, 8);
	const __m128i laneOffsets = _mm_setr_epi32 (0, 1, 2, 3);
	const __m128i none = _mm_set1_epi32 (-1);
	__m128i lastValley = none; // the last valley so far, in every lane
	for (; k + 3 <= binCount - 4; k += 4)
	{
		const __m256d a = _mm256_loadu_pd (m + k - 1);
		const __m256d b = _mm256_loadu_pd (m + k);
		const __m256d c = _mm256_loadu_pd (m + k + 1);
		const int peak = _mm256_movemask_pd (_mm256_and_pd (_mm256_cmp_pd (a, b, _CMP_LT_OQ), _mm256_cmp_pd (c, b, _CMP_LT_OQ)));
		const int valley = _mm256_movemask_pd (_mm256_and_pd (_mm256_cmp_pd (b, a, _CMP_LE_OQ), _mm256_cmp_pd (b, c, _CMP_LE_OQ)));
		const __m256d above = _mm256_and_pd (_mm256_cmp_pd (b, floorValue, _CMP_GT_OQ), one);
		_mm_storeu_si128 (reinterpret_cast<__m128i*> (binAboveFloor + k), _mm256_cvtpd_epi32 (above));

		const __m128i bins = _mm_add_epi32 (_mm_set1_epi32 (k), laneOffsets);
		const __m128i isValley = _mm_cmpeq_epi32 (_mm_and_si128 (_mm_set1_epi32 (valley), laneBits), laneBits);
		__m128i v = _mm_blendv_epi8 (none, bins, isValley);
		v = _mm_max_epi32 (v, _mm_alignr_epi8 (v, none, 12)); // lanes shifted up by one
		v = _mm_max_epi32 (v, _mm_alignr_epi8 (v, none, 8));  // and by two
		v = _mm_max_epi32 (v, lastValley);
		lastValley = _mm_shuffle_epi32 (v, 0xFF);

		const __m128i order = _mm_load_si128 (reinterpret_cast<const __m128i*> (detail::kPack.lanes[peak]));
		_mm_storeu_si128 (reinterpret_cast<__m128i*> (peaks + p),
		                  _mm_castps_si128 (_mm_permutevar_ps (_mm_castsi128_ps (bins), order)));
		_mm_storeu_si128 (reinterpret_cast<__m128i*> (bounds + p),
		                  _mm_castps_si128 (_mm_permutevar_ps (_mm_castsi128_ps (v), order)));
		p += __builtin_popcount (static_cast<unsigned> (peak));
	}
	// bounds[j] holds the last valley before peak j (-1: none): the scalar rule's bound is the
	// later of that and the bin after peak j - 1 (eight at a time, from the top so that each
	// reads its neighbour before it changes).
	int32_t j = p - 1;
	for (; j >= 8; j -= 8)
	{
		__m256i valleyBefore = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (bounds + j - 7));
		const __m256i afterPeak = _mm256_add_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (peaks + j - 8)),
		                                            _mm256_set1_epi32 (1));
		_mm256_storeu_si256 (reinterpret_cast<__m256i*> (bounds + j - 7), _mm256_max_epi32 (valleyBefore, afterPeak));
	}
	for (; j >= 1; --j)
		bounds[j] = std::max (bounds[j], peaks[j - 1] + 1);
	const int32_t last = _mm_cvtsi128_si32 (lastValley);
	if (p > 0 && bounds[0] < 0)
		bounds[0] = untouchedFirstBound; // no valley before the first peak
	// Where the scalar rules go on: bound p is the last valley since peak p - 1, else the bin
	// after that peak (before any peak: the last valley, if any).
	if (p > 0)
		bounds[p] = std::max (last, peaks[p - 1] + 1);
	else
		bounds[0] = last >= 0 ? last : untouchedFirstBound;
	for (; k <= binCount - 2; ++k)
	{
		const double a = m[k - 1];
		const double b = m[k];
		const double c = m[k + 1];
		if (a < b && c < b)
		{
			peaks[p] = k;
			++p;
			bounds[p] = k + 1;
		}
		else
		{
			const bool isValley = k <= binCount - 4 ? (b <= a && b <= c) : (b < a && b < c);
			if (isValley)
				bounds[p] = k;
		}
		binAboveFloor[k] = m[k] > floor ? 1 : 0;
	}
	const int32_t lastBin = binCount - 1;
	if (lastBin >= 1)
	{
		if (m[lastBin] > m[lastBin - 1])
		{
			peaks[p] = lastBin;
			++p;
			bounds[p] = binCount;
		}
		binAboveFloor[lastBin] = m[lastBin] > floor ? 1 : 0;
	}
	return p;
}

} // namespace Tamso
