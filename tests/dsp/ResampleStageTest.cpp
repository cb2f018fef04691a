/*
 * Tests the oversampling stages and the FFT convolver behind them. `Stages` builds three
 * `CResampleStage` objects through `configureResamplingStages` for one host rate. It then runs B
 * and C in place on one buffer, passing B's returned bit on to C as its silence input. The tests
 * check the internal rate and reported latency per rate, and that a phase change keeps buffer
 * addresses. They check that arbitrary block splits match one long block and that the FFT and
 * direct forms agree. They also check the decimation grid, the convolver against a plain causal
 * convolution, settling and flushing, and the post filter's biquad gain.
 */
#include "dsp/FftConvolver.h"
#include "dsp/ResampleStage.h"
#include "dsp/ResamplingKernelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

using namespace Tamso;

namespace {

template <typename T>
struct Stages
{
	CResampleStage<T> a {true};
	CResampleStage<T> b {false};
	CResampleStage<T> c {true};
	int32_t upsampledRate = -1;
	int32_t internalRate = -1;
	float latencySeconds = 0;

	// `configureResamplingStages` writes `upsampledRate`, `internalRate` and `latencySeconds`
	// through its reference arguments. The maximum block size is set on each stage only after
	// configuration.
	Stages (int32_t hostRate, bool minimumPhase, uint64_t maxBlock)
	{
		configureResamplingStages (a, b, c, hostRate, 1, minimumPhase, upsampledRate, internalRate, latencySeconds);
		a.setMaxBlockSize (maxBlock);
		b.setMaxBlockSize (maxBlock);
		c.setMaxBlockSize (maxBlock);
	}

	// Overrides the form the stages picked during construction, so that the same input can go
	// through either form. Stage A is left alone.
	void forceForm (bool direct)
	{
		b.filter.directForm = direct ? 1 : 0;
		c.filter.directForm = direct ? 1 : 0;
	}

	// Stages B and C as the chain runs them, in place.
	bool run (T* buffer, int32_t count, bool silent)
	{
		// The output counts are discarded. The in-place buffer holds the result.
		int32_t outB = 0, outC = 0;
		bool bit = b.process (buffer, buffer, count, silent, outB, false, false);
		// C's silence input is B's return value, and the method returns C's bit.
		return c.process (buffer, buffer, count, bit, outC, true, true);
	}
};

template <typename T>
std::vector<T> noise (size_t n, uint32_t seed)
{
	// A fixed seed makes the noise repeatable, so two runs with the same seed see identical input.
	std::mt19937 rng (seed);
	std::uniform_real_distribution<double> dist (-1.0, 1.0);
	std::vector<T> x (n);
	for (auto& v : x)
		v = static_cast<T> (dist (rng));
	return x;
}

template <typename T>
double maxAbsDiff (const std::vector<T>& a, const std::vector<T>& b)
{
	double d = 0;
	// Walks `a`'s length, so `b` must be at least as long.
	for (size_t i = 0; i < a.size (); ++i)
		d = std::max (d, std::fabs (double (a[i]) - double (b[i])));
	return d;
}

// The processor's stage latency: (float) rate x latencySeconds, rounded for linear phase, truncated.
uint32_t reportedLatency (int32_t hostRate, float latencySeconds, bool minimumPhase)
{
	// For example, 62.4 samples becomes 62 for linear phase, and 8.7 samples truncates to 8 for
	// minimum phase. Zero or negative products give 0.
	float samples = static_cast<float> (hostRate) * latencySeconds;
	if (!minimumPhase)
		samples = std::round (samples);
	return samples > 0.0f ? static_cast<uint32_t> (samples) : 0u;
}

template <typename T>
std::vector<T> runInBlocks (Stages<T>& s, std::vector<T> x, const std::vector<int32_t>& blocks)
{
	// `x` is taken by value, so the caller's signal is untouched. The block lengths must not sum
	// past `x.size()`.
	size_t pos = 0;
	for (int32_t n : blocks)
	{
		s.run (x.data () + pos, n, false);
		pos += static_cast<size_t> (n);
	}
	return x;
}

std::vector<int32_t> randomBlocks (int32_t total, int32_t maxBlock, uint32_t seed)
{
	std::mt19937 rng (seed);
	std::uniform_int_distribution<int32_t> dist (1, maxBlock);
	std::vector<int32_t> blocks;
	for (int32_t left = total; left > 0;)
	{
		// Each draw lies in 1..`maxBlock`, and the last one is trimmed so the lengths sum exactly
		// to `total`. With `total` 10 and draws 7 then 6, the blocks are 7 and 3.
		const int32_t n = std::min (left, dist (rng));
		blocks.push_back (n);
		left -= n;
	}
	return blocks;
}

} // namespace

