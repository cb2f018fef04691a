// CPitchShifter block process: what can be heard or measured at its output.

#include "ShifterTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ShifterTest;

template <typename T>
class ShifterProcess : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (ShifterProcess, SampleTypes);

namespace {

constexpr double kRate = 48000;

// Post filters of 0 dB are exactly transparent (their gain term is A - 1 = 0), which lets tests
// compare the grain path sample for sample.
template <typename T>
Zavoz<T> makeShifter (double filterGainDb = 25)
{
	return Zavoz<T> (600, T (0.1), static_cast<T> (filterGainDb), 0.5, 1);
}

template <typename T>
double tolerance ()
{
	return std::is_same_v<T, double> ? 1e-12 : 2e-6;
}

} // namespace

//------------------------------------------------------------------------------------------------
// Pitch

TYPED_TEST (ShifterProcess, ShiftedSineLandsOnItsTargetFrequency)
{
	using T = TypeParam;
	struct Case
	{
		int32_t mode;
		int semitones;
		double freq;
	};
	// Tones in the phase-locked band and in the low band, every mode, shifts both ways.
	const Case cases[] = {
		{kResponsive, -12, 440}, {kResponsive, -5, 440}, {kResponsive, 1, 440},  {kResponsive, 7, 440},
		{kResponsive, 12, 440},  {kResponsive, 12, 2000}, {kResponsive, -12, 150}, {kStable, -12, 440},
		{kStable, 7, 440},       {kStable, 12, 1000},    {kMaximum, -5, 440},     {kMaximum, 7, 440},
		{kMaximum, 12, 300},     {kMaximum, 1, 3000},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << modeName (c.mode) << " " << c.semitones << " st at " << c.freq << " Hz");
		auto s = makeShifter<T> ();
		prepare (s, kRate, c.mode, std::exp2 (c.semitones / 12.0), 512);
		const auto x = sine<T> (c.freq, kRate, 36000);
		const auto y = run (s, x, 512);
		const double target = c.freq * s.effectiveRatio;
		const double measured = strongestFrequency (y, 16384, 16384, kRate);
		EXPECT_NEAR (cents (measured / target), 0.0, 0.5);
		// The applied ratio is the requested one up to the grain quantisation.
		EXPECT_LT (std::fabs (cents (s.effectiveRatio) - 100.0 * c.semitones), cents (1.0 + 0.5 / s.outputGrainLength) + 0.01);
		// The wet level stays within a few dB of the input in every band (post filters included).
		const double gainDb = 20.0 * std::log10 (rms (y, 16384, 16384) / rms (x, 16384, 16384));
		EXPECT_GT (gainDb, -3.0);
		EXPECT_LT (gainDb, 3.5);
	}
}

TYPED_TEST (ShifterProcess, TwelveSemitonesDoubleTheFrequency)
{
	using T = TypeParam;
	auto s = makeShifter<T> ();
	T ratio;
	if constexpr (std::is_same_v<T, double>)
		ratio = std::exp2 (12 * 0.0833333333333334);
	else
		ratio = exp2f (12.0f * 0.0833334f);
	prepare (s, kRate, kResponsive, ratio, 256);
	EXPECT_EQ (s.effectiveRatio, 2.0);
	const auto y = run (s, sine<T> (1000, kRate, 36000), 256);
	EXPECT_NEAR (strongestFrequency (y, 16384, 16384, kRate), 2000.0, 2000.0 * 1e-5);
}

