/*
 * Checks the resampling kernels that ResamplingKernelTable::get returns for factors 2, 4, 8 and
 * 16, in linear and minimum phase. Each table's taps are tested for length, a zero last tap, the
 * peak position against the latency, DC gain, and their float copy. The magnitude response,
 * computed here by a direct DTFT, is held to a template. The packed spectrum must equal the DFT of
 * the zero-padded taps, and neighbouring factors must relate tap for tap.
 */
#include "dsp/RealFft.h"
#include "dsp/ResamplingKernelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <tuple>
#include <vector>

using Tamso::ResamplingKernelTable;

namespace {

// Magnitude in dB at nu (units of the internal Nyquist frequency) of the F kernel.
double magnitudeDb (const ResamplingKernelTable& e, double nu)
{
	// nu is in units of the internal Nyquist frequency and the kernel runs at F times that rate,
	// so nu = F maps to w = pi. For example, F = 2 and nu = 1 give w = pi/2.
	const double w = M_PI * nu / e.factor;
	std::complex<double> sum = 0;
	for (int32_t n = 0; n < e.tapCount; ++n)
		sum += e.taps[n] * std::polar (1.0, -w * n);
	return 20.0 * std::log10 (std::abs (sum));
}

int32_t peakIndex (const double* taps, int32_t n)
{
	// std::max_element keeps the first of equal maxima, so ties give the lowest index.
	return static_cast<int32_t> (std::max_element (taps, taps + n, [] (double a, double b) { return std::fabs (a) < std::fabs (b); }) - taps);
}

} // namespace

class KernelTable : public ::testing::TestWithParam<std::tuple<int32_t, bool>>
{
};

TEST_P (KernelTable, LengthLastTapPeakAndDcGain)
{
	const auto [F, minimumPhase] = GetParam ();
	const ResamplingKernelTable& e = ResamplingKernelTable::get (F, minimumPhase);
	// Rows are linear and minimum phase; columns follow factorIndex. The linear peak sits at
	// tapCount/2 - 1, so F = 2 with 64 taps gives 31.
	const int32_t expectedPeak[2][4] = {{31, 63, 127, 255}, {4, 9, 19, 38}};
	const int32_t f = ResamplingKernelTable::factorIndex (F);
	EXPECT_EQ (e.factor, F);
	EXPECT_EQ (e.minimumPhase, minimumPhase);
	EXPECT_EQ (e.tapCount, 32 * F);
	// Only the last tap is exactly zero; the loop below requires every earlier tap to be nonzero.
	EXPECT_EQ (e.taps[e.tapCount - 1], 0.0);
	EXPECT_EQ (e.floatTaps[e.tapCount - 1], 0.0f);
	for (int32_t n = 0; n + 1 < e.tapCount; ++n)
		EXPECT_NE (e.taps[n], 0.0) << n;
	EXPECT_EQ (peakIndex (e.taps, e.tapCount), expectedPeak[minimumPhase ? 1 : 0][f]);
	// The reported latency is the position of the largest tap.
	EXPECT_EQ (e.latency, expectedPeak[minimumPhase ? 1 : 0][f]);
	double dc = 0;
	for (int32_t n = 0; n < e.tapCount; ++n)
		dc += e.taps[n];
	// Minimum-phase DC gain is only bounded to a narrow band, while the linear kernel is pinned to
	// 2e-15.
	if (minimumPhase)
	{
		EXPECT_GE (dc, 0.99768);
		EXPECT_LE (dc, 0.99773);
	}
	else
		EXPECT_NEAR (dc, 0.9976733739549246, 2e-15);
	for (int32_t n = 0; n < e.tapCount; ++n)
		ASSERT_EQ (e.floatTaps[n], static_cast<float> (e.taps[n])) << n;
}