//----------------------------------------------------------------------------------------------
// Configuration and latency

struct RateRow
{
	int32_t rate;
	int32_t internalRate;
	// Expected `b.factor`, which equals `rate` / `internalRate` in every row.
	int32_t factor;
	// Expected results of `reportedLatency` in host-rate samples, one for each phase.
	uint32_t minimumLatency;
	uint32_t linearLatency;
};

class StageLatency : public ::testing::TestWithParam<RateRow>
{
};

template <typename T>
void checkLatency (const RateRow& row)
{
	for (bool minimumPhase : {true, false})
	{
		Stages<T> s (row.rate, minimumPhase, 512);
		EXPECT_EQ (s.upsampledRate, row.rate);
		EXPECT_EQ (s.internalRate, row.internalRate);
		// Stage A stays inactive in every row, since `upsampledRate` must equal the host rate.
		EXPECT_EQ (s.a.flags & kStageActive, 0);
		EXPECT_EQ (s.b.factor, row.factor);
		EXPECT_EQ (row.factor == 1 ? 0 : kStageActive, s.b.flags & kStageActive);
		EXPECT_EQ (row.factor == 1 ? 0 : kStageActive, s.c.flags & kStageActive);
		EXPECT_EQ (s.b.flags & kStagePostFilter, 0);
		// Only stage C carries the post filter, and only when the factor exceeds 1.
		EXPECT_EQ (row.factor == 1 ? 0 : kStagePostFilter, s.c.flags & kStagePostFilter);
		EXPECT_EQ (reportedLatency (row.rate, s.latencySeconds, minimumPhase),
		           minimumPhase ? row.minimumLatency : row.linearLatency)
		    << row.rate << (minimumPhase ? " minimum" : " linear");
		if (row.factor > 1)
		{
			// For F = 2 this is 63, the value the settling test relies on.
			EXPECT_EQ (s.b.tailLength, 32 * row.factor - 1);
			EXPECT_EQ (s.c.tailLength, 32 * row.factor - 1);
			// `resamplingLatency` must report the same value as the kernel table entry.
			EXPECT_EQ (resamplingLatency (row.factor, minimumPhase),
			           ResamplingKernelTable::get (row.factor, minimumPhase).latency);
		}
	}
}

TEST_P (StageLatency, InternalRateAndReportedLatencyDouble) { checkLatency<double> (GetParam ()); }
TEST_P (StageLatency, InternalRateAndReportedLatencyFloat) { checkLatency<float> (GetParam ()); }

// The linear latency in each row is 32 × factor − 2, for example 32 × 4 − 2 = 126. Test names are
// the rate.
INSTANTIATE_TEST_SUITE_P (Rates, StageLatency,
                          ::testing::Values (RateRow {44100, 44100, 1, 0, 0}, RateRow {48000, 48000, 1, 0, 0},
                                             RateRow {88200, 44100, 2, 8, 62}, RateRow {96000, 48000, 2, 8, 62},
                                             RateRow {176400, 44100, 4, 18, 126}, RateRow {192000, 48000, 4, 18, 126},
                                             RateRow {352800, 44100, 8, 38, 254}, RateRow {384000, 48000, 8, 38, 254},
                                             RateRow {705600, 44100, 16, 76, 510}, RateRow {768000, 48000, 16, 76, 510}),
                          [] (const auto& info) { return std::to_string (info.param.rate); });

TEST (StageConfiguration, InactiveStagesPassTheBlockAndTheSilenceBit)
{
	Stages<double> s (48000, true, 256);
	std::vector<double> x = noise<double> (256, 1);
	const auto copy = x;
	int32_t out = 0;
	// With the stages inactive at 48 kHz, each stage returns the silence bit it was given and
	// reports the full 256 samples. The buffer stays bit-identical.
	EXPECT_TRUE (s.b.process (x.data (), x.data (), 256, true, out, false, false));
	EXPECT_EQ (out, 256);
	EXPECT_FALSE (s.c.process (x.data (), x.data (), 256, false, out, true, true));
	EXPECT_EQ (x, copy);
	EXPECT_EQ (s.latencySeconds, 0.0f);
}