TYPED_TEST (ShifterProcess, UnityRatioIsTheInputDelayedByTheLatency)
{
	using T = TypeParam;
	for (int32_t mode : {kResponsive, kStable, kMaximum})
		for (double ratio : {1.0, 1.001})
		{
			SCOPED_TRACE (testing::Message () << modeName (mode) << " r " << ratio);
			auto s = makeShifter<T> (0);
			prepare (s, kRate, mode, ratio, 300);
			if (ratio != 1.0 && s.effectiveRatio != 1.0)
				continue; // 1.001 rounds to D = 1 only in Responsive
			ASSERT_EQ (s.effectiveRatio, 1.0);
			const auto x = noise<T> (8192, 5);
			const auto y = run (s, x, 300);
			const int32_t latency = s.latencySamples;
			for (int32_t i = 0; i < latency; ++i)
				ASSERT_EQ (y[static_cast<size_t> (i)], T (0)) << i;
			for (size_t i = static_cast<size_t> (latency); i < x.size (); ++i)
				ASSERT_NEAR (y[i], x[i - static_cast<size_t> (latency)], tolerance<T> ()) << i;
		}
}

TYPED_TEST (ShifterProcess, UnityRatioWithPostFiltersIsFlatAndDelayed)
{
	using T = TypeParam;
	auto s = makeShifter<T> ();
	prepare (s, kRate, kResponsive, 1.0, 512);
	const auto x = noise<T> (8192, 6);
	const auto y = run (s, x, 512);
	for (size_t i = 256; i < x.size (); ++i)
		ASSERT_NEAR (y[i], x[i - 256], 1e-4) << i; // the bells cancel up to rounding
}

TYPED_TEST (ShifterProcess, MaximumModeJustAbove1PassesOnlyTheDelayedInput)
{
	// d = 512 = m, D = 1, minGrain 256: the pass-through grain is silent past its 256 samples.
	using T = TypeParam;
	auto s = makeShifter<T> (0);
	prepare (s, kRate, kMaximum, 1.0005, 512);
	ASSERT_EQ (s.grainLength, 512);
	ASSERT_EQ (s.outputGrainLength, 512);
	ASSERT_EQ (s.effectiveRatio, 1.0);
	const auto x = noise<T> (16384, 8);
	const auto y = run (s, x, 512);
	for (size_t i = 256; i < x.size (); ++i)
		ASSERT_NEAR (y[i], x[i - 256], tolerance<T> ()) << i;
}

TYPED_TEST (ShifterProcess, BlockSizesDoNotChangeTheGrainPath)
{
	// (The post-filter guard compares with each block's own peak, so only the path before the
	// filters is independent of the block size.)
	using T = TypeParam;
	const auto x = noise<T> (12000, 9);
	std::vector<T> reference;
	for (int32_t block : {512, 1, 63, 64, 65, 1000})
	{
		auto s = makeShifter<T> (0);
		prepare (s, kRate, kResponsive, 1.5, 1000);
		const auto y = run (s, x, block);
		if (reference.empty ())
			reference = y;
		else
			EXPECT_EQ (y, reference) << "block " << block;
	}
}

TYPED_TEST (ShifterProcess, FloatAndDoubleAgree)
{
	for (int32_t mode : {kResponsive, kMaximum})
	{
		auto sd = makeShifter<double> ();
		auto sf = makeShifter<float> ();
		prepare (sd, kRate, mode, 1.5, 512);
		prepare (sf, kRate, mode, 1.5, 512);
		const auto xd = sine<double> (523.25, kRate, 24000);
		std::vector<float> xf (xd.begin (), xd.end ());
		const auto yd = run (sd, xd, 512);
		const auto yf = run (sf, xf, 512);
		double err = 0, sig = 0;
		for (size_t i = 4096; i < yd.size (); ++i)
		{
			err += (yd[i] - yf[i]) * (yd[i] - yf[i]);
			sig += yd[i] * yd[i];
		}
		EXPECT_LT (10.0 * std::log10 (err / sig), -70.0) << modeName (mode);
	}
}

//------------------------------------------------------------------------------------------------
// Analysis

