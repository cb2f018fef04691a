#pragma once
// Four-lane groups for the crossover gate: the low, mid and high band run side by side as lanes
// 0..2 of one group (lane 3 rides along unused), so the three bands cost about as much as one.
//
// VectorLanes<T> holds a group in one register: 256 bits for double, 128 bits for float.
// ScalarLanes<T> is the plain reference with the same operations lane by lane; the tests run the
// crossover through both and require equal bits, the benchmark uses it as the baseline.
//
// Every operation is one IEEE operation per lane (no fused multiply-add), and min/max follow the
// vector instructions exactly: min (a, b) is a < b ? a : b, max (a, b) is a > b ? a : b, so a NaN
// in the first operand yields the second.
// Threads: pure functions, used on the audio thread.

#include <immintrin.h>

#include <cmath>

namespace Tamso {

template <typename T>
struct ScalarLanes
{
	struct V
	{
		T lane[4];
	};

	static V load (const T* p) { return {{p[0], p[1], p[2], p[3]}}; }
	static void store (T* p, V a)
	{
		for (int i = 0; i < 4; ++i)
			p[i] = a.lane[i];
	}
	static V set1 (T x) { return {{x, x, x, x}}; }
	static V zero () { return set1 (T (0)); }

	template <typename F>
	static V map (V a, V b, F f)
	{
		V r;
		for (int i = 0; i < 4; ++i)
			r.lane[i] = f (a.lane[i], b.lane[i]);
		return r;
	}
	static V add (V a, V b) { return map (a, b, [] (T x, T y) { return x + y; }); }
	static V sub (V a, V b) { return map (a, b, [] (T x, T y) { return x - y; }); }
	static V mul (V a, V b) { return map (a, b, [] (T x, T y) { return x * y; }); }
	static V min (V a, V b) { return map (a, b, [] (T x, T y) { return x < y ? x : y; }); }
	static V max (V a, V b) { return map (a, b, [] (T x, T y) { return x > y ? x : y; }); }
	static V abs (V a) { return map (a, a, [] (T x, T) { return std::fabs (x); }); }

	/** Band gains from the openings: {max (m0, m1, m2), max (m1, m2), m2, lane 3 unspecified}. */
	static V cascadeMax (V m)
	{
		const V a = max (m, V {{m.lane[1], m.lane[2], m.lane[2], m.lane[3]}});
		return max (a, V {{m.lane[2], m.lane[2], m.lane[2], m.lane[3]}});
	}

	/** (p0 - p1) + p2: the mid band enters with its sign flipped; lane 3 is dropped. */
	static T combine (V p) { return (p.lane[0] - p.lane[1]) + p.lane[2]; }
};

template <typename T>
struct VectorLanes;

template <>
struct VectorLanes<double>
{
	using V = __m256d;

	static V load (const double* p) { return _mm256_loadu_pd (p); }
	static void store (double* p, V a) { _mm256_storeu_pd (p, a); }
	static V set1 (double x) { return _mm256_set1_pd (x); }
	static V zero () { return _mm256_setzero_pd (); }
	static V add (V a, V b) { return _mm256_add_pd (a, b); }
	static V sub (V a, V b) { return _mm256_sub_pd (a, b); }
	static V mul (V a, V b) { return _mm256_mul_pd (a, b); }
	static V min (V a, V b) { return _mm256_min_pd (a, b); }
	static V max (V a, V b) { return _mm256_max_pd (a, b); }
	static V abs (V a) { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), a); }

	static V cascadeMax (V m)
	{
		// Lane order in the immediates: lane 0 in the low bits.
		const V a = max (m, _mm256_permute4x64_pd (m, 1 | 2 << 2 | 2 << 4 | 3 << 6));
		return max (a, _mm256_permute4x64_pd (m, 2 | 2 << 2 | 2 << 4 | 3 << 6));
	}

	static double combine (V p)
	{
		const __m128d lo = _mm256_castpd256_pd128 (p);
		const __m128d hi = _mm256_extractf128_pd (p, 1);
		const __m128d diff = _mm_sub_sd (lo, _mm_unpackhi_pd (lo, lo));
		return _mm_cvtsd_f64 (_mm_add_sd (diff, hi));
	}
};

template <>
struct VectorLanes<float>
{
	using V = __m128;

	static V load (const float* p) { return _mm_loadu_ps (p); }
	static void store (float* p, V a) { _mm_storeu_ps (p, a); }
	static V set1 (float x) { return _mm_set1_ps (x); }
	static V zero () { return _mm_setzero_ps (); }
	static V add (V a, V b) { return _mm_add_ps (a, b); }
	static V sub (V a, V b) { return _mm_sub_ps (a, b); }
	static V mul (V a, V b) { return _mm_mul_ps (a, b); }
	static V min (V a, V b) { return _mm_min_ps (a, b); }
	static V max (V a, V b) { return _mm_max_ps (a, b); }
	static V abs (V a) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), a); }

	static V cascadeMax (V m)
	{
		const V a = max (m, _mm_shuffle_ps (m, m, _MM_SHUFFLE (3, 2, 2, 1)));
		return max (a, _mm_shuffle_ps (m, m, _MM_SHUFFLE (3, 2, 2, 2)));
	}

	static float combine (V p)
	{
		const __m128 diff = _mm_sub_ss (p, _mm_shuffle_ps (p, p, _MM_SHUFFLE (1, 1, 1, 1)));
		return _mm_cvtss_f32 (_mm_add_ss (diff, _mm_movehl_ps (p, p)));
	}
};

} // namespace Tamso