TEST (StageConfiguration, PhaseChangeLoadsKernelsInPlace)
{
	// Minimum phase first, then reconfigured to linear phase. All seven buffers must keep their
	// addresses, so the kernels are written into the existing storage.
	Stages<double> s (192000, true, 512);
	const void* before[] = {s.b.filter.taps.data (), s.b.filter.tail.data (), s.b.filter.work.data (),
	                        s.c.filter.taps.data (), s.c.filter.tail.data (), s.c.filter.reversedTaps.data (),
	                        s.c.filter.kernelSpectrum.data ()};
	float latency = 0;
	int32_t up = 0, internal = 0;
	configureResamplingStages (s.a, s.b, s.c, 192000, 1, false, up, internal, latency);
	const void* after[] = {s.b.filter.taps.data (), s.b.filter.tail.data (), s.b.filter.work.data (),
	                       s.c.filter.taps.data (), s.c.filter.tail.data (), s.c.filter.reversedTaps.data (),
	                       s.c.filter.kernelSpectrum.data ()};
	for (size_t i = 0; i < std::size (before); ++i)
		EXPECT_EQ (before[i], after[i]) << i;
	// The index evaluates to 63. C's tap equals the table tap times the factor 4.
	EXPECT_EQ (s.c.filter.taps[63 * 4 / 4 + 0], ResamplingKernelTable::get (4, false).taps[63] * 4.0);
	EXPECT_EQ (reportedLatency (192000, latency, false), 126u);
}

//----------------------------------------------------------------------------------------------
// Block-length independence and the two forms

class StagePair : public ::testing::TestWithParam<std::tuple<int32_t, bool>>
{
};

template <typename T>
void checkBlockLengthIndependence (int32_t rate, bool minimumPhase, double tolerance)
{
	// The reference runs all 3000 samples in one call, because its maximum block equals `total`.
	const int32_t total = 3000;
	const std::vector<T> x = noise<T> (total, 5);
	for (bool direct : {false, true})
	{
		Stages<T> whole (rate, minimumPhase, total);
		whole.forceForm (direct);
		const auto reference = runInBlocks (whole, x, {total});
		for (uint32_t seed : {1u, 2u, 3u})
		{
			Stages<T> split (rate, minimumPhase, 97);
			split.forceForm (direct);
			const auto y = runInBlocks (split, x, randomBlocks (total, 97, seed));
			EXPECT_LE (maxAbsDiff (y, reference), tolerance) << rate << (direct ? " direct" : " fft") << " seed " << seed;
		}
		// Odd lengths only (the case that broke the grid at 88.2 and 96 kHz).
		Stages<T> odd (rate, minimumPhase, 63);
		odd.forceForm (direct);
		std::vector<int32_t> blocks;
		for (int32_t left = total, k = 0; left > 0; ++k)
		{
			// Lengths cycle through 1, 3, …, 61. For example, k = 30 gives 61 and k = 31 gives 1
			// again. All stay within the maximum block of 63.
			const int32_t n = std::min (left, 2 * (k % 31) + 1);
			blocks.push_back (n);
			left -= n;
		}
		EXPECT_LE (maxAbsDiff (runInBlocks (odd, x, blocks), reference), tolerance) << rate << " odd";
	}
}

TEST_P (StagePair, RandomBlockLengthsGiveTheOutputOfOneLongBlock)
{
	const auto [rate, minimumPhase] = GetParam ();
	checkBlockLengthIndependence<double> (rate, minimumPhase, 1e-12);
	// Float gets a looser bound, since its rounding differs between block splits and forms.
	checkBlockLengthIndependence<float> (rate, minimumPhase, 2e-5);
}