TYPED_TEST (ShifterProcess, FirstFrameWithSignalAfterResetIsATransient)
{
	using T = TypeParam;
	auto s = makeShifter<T> ();
	prepare (s, kRate, kResponsive, 1.5, 512);
	std::vector<T> x = noise<T> (static_cast<size_t> (s.hopSize), 10);
	s.process (x.data (), s.hopSize, false);
	EXPECT_NE (s.flags & Tamso::kTransientFrame, 0);
	EXPECT_EQ (s.levelRatio, T (-1));
	// The synthesis phases start from the analysis phases (none above the kept band).
	for (int32_t k = 0; k < s.keptBins; ++k)
		ASSERT_EQ (s.synthesisPhase (k), s.previousPhase (k)) << k;
	for (int32_t k = s.keptBins; k < s.binCount; ++k)
		ASSERT_EQ (s.synthesisPhase (k), 0.0) << k;

	// A steady tone afterwards is no transient.
	auto tone = sine<T> (1000, kRate, 8192);
	run (s, tone, 512);
	s.process (tone.data (), s.hopSize, false);
	EXPECT_EQ (s.flags & Tamso::kTransientFrame, 0);
}

TYPED_TEST (ShifterProcess, SilenceHasNoPeaksAndKeepsTheAnalysedSpectrum)
{
	using T = TypeParam;
	auto s = makeShifter<T> ();
	prepare (s, kRate, kResponsive, 0.5, 512);
	std::vector<T> x (512, T (0));
	s.process (x.data (), 512, false);
	EXPECT_EQ (s.peakCount, 0);
	EXPECT_EQ (s.maxMagnitude, 0.0);
	EXPECT_EQ (s.levelRatio, T (0));
	for (T v : x)
		ASSERT_EQ (v, T (0));
}

TYPED_TEST (ShifterProcess, LockedHopRebuildsBelowKeptBinsKeepsDcAndClearsNyquist)
{
	// One hop's analysis half driven by hand on a tone with a DC offset, shifting up.
	using T = TypeParam;
	auto s = makeShifter<T> ();
	prepare (s, kRate, kResponsive, 2, 512);
	auto x = sine<T> (1000, kRate, 8192);
	for (auto& v : x)
		v += T (0.1);
	run (s, x, 512); // history of a steady tone
	const int32_t n = s.fftSize;
	Tamso::AlignedArray<double> frame (static_cast<size_t> (n));
	for (int32_t i = 0; i < n; ++i)
		frame[i] = static_cast<double> (x[static_cast<size_t> (4096 + i)]) * static_cast<double> (s.analysisWindow[i]);
	Tamso::RealFft fft;
	fft.setup (n);
	fft.forwardHalf (frame.data (), s.analysis ());
	const double dc = s.analysis ()[0].real ();
	s.levelRatio = 1; // steady: no transient
	s.toPolar ();
	s.findPeaks ();
	s.detectTransient ();
	ASSERT_EQ (s.flags & Tamso::kTransientFrame, 0);
	ASSERT_GT (s.peakCount, 0);
	EXPECT_EQ (s.magnitudes[0], 0.0);
	EXPECT_EQ (s.maxBin, static_cast<int32_t> (std::lround (1000.0 * n / kRate)));
	s.propagatePhases ();
	EXPECT_EQ (s.spectrum[0], std::complex<double> (dc, 0.0));
	EXPECT_EQ (s.spectrum[s.binCount], std::complex<double> (0.0, 0.0));
	EXPECT_EQ (s.synthesisPhase (0), Tamso::wrapPhase (s.previousPhase (0))); // bin 0 keeps its own phase
	// Every rebuilt bin has its (tapered) magnitude and its synthesis phase.
	for (int32_t k = 1; k < s.keptBins; ++k)
	{
		ASSERT_NEAR (std::abs (s.spectrum[k]), s.magnitudes[k], 1e-9 * (1 + s.magnitudes[k])) << k;
		if (s.magnitudes[k] > 1e-9 * s.maxMagnitude)
		{
			ASSERT_NEAR (Tamso::wrapPhase (std::arg (s.spectrum[k]) - s.synthesisPhase (k)), 0.0, 1e-9) << k;
		}
	}
	// Above the kept band no analysis phase goes into the history.
	EXPECT_NE (s.flags & Tamso::kShiftingUp, 0);
	EXPECT_EQ (s.previousPhase (s.keptBins), 0.0);
}

