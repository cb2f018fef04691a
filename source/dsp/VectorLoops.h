#pragma once
// The shifter's sample and window loops, 4 doubles or 8 floats at a time (AVX2), each beside
// the plain scalar loop that defines its result. The vector forms give the same results as the
// scalar ones (sums use the same lane order), which the tests check.
//
// Arrays may be unaligned here: most loops run on offsets into the ring buffers.

#include <immintrin.h>
#include <sleef.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Tamso {
namespace vec {

template <typename T>
constexpr int32_t kLanes = std::is_same_v<T, double> ? 4 : 8;

//------------------------------------------------------------------------------------------------
// Scalar definitions

namespace scalar {

/** dst[i] = a[i] * b[i] in ascending order (dst may be a, or lie below b on the same array). */
template <typename T>
void multiply (T* dst, const T* a, const T* b, int32_t n)
{
	for (int32_t i = 0; i < n; ++i)
		dst[i] = a[i] * b[i];
}

/** dst[i] = a[i] * s. */
template <typename T>
void scale (T* dst, const T* a, T s, int32_t n)
{
	for (int32_t i = 0; i < n; ++i)
		dst[i] = a[i] * s;
}

/** dst[i] += a[i]. */
template <typename T>
void accumulate (T* dst, const T* a, int32_t n)
{
	for (int32_t i = 0; i < n; ++i)
		dst[i] += a[i];
}

/** Sum of |a[i]| over kLanes interleaved partial sums, added lane by lane at the end, then the
    tail in order. */
template <typename T>
T absSum (const T* a, int32_t n)
{
	constexpr int32_t L = kLanes<T>;
	T lanes[L] = {};
	int32_t i = 0;
	for (; i + L <= n; i += L)
		for (int32_t l = 0; l < L; ++l)
			lanes[l] += std::fabs (a[i + l]);
	T sum = 0;
	for (int32_t l = 0; l < L; ++l)
		sum += lanes[l];
	for (; i < n; ++i)
		sum += std::fabs (a[i]);
	return sum;
}

/** Largest |a[i]|; NaN when any a[i] is NaN. */
template <typename T>
T absMax (const T* a, int32_t n)
{
	T m = 0;
	for (int32_t i = 0; i < n; ++i)
	{
		const T v = std::fabs (a[i]);
		if (!(v <= m))
			m = v;
	}
	return m;
}

/** The analysis frame and its level: frame[i] = input[i] * window[i]; wide[i] = frame[i] when
    wide is given; the result is absSum (frame, n). */
template <typename T>
T windowFrame (T* frame, double* wide, const T* input, const T* window, int32_t n)
{
	multiply (frame, input, window, n);
	if (wide)
		for (int32_t i = 0; i < n; ++i)
			wide[i] = static_cast<double> (frame[i]);
	return absSum (frame, n);
}

/** out[i] = wet * acc[i]; dry[i] *= dryGain. */
template <typename T>
void mix (T* out, const T* acc, T* dry, T wet, T dryGain, int32_t n)
{
	for (int32_t i = 0; i < n; ++i)
	{
		out[i] = wet * acc[i];
		dry[i] = dryGain * dry[i];
	}
}

/** x[i] = cos(x[i]): SLEEF's 3.5-ULP cosine on full groups of kLanes (its AVX2 entries, like
    atan2x4 and sincosx4 below), the C library's on the rest. */
template <typename T>
void cosine (T* x, int32_t n)
{
	constexpr int32_t L = kLanes<T>;
	int32_t i = 0;
	for (; i + L <= n; i += L)
	{
		if constexpr (std::is_same_v<T, double>)
			_mm256_storeu_pd (x + i, Sleef_cosd4_u35avx2 (_mm256_loadu_pd (x + i)));
		else
			_mm256_storeu_ps (x + i, Sleef_cosf8_u35avx2 (_mm256_loadu_ps (x + i)));
	}
	for (; i < n; ++i)
	{
		if constexpr (std::is_same_v<T, double>)
			x[i] = std::cos (x[i]);
		else
			x[i] = cosf (x[i]);
	}
}

} // namespace scalar

//------------------------------------------------------------------------------------------------
// Vector forms

template <typename T>
inline void multiply (T* dst, const T* a, const T* b, int32_t n)
{
	int32_t i = 0;
	if constexpr (std::is_same_v<T, double>)
		for (; i + 4 <= n; i += 4)
			_mm256_storeu_pd (dst + i, _mm256_mul_pd (_mm256_loadu_pd (a + i), _mm256_loadu_pd (b + i)));
	else
		for (; i + 8 <= n; i += 8)
			_mm256_storeu_ps (dst + i, _mm256_mul_ps (_mm256_loadu_ps (a + i), _mm256_loadu_ps (b + i)));
	for (; i < n; ++i)
		dst[i] = a[i] * b[i];
}

template <typename T>
inline void scale (T* dst, const T* a, T s, int32_t n)
{
	int32_t i = 0;
	if constexpr (std::is_same_v<T, double>)
	{
		const __m256d v = _mm256_set1_pd (s);
		for (; i + 4 <= n; i += 4)
			_mm256_storeu_pd (dst + i, _mm256_mul_pd (_mm256_loadu_pd (a + i), v));
	}
	else
	{
		const __m256 v = _mm256_set1_ps (s);
		for (; i + 8 <= n; i += 8)
			_mm256_storeu_ps (dst + i, _mm256_mul_ps (_mm256_loadu_ps (a + i), v));
	}
	for (; i < n; ++i)
		dst[i] = a[i] * s;
}

template <typename T>
inline void accumulate (T* dst, const T* a, int32_t n)
{
	int32_t i = 0;
	if constexpr (std::is_same_v<T, double>)
		for (; i + 4 <= n; i += 4)
			_mm256_storeu_pd (dst + i, _mm256_add_pd (_mm256_loadu_pd (dst + i), _mm256_loadu_pd (a + i)));
	else
		for (; i + 8 <= n; i += 8)
			_mm256_storeu_ps (dst + i, _mm256_add_ps (_mm256_loadu_ps (dst + i), _mm256_loadu_ps (a + i)));
	for (; i < n; ++i)
		dst[i] += a[i];
}

template <typename T>
inline T absSum (const T* a, int32_t n)
{
	constexpr int32_t L = kLanes<T>;
	alignas (32) T lanes[L];
	int32_t i = 0;
	if constexpr (std::is_same_v<T, double>)
	{
		const __m256d mask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
		__m256d acc = _mm256_setzero_pd ();
		for (; i + 4 <= n; i += 4)
			acc = _mm256_add_pd (acc, _mm256_and_pd (_mm256_loadu_pd (a + i), mask));
		_mm256_store_pd (lanes, acc);
	}
	else
	{
		const __m256 mask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
		__m256 acc = _mm256_setzero_ps ();
		for (; i + 8 <= n; i += 8)
			acc = _mm256_add_ps (acc, _mm256_and_ps (_mm256_loadu_ps (a + i), mask));
		_mm256_store_ps (lanes, acc);
	}
	T sum = 0;
	for (int32_t l = 0; l < L; ++l)
		sum += lanes[l];
	for (; i < n; ++i)
		sum += std::fabs (a[i]);
	return sum;
}

/** scalar::windowFrame in one pass, with absSum's lanes. */
template <typename T>
inline T windowFrame (T* frame, double* wide, const T* input, const T* window, int32_t n)
{
	constexpr int32_t L = kLanes<T>;
	alignas (32) T lanes[L];
	int32_t i = 0;
	if constexpr (std::is_same_v<T, double>)
	{
		const __m256d mask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
		__m256d acc = _mm256_setzero_pd ();
		for (; i + 4 <= n; i += 4)
		{
			const __m256d v = _mm256_mul_pd (_mm256_loadu_pd (input + i), _mm256_loadu_pd (window + i));
			_mm256_storeu_pd (frame + i, v);
			if (wide)
				_mm256_storeu_pd (wide + i, v);
			acc = _mm256_add_pd (acc, _mm256_and_pd (v, mask));
		}
		_mm256_store_pd (lanes, acc);
	}
	else
	{
		const __m256 mask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
		__m256 acc = _mm256_setzero_ps ();
		for (; i + 8 <= n; i += 8)
		{
			const __m256 v = _mm256_mul_ps (_mm256_loadu_ps (input + i), _mm256_loadu_ps (window + i));
			_mm256_storeu_ps (frame + i, v);
			if (wide)
			{
				_mm256_storeu_pd (wide + i, _mm256_cvtps_pd (_mm256_castps256_ps128 (v)));
				_mm256_storeu_pd (wide + i + 4, _mm256_cvtps_pd (_mm256_extractf128_ps (v, 1)));
			}
			acc = _mm256_add_ps (acc, _mm256_and_ps (v, mask));
		}
		_mm256_store_ps (lanes, acc);
	}
	T sum = 0;
	for (int32_t l = 0; l < L; ++l)
		sum += lanes[l];
	for (; i < n; ++i)
	{
		frame[i] = input[i] * window[i];
		if (wide)
			wide[i] = static_cast<double> (frame[i]);
		sum += std::fabs (frame[i]);
	}
	return sum;
}

template <typename T>
inline T absMax (const T* a, int32_t n)
{
	// The peak feeds the post-filter guard only; the scalar loop is cheap next to the filters.
	return scalar::absMax (a, n);
}

template <typename T>
inline void mix (T* out, const T* acc, T* dry, T wet, T dryGain, int32_t n)
{
	int32_t i = 0;
	if constexpr (std::is_same_v<T, double>)
	{
		const __m256d w = _mm256_set1_pd (wet);
		const __m256d d = _mm256_set1_pd (dryGain);
		for (; i + 4 <= n; i += 4)
		{
			_mm256_storeu_pd (out + i, _mm256_mul_pd (w, _mm256_loadu_pd (acc + i)));
			_mm256_storeu_pd (dry + i, _mm256_mul_pd (d, _mm256_loadu_pd (dry + i)));
		}
	}
	else
	{
		const __m256 w = _mm256_set1_ps (wet);
		const __m256 d = _mm256_set1_ps (dryGain);
		for (; i + 8 <= n; i += 8)
		{
			_mm256_storeu_ps (out + i, _mm256_mul_ps (w, _mm256_loadu_ps (acc + i)));
			_mm256_storeu_ps (dry + i, _mm256_mul_ps (d, _mm256_loadu_ps (dry + i)));
		}
	}
	for (; i < n; ++i)
	{
		out[i] = wet * acc[i];
		dry[i] = dryGain * dry[i];
	}
}

template <typename T>
inline void cosine (T* x, int32_t n)
{
	scalar::cosine (x, n); // already grouped by kLanes
}

/** SLEEF's 3.5-ULP atan2 and sincos of four doubles, called at their AVX2 entries: the code is
    built for AVX2, where the library's dispatcher picks the same entries, so the results are
    the same without the dispatch on every call. */
inline __m256d atan2x4 (__m256d y, __m256d x)
{
	return Sleef_atan2d4_u35avx2 (y, x);
}

inline Sleef___m256d_2 sincosx4 (__m256d x)
{
	return Sleef_sincosd4_u35avx2 (x);
}

} // namespace vec
} // namespace Tamso
