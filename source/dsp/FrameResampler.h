#pragma once
// CFrameResampler: linear-interpolation resampling of one synthesis grain of inLength samples to
// outLength samples. Playing a grain of d samples back in m samples raises its pitch by d/m; this
// is where the shifter's pitch change actually happens (the phase vocoder only keeps the grains
// continuous).
//
// Output j reads the input at p = (j + 1) * step - 1 with step = inLength / outLength, so the last
// output lands on the last input sample. The input is taken as extended by one zero on each side:
// when shifting down the first outputs fade in from that zero.
//
// Threads: set() where the ratio is updated, resample() per hop on the audio thread.

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

namespace Tamso {

template <typename T>
struct CFrameResampler
{
	int32_t outLength = 2;
	int32_t inLength = 1;
	T step = T (0.5);

	void set (int32_t out, int32_t in)
	{
		outLength = out;
		inLength = in;
		step = T (in) / T (out);
	}

	/** Input position read by output j. */
	T position (int32_t j) const { return T (j + 1) * step - T (1); }

	/** The interpolation rule at one position p (p > -1). */
	T sampleAt (const T* x, T p) const
	{
		if (p < T (0))
			return x[0] * (T (1) + p);
		const auto i = static_cast<int32_t> (p);
		const T f = p - T (i);
		if (p + T (1) < T (inLength))
			return x[i] + f * (x[i + 1] - x[i]);
		if (p < T (inLength))
			return x[i] * (T (1) - f);
		return T (0);
	}

	/** Reference: every output through sampleAt. */
	void resampleScalar (T* y, const T* x) const
	{
		for (int32_t j = 0; j < outLength; ++j)
			y[j] = sampleAt (x, position (j));
	}

	/** Writes exactly outLength samples of y from inLength samples of x (no aliasing of y and x).
	    Identical to resampleScalar; the interior runs 4 doubles / 8 floats at a time. */
	void resample (T* y, const T* x) const
	{
		// Interior: 0 <= p and p + 1 < inLength. p grows with j, so it is one contiguous range.
		int32_t first = 0;
		while (first < outLength && position (first) < T (0))
		{
			y[first] = sampleAt (x, position (first));
			++first;
		}
		int32_t last = outLength; // one past the interior
		while (last > first && !(position (last - 1) + T (1) < T (inLength)))
			--last;
		int32_t j = first;
		if constexpr (std::is_same_v<T, double>)
		{
			const __m256d vstep = _mm256_set1_pd (step);
			const __m256d one = _mm256_set1_pd (1.0);
			const __m256d lane = _mm256_setr_pd (1.0, 2.0, 3.0, 4.0);
			// Masked gathers with an explicit source: the plain form leaves its source undefined.
			const __m256d zero = _mm256_setzero_pd ();
			const __m256d all = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
			// Shifting down (step <= 1) the four outputs read within four neighbouring inputs: two
			// loads and a permutation (of the doubles as float pairs) take them, no gather.
			const bool near = step <= 1.0;
			const __m256i pairLanes = _mm256_setr_epi32 (0, 1, 0, 1, 0, 1, 0, 1);
			for (; j + 4 <= last; j += 4)
			{
				const __m256d jj = _mm256_add_pd (_mm256_set1_pd (double (j)), lane);
				const __m256d p = _mm256_sub_pd (_mm256_mul_pd (jj, vstep), one);
				const __m256d fl = _mm256_floor_pd (p);
				const __m128i idx = _mm256_cvttpd_epi32 (fl);
				__m256d x0, x1;
				// The loads take four inputs from base + 1: near the end they would pass x's last.
				const int32_t base = _mm_cvtsi128_si32 (idx);
				if (near && base + 5 <= inLength)
				{
					const __m256i rel = _mm256_cvtepi32_epi64 (_mm_sub_epi32 (idx, _mm_set1_epi32 (base)));
					// Double r is float lanes 2r and 2r + 1.
					const __m256i pairs =
					    _mm256_add_epi32 (_mm256_add_epi32 (_mm256_slli_epi64 (rel, 1), _mm256_slli_epi64 (rel, 33)), pairLanes);
					x0 = _mm256_castps_pd (_mm256_permutevar8x32_ps (_mm256_castpd_ps (_mm256_loadu_pd (x + base)), pairs));
					x1 = _mm256_castps_pd (_mm256_permutevar8x32_ps (_mm256_castpd_ps (_mm256_loadu_pd (x + base + 1)), pairs));
				}
				else
				{
					x0 = _mm256_mask_i32gather_pd (zero, x, idx, all, 8);
					x1 = _mm256_mask_i32gather_pd (zero, x + 1, idx, all, 8);
				}
				const __m256d f = _mm256_sub_pd (p, fl);
				_mm256_storeu_pd (y + j, _mm256_add_pd (x0, _mm256_mul_pd (f, _mm256_sub_pd (x1, x0))));
			}
		}
		else
		{
			const __m256 vstep = _mm256_set1_ps (step);
			const __m256 one = _mm256_set1_ps (1.0f);
			const __m256 lane = _mm256_setr_ps (1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f);
			const __m256 zero = _mm256_setzero_ps ();
			const __m256 all = _mm256_castsi256_ps (_mm256_set1_epi32 (-1));
			// The same with eight outputs within eight inputs.
			const bool near = step <= 1.0f;
			for (; j + 8 <= last; j += 8)
			{
				const __m256 jj = _mm256_add_ps (_mm256_set1_ps (float (j)), lane);
				const __m256 p = _mm256_sub_ps (_mm256_mul_ps (jj, vstep), one);
				const __m256 fl = _mm256_floor_ps (p);
				const __m256i idx = _mm256_cvttps_epi32 (fl);
				__m256 x0, x1;
				const int32_t base = _mm256_cvtsi256_si32 (idx);
				if (near && base + 9 <= inLength)
				{
					const __m256i rel = _mm256_sub_epi32 (idx, _mm256_set1_epi32 (base));
					x0 = _mm256_permutevar8x32_ps (_mm256_loadu_ps (x + base), rel);
					x1 = _mm256_permutevar8x32_ps (_mm256_loadu_ps (x + base + 1), rel);
				}
				else
				{
					x0 = _mm256_mask_i32gather_ps (zero, x, idx, all, 4);
					x1 = _mm256_mask_i32gather_ps (zero, x + 1, idx, all, 4);
				}
				const __m256 f = _mm256_sub_ps (p, fl);
				_mm256_storeu_ps (y + j, _mm256_add_ps (x0, _mm256_mul_ps (f, _mm256_sub_ps (x1, x0))));
			}
		}
		for (; j < outLength; ++j)
			y[j] = sampleAt (x, position (j));
	}
};

} // namespace Tamso