TEST (KernelTable, LinearPhaseIsSymmetricAboutItsCentre)
{
	for (int32_t F : {2, 4, 8, 16})
	{
		const ResamplingKernelTable& e = ResamplingKernelTable::get (F, false);
		// For F = 2, c = 31 and m reaches 31, so c + m = 62; the zero tap 63 lies outside the
		// symmetry.
		const int32_t c = e.tapCount / 2 - 1;
		for (int32_t m = 1; m <= c; ++m)
			ASSERT_EQ (e.taps[c - m], e.taps[c + m]) << F << " m " << m;
	}
}

TEST_P (KernelTable, MagnitudeMeetsTemplate)
{
	const auto [F, minimumPhase] = GetParam ();
	const ResamplingKernelTable& e = ResamplingKernelTable::get (F, minimumPhase);
	// Passband, 0 .. 0.8 of the internal Nyquist frequency.
	for (double nu = 0; nu <= 0.8; nu += 0.0025)
	{
		const double db = magnitudeDb (e, nu);
		ASSERT_GE (db, -0.021) << nu;
		ASSERT_LE (db, 0.006) << nu;
	}
	// Transition points: the upper ones within 0.3 dB, the two deepest at least as far down.
	const struct
	{
		double nu, db;
	} points[] = {{0.9, -1.06}, {0.936, -3.05}, {0.968, -6.2}, {1.0, -10.9}, {1.05, -22.4}};
	for (const auto& p : points)
		EXPECT_NEAR (magnitudeDb (e, p.nu), p.db, 0.3) << p.nu;
	EXPECT_LE (magnitudeDb (e, 1.1), -40.3) << "1.1";
	EXPECT_LE (magnitudeDb (e, 1.144), -60.0) << "1.144";
	// Stop band, 1.2 up to the kernel's own Nyquist frequency (F).
	const double limit = minimumPhase ? -76.0 : -80.0;
	double worst = -400;
	// The stop band is scanned in steps of 0.001 up to nu = F, the kernel's own Nyquist frequency.
	for (double nu = 1.2; nu <= F; nu += 0.001)
		worst = std::max (worst, magnitudeDb (e, nu));
	EXPECT_LE (worst, limit);
	if (minimumPhase)
	{
		// Same magnitude as the linear-phase kernel within 0.2 dB down to -40 dB.
		const ResamplingKernelTable& lin = ResamplingKernelTable::get (F, false);
		for (double nu = 0; nu <= 1.1; nu += 0.002)
		{
			const double ref = magnitudeDb (lin, nu);
			// The comparison stops at the first frequency where the linear kernel falls below -40
			// dB.
			if (ref < -40)
				break;
			ASSERT_NEAR (magnitudeDb (e, nu), ref, 0.2) << nu;
		}
	}
}

TEST_P (KernelTable, PackedSpectrumIsTheDftOfTheZeroPaddedTaps)
{
	const auto [F, minimumPhase] = GetParam ();
	const ResamplingKernelTable& e = ResamplingKernelTable::get (F, minimumPhase);
	const int32_t n = e.tapCount;
	// The spectrum is that of the taps zero-padded to 2n points.
	const int32_t points = 2 * n;
	for (int32_t k : {0, 1, 2, n / 3, n / 2, n - 1, n})
	{
		std::complex<double> sum = 0;
		for (int32_t t = 0; t < n; ++t)
			sum += e.taps[t] * std::polar (1.0, -2.0 * M_PI * double ((static_cast<int64_t> (k) * t) % points) / points);
		if (k == 0)
			EXPECT_NEAR (e.spectrum[0], sum.real (), 1e-12);
		else if (k == n)
			EXPECT_NEAR (e.spectrum[1], sum.real (), 1e-12);
		else
		{
			EXPECT_NEAR (e.spectrum[2 * k], sum.real (), 1e-12) << k;
			EXPECT_NEAR (e.spectrum[2 * k + 1], sum.imag (), 1e-12) << k;
		}
	}
}

