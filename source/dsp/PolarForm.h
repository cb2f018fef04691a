#pragma once
// The hop's polar form: the magnitude (and power) of every bin of an interleaved double spectrum,
// four bins at a time. The phases are not needed bin by bin (see PhaseLocking.h).

#include <immintrin.h>

#include <cmath>
#include <complex>
#include <cstdint>

namespace Tamso {

/** Real and imaginary parts of bins k .. k + 3 of the interleaved spectrum s. */
inline void loadBins (const double* s, int32_t k, __m256d& re, __m256d& im)
{
	const __m256d a = _mm256_loadu_pd (s + 2 * k);
	const __m256d b = _mm256_loadu_pd (s + 2 * k + 4);
	re = _mm256_permute4x64_pd (_mm256_unpacklo_pd (a, b), 0xD8);
	im = _mm256_permute4x64_pd (_mm256_unpackhi_pd (a, b), 0xD8);
}

/** mag[k] = |X[k]| = sqrt (fma (re, re, im im)) for k < bins (the trailing bins by hypot). */
inline void magnitudesOf (double* mag, const std::complex<double>* X, int32_t bins)
{
	const double* s = reinterpret_cast<const double*> (X);
	int32_t k = 0;
	for (; k + 4 <= bins; k += 4)
	{
		__m256d re, im;
		loadBins (s, k, re, im);
		_mm256_storeu_pd (mag + k, _mm256_sqrt_pd (_mm256_fmadd_pd (re, re, _mm256_mul_pd (im, im))));
	}
	for (; k < bins; ++k)
		mag[k] = std::hypot (s[2 * k], s[2 * k + 1]);
}

/** power[k] = fma (re, re, im im) and mag[k] = sqrt (power[k]) for k < bins. */
inline void powerAndMagnitudesOf (double* power, double* mag, const std::complex<double>* X, int32_t bins)
{
	const double* s = reinterpret_cast<const double*> (X);
	int32_t k = 0;
	for (; k + 4 <= bins; k += 4)
	{
		__m256d re, im;
		loadBins (s, k, re, im);
		const __m256d p = _mm256_fmadd_pd (re, re, _mm256_mul_pd (im, im));
		_mm256_storeu_pd (power + k, p);
		_mm256_storeu_pd (mag + k, _mm256_sqrt_pd (p));
	}
	for (; k < bins; ++k)
	{
		power[k] = std::fma (s[2 * k], s[2 * k], s[2 * k + 1] * s[2 * k + 1]);
		mag[k] = std::sqrt (power[k]);
	}
}

} // namespace Tamso
