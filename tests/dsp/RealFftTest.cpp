/*
 * Checks RealFft, a transform of real input, against a direct O(n^2) DFT and against its own
 * results. Parameterized tests cover several power-of-two sizes: forward must match the DFT
 * without changing its input, inverse must read only bins 0..n/2 and return n times the input, and
 * forwardHalf must write only bins 0..n/2. Other tests run setup from eight threads at once and
 * then query the static isPrepared, check that a copy-assigned instance gives identical output,
 * and round-trip the two largest sizes.
 */
#include "dsp/AlignedArray.h"
#include "dsp/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

using Tamso::AlignedArray;
using Tamso::RealFft;
using Complex = std::complex<double>;

namespace {

// Reference transform y[k] = sum of x[t] e^(-2 pi i k t / n), computed term by term.
std::vector<Complex> naiveDft (const double* x, int n)
{
	std::vector<Complex> y (static_cast<size_t> (n));
	for (int k = 0; k < n; ++k)
	{
		Complex sum = 0;
		for (int t = 0; t < n; ++t)
		{
			// Reducing k*t mod n keeps the angle within one turn so cos and sin stay accurate; the
			// long long product cannot overflow int. Example: k=3, t=5, n=8 gives 15 % 8 = 7, so
			// the angle is -2 pi * 7/8.
			double angle = -2.0 * M_PI * double ((static_cast<long long> (k) * t) % n) / double (n);
			sum += x[t] * Complex (std::cos (angle), std::sin (angle));
		}
		y[static_cast<size_t> (k)] = sum;
	}
	return y;
}

} // namespace

class RealFftSizes : public ::testing::TestWithParam<int>
{
};

TEST_P (RealFftSizes, ForwardMatchesNaiveDftAndLeavesInputAlone)
{
	const int n = GetParam ();
	AlignedArray<double> x (static_cast<size_t> (n));
	AlignedArray<Complex> y (static_cast<size_t> (n));
	// A fixed seed makes every run use the same input.
	std::mt19937 rng (7);
	std::uniform_real_distribution<double> dist (-1.0, 1.0);
	for (int i = 0; i < n; ++i)
		x[i] = dist (rng);
	// Kept aside to prove afterwards that forward did not write into x.
	std::vector<double> copy (x.data (), x.data () + n);

	RealFft fft;
	// A default-constructed transform reports size 0 until setup.
	EXPECT_EQ (fft.size (), 0);
	fft.setup (n);
	EXPECT_EQ (fft.size (), n);
	fft.forward (x.data (), y.data ());

	for (int i = 0; i < n; ++i)
		ASSERT_EQ (x[i], copy[static_cast<size_t> (i)]);
	auto expected = naiveDft (copy.data (), n);
	for (int k = 0; k < n; ++k)
	{
		// Rounding error builds up over n terms, so the tolerance scales with n.
		EXPECT_NEAR (y[k].real (), expected[static_cast<size_t> (k)].real (), 1e-9 * n) << "bin " << k;
		EXPECT_NEAR (y[k].imag (), expected[static_cast<size_t> (k)].imag (), 1e-9 * n) << "bin " << k;
	}
	// Exact equality: for real input the DC and Nyquist bins must come out purely real with no
	// rounding residue.
	EXPECT_EQ (y[0].imag (), 0.0);
	EXPECT_EQ (y[n / 2].imag (), 0.0);
}

TEST_P (RealFftSizes, InverseOfForwardIsNTimesInputAndIgnoresUpperHalf)
{
	const int n = GetParam ();
	AlignedArray<double> x (static_cast<size_t> (n));
	AlignedArray<double> back (static_cast<size_t> (n));
	AlignedArray<Complex> y (static_cast<size_t> (n));
	std::mt19937 rng (11);
	std::uniform_real_distribution<double> dist (-1.0, 1.0);
	for (int i = 0; i < n; ++i)
		x[i] = dist (rng);
	RealFft fft;
	fft.setup (n);
	fft.forward (x.data (), y.data ());
	// Bins above Nyquist get large garbage; inverse must rebuild them from the lower half by
	// conjugate symmetry.
	for (int k = n / 2 + 1; k < n; ++k)
		y[k] = Complex (1e6, -1e6); // must be ignored
	fft.inverse (y.data (), back.data ());
	for (int i = 0; i < n; ++i)
		EXPECT_NEAR (back[i], n * x[i], 1e-9 * n);
}