INSTANTIATE_TEST_SUITE_P (FactorAndPhase, KernelTable,
                          ::testing::Combine (::testing::Values (2, 4, 8, 16), ::testing::Bool ()),
                          [] (const auto& info) {
	                          // This gives test names such as F2Linear or F16Minimum.
	                          return "F" + std::to_string (std::get<0> (info.param))
	                                 + (std::get<1> (info.param) ? "Minimum" : "Linear");
                          });

TEST (KernelTable, LinearPhaseReferenceTapsForFactor2)
{
	const ResamplingKernelTable& e = ResamplingKernelTable::get (2, false);
	// The tolerance is relative to the expected value, with 1e-3 as the smallest scale, so tiny
	// taps are still compared against an absolute 4e-16e-3.
	auto near = [] (double a, double b) { return std::fabs (a - b) <= 4e-16 * std::max (std::fabs (b), 1e-3); };
	EXPECT_PRED2 (near, e.taps[31], 0.483977870414363);
	EXPECT_PRED2 (near, e.taps[30], 0.31664181301252964);
	EXPECT_PRED2 (near, e.taps[32], 0.31664181301252964);
	EXPECT_PRED2 (near, e.taps[29], 0.0157145030640835);
	EXPECT_PRED2 (near, e.taps[33], 0.0157145030640835);
	EXPECT_NEAR (e.taps[0], 3.6015191640648148e-06, 1e-20);
	EXPECT_NEAR (e.taps[62], 3.6015191640648148e-06, 1e-20);
	EXPECT_EQ (e.taps[63], 0.0);
}

TEST (KernelTable, MinimumPhaseFactor2StartsLikeTheReference)
{
	// Our own derivation: the leading taps follow the reference shape to within 0.012.
	const ResamplingKernelTable& e = ResamplingKernelTable::get (2, true);
	const double ref[6] = {0.0092438446, 0.0599472985, 0.1854493480, 0.3448656870, 0.3934386208, 0.2186706761};
	for (int32_t i = 0; i < 6; ++i)
		EXPECT_NEAR (e.taps[i], ref[i], 0.012) << i;
}

TEST (KernelTable, CentreTapsAndHalfTapRelationBetweenFactors)
{
	const double centres[4] = {0.483977870414363, 0.24200474659548238, 0.12101818468604203, 0.060524903731321855};
	for (int32_t f = 0; f < 4; ++f)
	{
		// 2 << f walks through 2, 4, 8 and 16.
		const ResamplingKernelTable& e = ResamplingKernelTable::get (2 << f, false);
		EXPECT_NEAR (e.taps[e.tapCount / 2 - 1], centres[f], 1e-16) << e.factor;
		if (f > 0)
		{
			EXPECT_GT (centres[f], 0.5 * centres[f - 1]);
		}
	}
	for (int32_t F : {2, 4, 8})
	{
		const ResamplingKernelTable& a = ResamplingKernelTable::get (F, false);
		const ResamplingKernelTable& b = ResamplingKernelTable::get (2 * F, false);
		const int32_t ca = a.tapCount / 2 - 1;
		const int32_t cb = b.tapCount / 2 - 1;
		for (int32_t m = 1; m <= ca; ++m)
		{
			// Doubling the factor halves the taps and spreads them: the 2F tap at offset 2m from
			// the centre is exactly half the F tap at offset m. For F = 2, b.taps[65] equals 0.5 *
			// a.taps[32].
			ASSERT_EQ (b.taps[cb + 2 * m], 0.5 * a.taps[ca + m]) << F << " m " << m;
			ASSERT_EQ (b.taps[cb - 2 * m], 0.5 * a.taps[ca - m]) << F << " m " << m;
		}
	}
}

TEST (KernelTable, ConvolverTransformSizesArePlannedAtLoad)
{
	// These sizes equal 2 * tapCount for F = 2 to 16, the transform length of the packed spectrum.
	for (int32_t n : {128, 256, 512, 1024})
		EXPECT_TRUE (Tamso::RealFft::isPrepared (n)) << n;
}