template <typename T>
void checkFormsAgree (int32_t rate, bool minimumPhase, double tolerance)
{
	const int32_t total = 2000;
	const std::vector<T> x = noise<T> (total, 9);
	// Both forms receive the same random split, so only the form differs.
	const auto blocks = randomBlocks (total, 300, 4);
	Stages<T> fftForm (rate, minimumPhase, 300);
	fftForm.forceForm (false);
	Stages<T> directForm (rate, minimumPhase, 300);
	directForm.forceForm (true);
	EXPECT_LE (maxAbsDiff (runInBlocks (fftForm, x, blocks), runInBlocks (directForm, x, blocks)), tolerance) << rate;
}

TEST_P (StagePair, FftAndDirectFormsAgree)
{
	const auto [rate, minimumPhase] = GetParam ();
	checkFormsAgree<double> (rate, minimumPhase, 1e-12);
	checkFormsAgree<float> (rate, minimumPhase, 2e-5);
}

TEST_P (StagePair, BlockLengthsThatAreMultiplesOfTheFactorKeepTheGridAtZero)
{
	const auto [rate, minimumPhase] = GetParam ();
	Stages<double> s (rate, minimumPhase, 512);
	std::vector<double> x = noise<double> (512, 3);
	const int32_t F = s.b.factor;
	// 16F samples is a whole number of periods, so both phases return to 0.
	s.run (x.data (), 16 * F, false);
	EXPECT_EQ (s.b.filter.decimationPhase, 0);
	EXPECT_EQ (s.c.filter.decimationPhase, 0);
	s.run (x.data (), 3, false);
	// The factors here are powers of two, so this is 3 mod F. F = 2 gives 1, and F = 4 gives 3.
	EXPECT_EQ (s.b.filter.decimationPhase, 3 & (F - 1));
	EXPECT_EQ (s.c.filter.decimationPhase, s.b.filter.decimationPhase);
}

// The rates give factors 2, 4, 8 and 16 with both phases.
INSTANTIATE_TEST_SUITE_P (RatesAndPhases, StagePair,
                          ::testing::Combine (::testing::Values (96000, 192000, 384000, 768000), ::testing::Bool ()),
                          [] (const auto& info) {
	                          return std::to_string (std::get<0> (info.param)) + (std::get<1> (info.param) ? "Minimum" : "Linear");
                          });

//----------------------------------------------------------------------------------------------
// The convolver against a naive convolution

namespace {

template <typename T>
std::vector<double> naiveConvolution (const std::vector<T>& x, const T* taps, int32_t n)
{
	// Accumulates in double and treats samples before `x[0]` as zero: y[i] is the sum over k < n
	// and k ≤ i of `taps[k]` × `x[i − k]`.
	std::vector<double> y (x.size (), 0.0);
	for (size_t i = 0; i < x.size (); ++i)
		for (int32_t k = 0; k < n && static_cast<size_t> (k) <= i; ++k)
			y[i] += double (taps[k]) * double (x[i - static_cast<size_t> (k)]);
	return y;
}

} // namespace

class Convolver : public ::testing::TestWithParam<std::tuple<int32_t, bool>>
{
};

template <typename T>
void checkAgainstNaive (int32_t F, bool direct, double tolerance)
{
	const ResamplingKernelTable& e = ResamplingKernelTable::get (F, false);
	const T* table;
	if constexpr (std::is_same_v<T, float>)
		table = e.floatTaps;
	else
		table = e.taps;
	// Blocks: a first chunk shorter than the tail right after the kernel is loaded, then others.
	const std::vector<int32_t> blocks = {16, 5, e.tapCount, 3 * e.tapCount + 7, 1, 40};
	int32_t total = 0;
	for (int32_t b : blocks)
		total += b;

	for (bool upsampler : {true, false})
	{
		CFftConvolver<T> c (upsampler);
		// The interpolating form gets gain F and the decimating form gain 1. The expected signal
		// uses `c.taps`, so it already includes this scale.
		c.setKernel (static_cast<uint64_t> (e.tapCount), e.spectrum, table, T (upsampler ? F : 1));
		c.chooseForm (0);
		// Overrides the form that `chooseForm` picked.
		c.directForm = direct ? 1 : 0;
		std::vector<T> x = noise<T> (static_cast<size_t> (total), 17);
		if (upsampler)
			for (int32_t i = 0; i < total; ++i)
				if (i % F != 1 % F)
					x[static_cast<size_t> (i)] = 0; // zero-stuffed, grid offset 1 (mod F)
		const auto expected = naiveConvolution (x, c.taps.data (), e.tapCount);
		std::vector<T> y = x;
		int32_t pos = 0;
		for (int32_t b : blocks)
		{
			// This is the local index of the first grid position (global index ≡ 1 mod F) in the
			// block. For F = 4 and `pos` = 16, the value is ((−15 % 4) + 4) % 4 = 1, which is
			// global 17. For `pos` = 21 it is 0.
			const int32_t offset = ((1 - pos) % F + F) % F;
			c.process (y.data () + pos, b, F, offset);
			pos += b;
		}
		for (int32_t i = 0; i < total; ++i)
		{
			if (!upsampler && (i % F) != 1 % F)
				continue; // the decimating form computes only the kept positions
			ASSERT_NEAR (double (y[static_cast<size_t> (i)]), expected[static_cast<size_t> (i)], tolerance)
			    << "F " << F << (upsampler ? " interpolating" : " decimating") << (direct ? " direct" : " fft") << " at " << i;
		}
	}
}