TYPED_TEST (ShifterProcess, PeakAboveTheKeptBandLocksWithItsOwnPhase)
{
	// Shifting up by 2 (kept band: bins below 512), one hump peaking at bin 520: its region reaches
	// below the band's edge, so kept bins rotate with that peak's phase, worked out here from the
	// definition: with no history, R = D (adv + wrap (ph - adv)) - ph.
	using T = TypeParam;
	auto s = makeShifter<T> ();
	prepare (s, kRate, kResponsive, 2, 512);
	ASSERT_EQ (s.keptBins, 512);
	std::mt19937 rng (5);
	std::uniform_real_distribution<double> angle (-M_PI, M_PI);
	std::complex<double>* X = s.analysis ();
	for (int32_t k = 0; k <= s.binCount; ++k)
	{
		const double level = std::exp (-std::pow ((k - 520) / 200.0, 2.0));
		X[k] = k == 0 || k == s.binCount ? std::complex<double> (level, 0.0) : std::polar (level, angle (rng));
	}
	const std::vector<std::complex<double>> analysed (X, X + s.binCount + 1);
	s.levelRatio = 1;
	s.toPolar ();
	s.findPeaks ();
	s.detectTransient ();
	// The taper below the band's edge adds a small peak at 510; the hump's region starts below 512.
	ASSERT_GE (s.peakCount, 1);
	ASSERT_EQ (s.peakBins[s.peakCount - 1], 520);
	const int32_t regionStart = s.regionBounds[s.peakCount - 1];
	ASSERT_LT (regionStart, s.keptBins);
	s.propagatePhases ();
	const double ph = std::arg (analysed[520]);
	const double adv = s.phaseAdvance[520];
	const double R = s.effectiveRatio * (adv + Tamso::wrapPhase (ph - adv)) - ph;
	for (int32_t k = regionStart; k < s.keptBins; ++k)
	{
		const double taper = s.magnitudes[k] / std::abs (analysed[static_cast<size_t> (k)]);
		const std::complex<double> expected = analysed[static_cast<size_t> (k)] * std::polar (taper, R);
		ASSERT_NEAR (std::abs (s.spectrum[k] - expected), 0.0, 1e-12) << k;
	}
	for (int32_t k = 0; k < s.keptBins; ++k)
		ASSERT_TRUE (std::isfinite (s.synthesisPhase (k))) << k;
}

//------------------------------------------------------------------------------------------------
// Mix

TYPED_TEST (ShifterProcess, MixGainsByW)
{
	using T = TypeParam;
	struct Row
	{
		double w, wet, dry;
	};
	for (Row row : {Row{0, 0, 1}, Row{0.25, 0.5, 1}, Row{0.5, 1, 1}, Row{0.75, 1, 0.5}, Row{1, 1, 0}})
	{
		SCOPED_TRACE (row.w);
		auto s = makeShifter<T> (0);
		prepare (s, kRate, kResponsive, 1.0, 512, row.w);
		const auto x = noise<T> (4096, 12);
		std::vector<T> y (x);
		for (size_t i = 0; i < y.size (); i += 512)
		{
			s.process (y.data () + i, 512, false);
			for (size_t j = 0; j < 512; ++j)
			{
				const size_t t = i + j;
				const T delayed = t >= 256 ? x[t - 256] : T (0);
				// dryBlock keeps the scaled dry path of the block; the rest is the wet path.
				ASSERT_NEAR (s.dryBlock[j], T (row.dry) * delayed, tolerance<T> ()) << t;
				ASSERT_NEAR (y[t] - s.dryBlock[j], T (row.wet) * delayed, 4 * tolerance<T> ()) << t;
			}
		}
	}
}