TEST_P (RealFftSizes, ForwardHalfIsForwardUpToNyquistAndLeavesTheRestAlone)
{
	const int n = GetParam ();
	AlignedArray<double> x (static_cast<size_t> (n));
	AlignedArray<Complex> full (static_cast<size_t> (n)), half (static_cast<size_t> (n));
	std::mt19937 rng (13);
	std::uniform_real_distribution<double> dist (-1.0, 1.0);
	for (int i = 0; i < n; ++i)
		x[i] = dist (rng);
	// Sentinel values reveal any write past bin n/2.
	for (int k = 0; k < n; ++k)
		half[k] = Complex (3.0, -3.0);
	RealFft fft;
	fft.setup (n);
	fft.forward (x.data (), full.data ());
	fft.forwardHalf (x.data (), half.data ());
	for (int k = 0; k <= n / 2; ++k)
		ASSERT_EQ (half[k], full[k]) << k;
	for (int k = n / 2 + 1; k < n; ++k)
		ASSERT_EQ (half[k], Complex (3.0, -3.0)) << k;
}

// Size 2 is the smallest case, holding only the DC and Nyquist bins.
INSTANTIATE_TEST_SUITE_P (Sizes, RealFftSizes, ::testing::Values (2, 8, 128, 1024, 4096));

TEST (RealFft, ConcurrentSetupFromSeveralThreadsSharesPlans)
{
	std::vector<std::thread> threads;
	std::vector<int> ok (8, 0);
	for (int t = 0; t < 8; ++t)
		threads.emplace_back ([t, &ok] {
			// Each transform must work once set up: an impulse at 1 has the spectrum e^(-2 pi i k / n).
			bool works = true;
			for (int n : {256, 512, 2048, 8192, 16384})
			{
				// Even threads ask for 256..16384 and odd threads for 512..32768, so the sizes 512
				// and 16384 are requested by both groups concurrently.
				const int32_t size = n * (1 + t % 2);
				RealFft fft;
				fft.setup (size);
				works &= fft.size () == size;
				// The expected spectrum assumes every element except x[1] is zero, making x a unit
				// impulse.
				AlignedArray<double> x (static_cast<size_t> (size), true);
				AlignedArray<Complex> y (static_cast<size_t> (size), true);
				x[1] = 1.0;
				fft.forward (x.data (), y.data ());
				// A step of size/16 samples nine bins from 0 through size/2.
				for (int32_t k = 0; k <= size / 2; k += size / 16)
					works &= std::abs (y[static_cast<size_t> (k)] - std::polar (1.0, -2.0 * M_PI * k / size)) < 1e-12;
			}
			ok[static_cast<size_t> (t)] = works ? 1 : 0;
		});
	for (auto& th : threads)
		th.join ();
	for (int v : ok)
		EXPECT_EQ (v, 1);
	EXPECT_TRUE (RealFft::isPrepared (16384));
	// 32768 is requested only by odd threads, as 16384 doubled.
	EXPECT_TRUE (RealFft::isPrepared (32768));
}

TEST (RealFft, CopyIsAHandleOnTheSamePlans)
{
	const int n = 4096;
	// Planning happens here, so the setup and assignment below find the plans already prepared.
	RealFft::prepare (n);
	ASSERT_TRUE (RealFft::isPrepared (n));
	RealFft original;
	original.setup (n);
	RealFft copy;
	copy = original; // no planning, no lock: what a mode change on the audio thread does
	EXPECT_EQ (copy.size (), n);
	AlignedArray<double> x (n), a (n), b (n);
	AlignedArray<Complex> ya (n), yb (n);
	std::mt19937 rng (5);
	std::uniform_real_distribution<double> dist (-1.0, 1.0);
	for (int i = 0; i < n; ++i)
		x[i] = dist (rng);
	original.forward (x.data (), ya.data ());
	copy.forward (x.data (), yb.data ());
	// Exact equality: both instances must compute identically.
	for (int k = 0; k < n; ++k)
		ASSERT_EQ (ya[k], yb[k]);
	original.inverse (ya.data (), a.data ());
	copy.inverse (yb.data (), b.data ());
	for (int i = 0; i < n; ++i)
		ASSERT_EQ (a[i], b[i]);
}

TEST (RealFft, LargestShifterSizesRoundTrip)
{
	for (int n : {32768, 65536})
	{
		AlignedArray<double> x (n), back (n);
		AlignedArray<Complex> y (n);
		for (int i = 0; i < n; ++i)
			x[i] = std::sin (0.001 * i * i) + 0.25;
		RealFft fft;
		fft.setup (n);
		fft.forward (x.data (), y.data ());
		EXPECT_EQ (y[0].imag (), 0.0);
		EXPECT_EQ (y[n / 2].imag (), 0.0);
		EXPECT_NEAR (y[0].real (), [&] {
			double s = 0;
			for (int i = 0; i < n; ++i)
				s += x[i];
			return s;
		}(), 1e-6 * n);
		// Every 997th bin is checked for exact conjugate symmetry.
		for (int k = 1; k < n / 2; k += 997)
			ASSERT_EQ (y[n - k], std::conj (y[k])) << k;
		fft.inverse (y.data (), back.data ());
		for (int i = 0; i < n; ++i)
			ASSERT_NEAR (back[i], n * x[i], 1e-8 * n) << i;
	}
}