TEST_P (Convolver, MatchesNaiveConvolutionAlsoRightAfterTheKernelIsLoaded)
{
	const auto [F, direct] = GetParam ();
	checkAgainstNaive<double> (F, direct, 1e-12);
	// The float bound grows with F, since the taps are larger for bigger factors.
	checkAgainstNaive<float> (F, direct, 2e-5 * F);
}

INSTANTIATE_TEST_SUITE_P (FactorAndForm, Convolver, ::testing::Combine (::testing::Values (2, 4, 8, 16), ::testing::Bool ()),
                          [] (const auto& info) {
	                          return "F" + std::to_string (std::get<0> (info.param)) + (std::get<1> (info.param) ? "Direct" : "Fft");
                          });

TEST (Convolver, ImpulseReproducesTheScaledTapsAfterTheLatency)
{
	const ResamplingKernelTable& e = ResamplingKernelTable::get (2, false);
	CFftConvolver<double> c (true);
	c.setKernel (64, e.spectrum, e.taps, 2.0);
	c.chooseForm (1000);
	std::vector<double> x (64, 0.0);
	// Zeros are fed first so that the impulse meets a full tail.
	c.process (x.data (), 64, 2, 0); // validTail reaches N - 1
	x.assign (128, 0.0);
	x[0] = 1.0;
	c.process (x.data (), 128, 2, 0);
	for (int32_t i = 0; i < 64; ++i)
		EXPECT_NEAR (x[static_cast<size_t> (i)], 2.0 * e.taps[i], 1e-15) << i;
	// The largest output falls at index 31 of the 64-tap response.
	EXPECT_EQ (std::max_element (x.begin (), x.end ()) - x.begin (), 31);
}

TEST (Convolver, KernelChangeForgetsThePreviousTail)
{
	for (bool direct : {false, true})
	{
		CFftConvolver<double> c (true);
		const ResamplingKernelTable& lin = ResamplingKernelTable::get (4, false);
		const ResamplingKernelTable& min = ResamplingKernelTable::get (4, true);
		c.setKernel (128, lin.spectrum, lin.taps, 4.0);
		c.chooseForm (100);
		c.directForm = direct ? 1 : 0;
		std::vector<double> x = noise<double> (200, 2);
		// Noise leaves history in the tail before the kernel changes.
		c.process (x.data (), 200, 4, 0);
		const double* tapsBefore = c.taps.data ();
		c.setKernel (128, min.spectrum, min.taps, 4.0);
		EXPECT_EQ (c.taps.data (), tapsBefore);
		EXPECT_EQ (c.validTail, 0);
		std::vector<double> z (200, 0.0);
		// Zero input must give exact zeros, so no sample of the earlier noise leaks through after
		// `setKernel`.
		c.process (z.data (), 200, 4, 0);
		for (double v : z)
			ASSERT_EQ (v, 0.0);
	}
}