TYPED_TEST (ShifterProcess, MixRampGlidesOverTwoMilliseconds)
{
	using T = TypeParam;
	auto s = makeShifter<T> (0);
	prepare (s, kRate, kResponsive, 1.0, 512, 0.0);
	s.mixRamp.rampTo (T (1));
	std::vector<T> x (512, T (0));
	s.process (x.data (), 512, false);
	EXPECT_FALSE (s.mixRamp.active); // 96 samples at 48 kHz
	EXPECT_EQ (s.mixRamp.value, T (1));
}

//------------------------------------------------------------------------------------------------
// Post-filter guard

TYPED_TEST (ShifterProcess, DivergingFilterLeavesExactlyOneBlockUnfiltered)
{
	using T = TypeParam;
	for (T poison : {T (1e6), std::numeric_limits<T>::quiet_NaN (), std::numeric_limits<T>::infinity ()})
	{
		SCOPED_TRACE (poison);
		auto filtered = makeShifter<T> ();
		auto plain = makeShifter<T> (0); // same grains, transparent filters
		prepare (filtered, kRate, kResponsive, 1.5, 512);
		prepare (plain, kRate, kResponsive, 1.5, 512);
		const auto x = sine<T> (300, kRate, 512 * 12);
		std::vector<T> a (x), b (x);
		for (int32_t blk = 0; blk < 12; ++blk)
		{
			if (blk == 8)
				filtered.boostState[0] = poison;
			T* pa = a.data () + blk * 512;
			T* pb = b.data () + blk * 512;
			filtered.process (pa, 512, false);
			plain.process (pb, 512, false);
			bool same = true;
			for (int32_t i = 0; i < 512; ++i)
				same = same && pa[i] == pb[i];
			if (blk == 8)
			{
				EXPECT_TRUE (same) << "the guarded block leaves unfiltered";
				EXPECT_EQ (filtered.cutState[0], T (0));
				EXPECT_EQ (filtered.boostState[0], T (0));
				EXPECT_EQ (filtered.boostState[2], T (0));
			}
			else if (blk > 2)
			{
				EXPECT_FALSE (same) << "block " << blk << " is filtered";
			}
			for (int32_t i = 0; i < 512; ++i)
				ASSERT_TRUE (std::isfinite (pa[i])) << blk << " " << i;
		}
	}
}

TYPED_TEST (ShifterProcess, SilentWetBlockTripsTheGuardOnAnyState)
{
	using T = TypeParam;
	auto s = makeShifter<T> ();
	prepare (s, kRate, kResponsive, 1.0, 512, 0.0); // w = 0: the wet block is all zero
	s.cutState[1] = T (1e-3);
	std::vector<T> x = noise<T> (512, 13);
	s.process (x.data (), 512, false);
	EXPECT_EQ (s.cutState[1], T (0));
}

//------------------------------------------------------------------------------------------------
// Settling

