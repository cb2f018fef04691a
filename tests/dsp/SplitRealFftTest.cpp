// The shifter's split real transform against a naive DFT, in both precisions: forward, inverse,
// what the inverse ignores, the scratch of the float one, and that it matches FFTW's own real
// transform to rounding.

#include "dsp/AlignedArray.h"
#include "dsp/RealFft.h"
#include "dsp/SplitRealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using Complex = std::complex<double>;

namespace {

std::vector<Complex> naiveDft (const std::vector<double>& x)
{
	const auto n = static_cast<long long> (x.size ());
	std::vector<Complex> y (x.size ());
	for (long long k = 0; k < n; ++k)
	{
		Complex sum = 0;
		for (long long t = 0; t < n; ++t)
			sum += x[static_cast<size_t> (t)] * std::polar (1.0, -2.0 * M_PI * double ((k * t) % n) / double (n));
		y[static_cast<size_t> (k)] = sum;
	}
	return y;
}

/** Largest |a - b| relative to the largest |b|. */
template <typename A, typename B>
double relativeError (const A& a, const B& b, size_t n)
{
	double err = 0, scale = 0;
	for (size_t i = 0; i < n; ++i)
	{
		err = std::max (err, std::abs (Complex (a[i]) - Complex (b[i])));
		scale = std::max (scale, std::abs (Complex (b[i])));
	}
	return err / scale;
}

} // namespace

template <typename R>
class SplitRealFftTest : public ::testing::Test
{
public:
	// Rounding of the transform's own precision over log2 N stages.
	static constexpr double kTolerance = std::is_same_v<R, double> ? 1e-13 : 3e-6;
};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE (SplitRealFftTest, Precisions);

TYPED_TEST (SplitRealFftTest, ForwardAndInverseMatchTheDefinition)
{
	using R = TypeParam;
	for (int n : {2, 4, 8, 16, 128, 1024, 4096})
	{
		SCOPED_TRACE (n);
		const auto size = static_cast<size_t> (n);
		std::mt19937 rng (7);
		std::uniform_real_distribution<double> dist (-1.0, 1.0);
		Tamso::AlignedArray<R> x (size), back (size);
		std::vector<double> exact (size);
		for (size_t i = 0; i < size; ++i)
		{
			x[i] = static_cast<R> (dist (rng));
			exact[i] = static_cast<double> (x[i]);
		}
		Tamso::AlignedArray<Complex> y (size);
		Tamso::AlignedArray<std::complex<R>> work (size / 2 + 1);
		Tamso::SplitRealFft<R> fft;
		fft.setup (n);
		ASSERT_EQ (fft.size (), n);
		fft.forward (x.data (), y.data (), work.data ());
		for (size_t i = 0; i < size; ++i)
			ASSERT_EQ (static_cast<double> (x[i]), exact[i]) << "the input stays as it was";
		const auto expected = naiveDft (exact);
		EXPECT_LT (relativeError (y.data (), expected, size), TestFixture::kTolerance);
		EXPECT_EQ (y[0].imag (), 0.0);
		EXPECT_EQ (y[size / 2].imag (), 0.0);

		// The inverse reads the half spectrum only, and only the real parts of its ends.
		for (size_t k = size / 2 + 1; k < size; ++k)
			y[k] = Complex (1e6, -1e6);
		y[0] += Complex (0.0, 5.0);
		y[size / 2] += Complex (0.0, -5.0);
		fft.inverse (y.data (), back.data (), work.data ());
		std::vector<double> scaled (size);
		for (size_t i = 0; i < size; ++i)
			scaled[i] = n * exact[i];
		EXPECT_LT (relativeError (back.data (), scaled, size), TestFixture::kTolerance);
	}
}

TYPED_TEST (SplitRealFftTest, ForwardHalfLeavesTheUpperHalfAlone)
{
	using R = TypeParam;
	const int n = 2048;
	Tamso::AlignedArray<R> x (n);
	std::mt19937 rng (13);
	std::uniform_real_distribution<double> dist (-1.0, 1.0);
	for (int i = 0; i < n; ++i)
		x[i] = static_cast<R> (dist (rng));
	Tamso::AlignedArray<Complex> full (n), half (n);
	Tamso::AlignedArray<std::complex<R>> work (n / 2 + 1);
	for (int k = 0; k < n; ++k)
		half[k] = Complex (3.0, -3.0);
	Tamso::SplitRealFft<R> fft;
	fft.setup (n);
	fft.forward (x.data (), full.data (), work.data ());
	fft.forwardHalf (x.data (), half.data (), work.data ());
	for (int k = 0; k <= n / 2; ++k)
		ASSERT_EQ (half[k], full[k]) << k;
	for (int k = n / 2 + 1; k < n; ++k)
		ASSERT_EQ (half[k], Complex (3.0, -3.0)) << k;
}

TEST (SplitRealFft, DoubleMatchesFftwsRealTransformToRounding)
{
	for (int n : {2048, 4096, 65536})
	{
		SCOPED_TRACE (n);
		const auto size = static_cast<size_t> (n);
		Tamso::AlignedArray<double> x (size), a (size), b (size);
		std::mt19937 rng (3);
		std::uniform_real_distribution<double> dist (-1.0, 1.0);
		for (size_t i = 0; i < size; ++i)
			x[i] = dist (rng);
		Tamso::AlignedArray<Complex> ya (size), yb (size);
		Tamso::SplitRealFft<double> split;
		split.setup (n);
		Tamso::RealFft fftw;
		fftw.setup (n);
		split.forwardHalf (x.data (), ya.data ());
		fftw.forwardHalf (x.data (), yb.data ());
		EXPECT_LT (relativeError (ya.data (), yb.data (), size / 2 + 1), 1e-15 * std::log2 (n));
		split.inverse (ya.data (), a.data ());
		fftw.inverse (yb.data (), b.data ());
		EXPECT_LT (relativeError (a.data (), b.data (), size), 1e-15 * std::log2 (n));
	}
}

TEST (SplitRealFft, TheShiftersSizesArePlannedFromTheCarriedWisdom)
{
	// Every frame size of every rate and mode (2048 and 4096 points times the rate factor), in both
	// precisions: so the output is the same on every machine. Regenerate the wisdom with
	// bench/fft_wisdom when this fails.
	for (int32_t factor : {1, 2, 4, 8, 16})
		for (int32_t points : {2048 * factor, 4096 * factor})
		{
			SCOPED_TRACE (points);
			EXPECT_TRUE (Tamso::SplitRealFft<double>::plannedFromWisdom (points));
			EXPECT_TRUE (Tamso::SplitRealFft<float>::plannedFromWisdom (points));
		}
}