TEST (Convolver, DirectFormThresholdsPerTapCountAndSampleType)
{
	EXPECT_EQ (CFftConvolver<double>::directFormThreshold (64), 52u);
	EXPECT_EQ (CFftConvolver<double>::directFormThreshold (128), 50u);
	EXPECT_EQ (CFftConvolver<double>::directFormThreshold (256), 43u);
	EXPECT_EQ (CFftConvolver<double>::directFormThreshold (512), 44u);
	// For float, 64 and 128 taps return the largest `uint32_t`.
	EXPECT_EQ (CFftConvolver<float>::directFormThreshold (64), 4294967295u);
	EXPECT_EQ (CFftConvolver<float>::directFormThreshold (128), 4294967295u);
	EXPECT_EQ (CFftConvolver<float>::directFormThreshold (256), 119u);
	EXPECT_EQ (CFftConvolver<float>::directFormThreshold (512), 104u);
	EXPECT_EQ (CFftConvolver<double>::directFormThreshold (0), 0u);

	// 96 kHz, host blocks of 512: the double host takes the FFT form in both stages, the float host
	// the direct form (64 taps).
	Stages<double> d (96000, true, 512);
	// The chosen forms must match what `directFormThreshold` gives each sample type.
	EXPECT_EQ (d.b.filter.directForm, 0);
	EXPECT_EQ (d.c.filter.directForm, 0);
	Stages<float> f (96000, true, 512);
	EXPECT_EQ (f.b.filter.directForm, 1);
	EXPECT_EQ (f.c.filter.directForm, 1);
	// 768 kHz, blocks of 1024: stage B's filter sees 1024 / 16 = 64 > 44 samples: FFT; with 512, 32: direct.
	Stages<double> d16 (768000, false, 1024);
	EXPECT_EQ (d16.b.filter.directForm, 0);
	Stages<double> d16s (768000, false, 512);
	EXPECT_EQ (d16s.b.filter.directForm, 1);
}

//----------------------------------------------------------------------------------------------
// Settling, flush, post filter

TEST (StageSettle, InterpolatingStageCountsItsTailThenWritesZeros)
{
	Stages<double> s (96000, false, 64);
	std::vector<double> x = noise<double> (64, 8);
	int32_t out = 0;
	// 64 non-silent samples keep the count at zero.
	EXPECT_FALSE (s.c.process (x.data (), x.data (), 64, false, out, true, true));
	EXPECT_EQ (s.c.settled, 0);
	const int32_t tail = s.c.tailLength; // 63
	EXPECT_EQ (tail, 63);
	std::vector<double> z (62, 0.0);
	// 62 silent samples is one short of the 63-sample tail.
	EXPECT_FALSE (s.c.process (z.data (), z.data (), 62, true, out, true, true));
	EXPECT_EQ (s.c.settled, 0);
	z.assign (1, 0.0);
	EXPECT_FALSE (s.c.process (z.data (), z.data (), 1, true, out, true, true)); // completes the count
	EXPECT_EQ (s.c.settled, 1);
	// Settling also zeroes the post filter state.
	EXPECT_EQ (s.c.s1, 0.0);
	EXPECT_EQ (s.c.s2, 0.0);
	std::vector<double> junk (10, 5.0);
	// Once settled, silent input returns true and overwrites the buffer with zeros.
	EXPECT_TRUE (s.c.process (junk.data (), junk.data (), 10, true, out, true, true));
	for (double v : junk)
		EXPECT_EQ (v, 0.0);
	// Input again: processes and clears settled.
	EXPECT_FALSE (s.c.process (x.data (), x.data (), 10, false, out, true, true));
	EXPECT_EQ (s.c.settled, 0);
}

TEST (StageSettle, DecimatingStageCountsInputSamplesAndLeavesItsOutputWhenSettled)
{
	// At 192 kHz the factor is 4, so 256 input samples give 64 outputs, and the tail is 32 × 4 − 1
	// = 127.
	Stages<float> s (192000, true, 256);
	std::vector<float> x = noise<float> (256, 8);
	int32_t out = 0;
	EXPECT_FALSE (s.b.process (x.data (), x.data (), 256, false, out, false, false));
	EXPECT_EQ (out, 64);
	std::vector<float> z (127, 0.0f);
	EXPECT_FALSE (s.b.process (z.data (), z.data (), 127, true, out, false, false));
	EXPECT_EQ (s.b.settled, 1); // 127 = tail length
	std::vector<float> junk (8, 3.0f);
	// A settled decimating stage returns true and leaves the buffer as it is, so the 3.0 values
	// remain.
	EXPECT_TRUE (s.b.process (junk.data (), junk.data (), 8, true, out, false, false));
	for (float v : junk)
		EXPECT_EQ (v, 3.0f);
}