TYPED_TEST (ShifterProcess, SilenceSettlesAfterTheGrainTail)
{
	using T = TypeParam;
	for (int32_t mode : {kResponsive, kStable, kMaximum})
		for (double ratio : {1.0, 0.5, 2.0})
		{
			SCOPED_TRACE (testing::Message () << modeName (mode) << " r " << ratio);
			auto s = makeShifter<T> ();
			prepare (s, kRate, mode, ratio, 128);
			std::vector<T> x = sine<T> (440, kRate, 128 * 40);
			run (s, x, 128);
			const int32_t target = s.fftSize + s.outputGrainLength + s.outputOffset;
			int32_t silent = 0;
			bool reported = false;
			T lastBlockPeak = 1;
			for (int32_t blk = 0; blk < 200 && !reported; ++blk)
			{
				std::vector<T> z (128, T (0));
				reported = s.process (z.data (), 128, true);
				if (!reported)
				{
					silent += 128;
					lastBlockPeak = 0;
					for (T v : z)
						lastBlockPeak = std::max (lastBlockPeak, std::fabs (v));
				}
			}
			ASSERT_TRUE (reported);
			EXPECT_TRUE (s.settled);
			EXPECT_GE (silent, target);
			EXPECT_LT (silent, target + 2 * 128);
			// The tail has died away completely when the reset clears the shifter: no click.
			EXPECT_EQ (lastBlockPeak, T (0));
			EXPECT_LE (target, s.tailSamples ());
			// Settled: the shifter is cleared and leaves silent blocks alone.
			std::vector<T> z (128, T (0));
			EXPECT_TRUE (s.process (z.data (), 128, true));
			for (int32_t i = 0; i < s.fftSize; ++i)
				ASSERT_EQ (s.inputRing[i], T (0));
			// Live input wakes it.
			EXPECT_FALSE (s.process (x.data (), 128, false));
			EXPECT_FALSE (s.settled);
		}
}

TYPED_TEST (ShifterProcess, UnityTailIsExactlySilentBeforeTheReset)
{
	using T = TypeParam;
	auto s = makeShifter<T> (0);
	prepare (s, kRate, kResponsive, 1.0, 64);
	run (s, noise<T> (4096, 14), 64);
	std::vector<T> z (64 * 8, T (0));
	for (int32_t blk = 0; blk < 8; ++blk)
		s.process (z.data () + blk * 64, 64, true);
	// The delayed input plays out for exactly the latency, then nothing.
	for (size_t i = 256; i < z.size (); ++i)
		ASSERT_EQ (z[i], T (0)) << i;
	EXPECT_NE (z[255], T (0));
}

TYPED_TEST (ShifterProcess, DisabledShifterPassesTheBlockAndClearsItselfOnce)
{
	using T = TypeParam;
	auto s = makeShifter<T> ();
	prepare (s, kRate, kResponsive, 1.5, 256);
	run (s, noise<T> (4096, 15), 256);
	s.flags &= ~Tamso::kShifterEnabled;
	std::vector<T> x = noise<T> (256, 16), y (x);
	EXPECT_FALSE (s.process (y.data (), 256, false));
	EXPECT_EQ (x, y);
	EXPECT_TRUE (s.settled);
	EXPECT_EQ (s.inputRing[0], T (0));
	EXPECT_TRUE (s.process (y.data (), 256, true));
	EXPECT_EQ (x, y);
}

TYPED_TEST (ShifterProcess, EmptyAndShortBlocks)
{
	using T = TypeParam;
	auto s = makeShifter<T> (0);
	prepare (s, kRate, kResponsive, 1.0, 512);
	T dummy = 0;
	EXPECT_FALSE (s.process (&dummy, 0, false));
	EXPECT_EQ (s.inputCount, 0);
	std::vector<T> x = noise<T> (40, 17), y (x);
	s.process (y.data (), 40, false); // shorter than a hop: no frame, output from the accumulator
	EXPECT_EQ (s.inputCount, 40);
	for (T v : y)
		EXPECT_EQ (v, T (0));
}

//------------------------------------------------------------------------------------------------
// Faults the plain rules would have

TYPED_TEST (ShifterProcess, RecoversFromANaNWithinAFewFrames)
{
	using T = TypeParam;
	for (int32_t mode : {kResponsive, kStable})
	{
		SCOPED_TRACE (modeName (mode));
		auto s = makeShifter<T> ();
		prepare (s, kRate, mode, 1.5, 512);
		auto x = sine<T> (880, kRate, 48000);
		x[6000] = std::numeric_limits<T>::quiet_NaN ();
		x[6001] = std::numeric_limits<T>::infinity ();
		const auto y = run (s, x, 512);
		// The bad samples leave the frame after N, the grains after one more grain and hop.
		const size_t clean = 6002 + static_cast<size_t> (s.fftSize + s.tailSamples () + 2048);
		for (size_t i = clean; i < y.size (); ++i)
			ASSERT_TRUE (std::isfinite (y[i])) << i;
		EXPECT_TRUE (std::isfinite (s.smoothedLevel));
		EXPECT_NEAR (cents (strongestFrequency (y, clean, 16384, kRate) / (880 * s.effectiveRatio)), 0.0, 0.5);
		const double gainDb = 20.0 * std::log10 (rms (y, clean, 16384) / rms (x, 0, 6000));
		EXPECT_GT (gainDb, -3.0);
		EXPECT_LT (gainDb, 3.5);
	}
}

TYPED_TEST (ShifterProcess, ShrinkingGrainKeepsPlayingItsTail)
{
	// A burst at ratio 1/16 (4096-sample grains), silence until the frames are empty, then the
	// ratio goes to 1 (256-sample grains): the long tails already in the accumulator keep playing
	// exactly as if the ratio had stayed.
	using T = TypeParam;
	auto shrinking = makeShifter<T> (0);
	auto steady = makeShifter<T> (0);
	prepare (shrinking, kRate, kResponsive, 0.0625, 64);
	prepare (steady, kRate, kResponsive, 0.0625, 64);
	std::vector<T> x (512 * 8, T (0));
	const auto burst = noise<T> (512, 18);
	std::copy (burst.begin (), burst.end (), x.begin ());
	run (shrinking, x, 64);
	run (steady, x, 64);
	shrinking.pitchRatio = 1;
	shrinking.updatePitchRatio ();
	EXPECT_GT (shrinking.accumulatorDirty, shrinking.accumulatorUsed);
	std::vector<T> a (4500, T (0)), b (4500, T (0));
	run (shrinking, a, 64).swap (a);
	run (steady, b, 64).swap (b);
	double energy = 0;
	for (size_t i = 0; i < a.size (); ++i)
	{
		ASSERT_NEAR (a[i], b[i], tolerance<T> () * 10) << i;
		energy += static_cast<double> (a[i]) * static_cast<double> (a[i]);
	}
	EXPECT_GT (energy, 1e-3);
	// Everything beyond the used length has been played and cleared.
	for (int32_t i = shrinking.accumulatorUsed; i < static_cast<int32_t> (shrinking.outputAccumulator.size ()); ++i)
		ASSERT_EQ (shrinking.outputAccumulator[i], T (0)) << i;
}

TYPED_TEST (ShifterProcess, HighestRatesShiftUpWithoutLeavingTheKeptBand)
{
	using T = TypeParam;
	for (int32_t mode : {kResponsive, kStable})
	{
		SCOPED_TRACE (modeName (mode));
		auto s = makeShifter<T> ();
		prepare (s, 768000, mode, 16, 4096);
		const auto y = run (s, sine<T> (1000, 768000, static_cast<size_t> (s.fftSize + 8 * s.hopSize)), 4096);
		for (T v : y)
			ASSERT_TRUE (std::isfinite (v));
	}
}

TYPED_TEST (ShifterProcess, PerBinLowBandLosesLevelWhereLockingDoesNot)
{
	// The per-bin propagation keeps the relative phases of the onset frame, so the frame's
	// energy drifts out of the grain: documents why the low band is locked by default.
	using T = TypeParam;
	double gains[2];
	for (int32_t perBin = 0; perBin < 2; ++perBin)
	{
		auto s = makeShifter<T> (0);
		s.perBinLowBand = perBin != 0;
		prepare (s, kRate, kResponsive, 2.0, 512);
		const auto x = sine<T> (440, kRate, 36000);
		const auto y = run (s, x, 512);
		gains[perBin] = 20.0 * std::log10 (rms (y, 16384, 16384) / rms (x, 16384, 16384));
	}
	EXPECT_NEAR (gains[0], 1.3, 0.5);
	EXPECT_LT (gains[1], -10.0);
}