TEST (StageSettle, FlushClearsStateAndRestartsTheGrid)
{
	Stages<double> s (96000, false, 64);
	std::vector<double> x = noise<double> (64, 8);
	s.run (x.data (), 33, false);
	// 33 samples at F = 2 leave the grid at 33 mod 2 = 1.
	EXPECT_EQ (s.b.filter.decimationPhase, 1);
	EXPECT_EQ (s.c.settled, 0);
	s.b.flush ();
	s.c.flush ();
	EXPECT_EQ (s.b.settled, 1);
	EXPECT_EQ (s.c.settled, 1);
	EXPECT_EQ (s.c.s1, 0.0);
	EXPECT_EQ (s.c.filter.validTail, 0);
	EXPECT_EQ (s.b.filter.decimationPhase, 0);
	EXPECT_EQ (s.c.filter.decimationPhase, 0);
	// After the flush the output is that of fresh stages.
	Stages<double> fresh (96000, false, 64);
	std::vector<double> y1 = noise<double> (64, 9), y2 = y1;
	s.run (y1.data (), 64, false);
	fresh.run (y2.data (), 64, false);
	// Exact equality: the flush must leave no state at all behind.
	EXPECT_EQ (y1, y2);
}

template <typename T>
void checkPostFilter (int32_t rate)
{
	CResampleStage<T> c (true);
	float latency = 0;
	c.setType (6, true, latency, rate, 0);
	// Evaluates the biquad (b0 + b1·z⁻¹ + b2·z⁻²) / (1 + a1·z⁻¹ + a2·z⁻²) on the unit circle at w
	// = 2π·hz / rate, converted to dB.
	auto gainDb = [&] (double hz) {
		const double w = 2.0 * M_PI * hz / rate;
		const std::complex<double> z1 = std::polar (1.0, -w);
		const std::complex<double> num = double (c.b0) + double (c.b1) * z1 + double (c.b2) * z1 * z1;
		const std::complex<double> den = 1.0 + double (c.a1) * z1 + double (c.a2) * z1 * z1;
		return 20.0 * std::log10 (std::abs (num / den));
	};
	EXPECT_NEAR (gainDb (0.0), 0.0, 1e-5) << rate;
	// Matched at 20 kHz: the analog Butterworth's gain there (corner 42336 Hz, or 0.96 pi at 88.2 kHz).
	const double ratio = 20000.0 / 42336.0;
	// A second-order Butterworth has |H|² = 1 / (1 + (f/fc)⁴). The ratio is about 0.4724, its
	// fourth power about 0.0498, so the target is about −0.211 dB.
	EXPECT_NEAR (gainDb (20000.0), -10.0 * std::log10 (1.0 + std::pow (ratio, 4.0)), 1e-3) << rate;
}

TEST (StagePostFilter, UnityAtDcAndButterworthGainAt20kHz)
{
	for (int32_t rate : {88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000})
	{
		checkPostFilter<double> (rate);
		checkPostFilter<float> (rate);
	}
}

TEST (StagePostFilter, NonFiniteInputDoesNotStayInTheState)
{
	Stages<double> s (96000, false, 64);
	std::vector<double> x (64, 0.0);
	// A NaN is followed by a block of infinities, and the biquad state must stay finite through
	// both.
	x[3] = std::numeric_limits<double>::quiet_NaN ();
	s.run (x.data (), 64, false);
	x.assign (64, std::numeric_limits<double>::infinity ());
	s.run (x.data (), 64, false);
	EXPECT_TRUE (std::isfinite (s.c.s1));
	EXPECT_TRUE (std::isfinite (s.c.s2));
	// Once the FIR tails have passed the non-finite samples, the output is finite and tracks a tone.
	for (int32_t block = 0; block < 4; ++block)
	{
		x.assign (64, 0.25);
		s.run (x.data (), 64, false);
	}
	for (double v : x)
		EXPECT_TRUE (std::isfinite (v));
	// The expected value works out to about 0.2488, checked within 1e-3.
	EXPECT_NEAR (x.back (), 0.25 * 0.9976733739549246 * 0.9976733739549246, 1e-3);
}
