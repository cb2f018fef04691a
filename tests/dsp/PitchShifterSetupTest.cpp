// CPitchShifter set-up: sizes per rate and mode, grain geometry, windows, post-filter design and
// the small helpers (smoother, frame resampler, peak picker, vector loops).

#include "ShifterTestUtil.h"

#include "dsp/FrameResampler.h"
#include "dsp/RampSmoother3.h"
#include "dsp/PeakPicking.h"
#include "dsp/VectorLoops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace ShifterTest;
using Tamso::CFrameResampler;
using Tamso::CRampSmoother3;

// An empty typed fixture, so every TYPED_TEST below runs once with float samples and once with
// double samples.
template <typename T>
class ShifterSetup : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (ShifterSetup, SampleTypes);

//------------------------------------------------------------------------------------------------
// Sizes

namespace {

// The sizes expected at one sample rate; the mode-dependent sizes are worked out from the rate
// factor inside the test.
struct RateRow
{
	int32_t rate;
	int32_t rateFactor;
	// The length of a 2 ms ramp at this rate, as the mix ramp and the post-filter smoothers use
	// it.
	int32_t rampLength;
	// For example, 352800 / 48000 = 7.35 rounds to 7, giving 7 × 2560 = 17920; 705600 / 48000 =
	// 14.7 rounds to 15, giving 38400; 44100 / 48000 rounds to 1, giving 2560.
	int32_t unityHold;
};

// 2 ms ramps rounded half away from zero; the unity hold counts 2560 per rounded 48 kHz unit.
const RateRow kRates[] = {
	{44100, 1, 88, 2560},      {48000, 1, 96, 2560},      {88200, 2, 176, 5120},    {96000, 2, 192, 5120},
	{176400, 4, 353, 10240},   {192000, 4, 384, 10240},   {352800, 8, 706, 17920},  {384000, 8, 768, 20480},
	{705600, 16, 1411, 38400}, {768000, 16, 1536, 40960},
};

// Expected taper width for scale factor g: 2^g up to g = 8, then 32 g. Both branches give 256 at g
// = 8, so the width grows without a jump: 512 at g = 16, 1024 at g = 32.
int32_t expectedTaper (int32_t g)
{
	return g <= 8 ? (1 << g) : 32 * g;
}

} // namespace

// The mode bits are set before setSampleRate, because the sizes are derived from the mode when the
// rate is configured. g is the rate factor in Responsive and twice that in Stable and Maximum. At
// 48 kHz Stable, for example, g = 2 gives N = 4096, hop 128 and minimum grain 512.
TYPED_TEST (ShifterSetup, SizesForEveryRateAndMode)
{
	using T = TypeParam;
	for (const RateRow& row : kRates)
		for (int32_t mode : {kResponsive, kStable, kMaximum})
		{
			SCOPED_TRACE (testing::Message () << row.rate << " Hz " << modeName (mode));
			Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
			setModeBits (s, mode);
			s.setSampleRate (static_cast<T> (row.rate));
			const int32_t f = row.rateFactor;
			// Scale factor: Responsive keeps the rate factor, the other two modes double it.
			const int32_t g = mode == kResponsive ? f : 2 * f;
			EXPECT_EQ (s.rateFactor, f);
			EXPECT_EQ (s.scaleFactor, g);
			EXPECT_EQ (s.fftSize, 2048 * g);
			EXPECT_EQ (s.frameSize, 2048 * g);
			EXPECT_EQ (s.binCount, 1024 * g);
			EXPECT_EQ (s.maxPeaks, 512 * g);
			EXPECT_EQ (s.hopSize, mode == kMaximum ? 32 * g : 64 * g);
			EXPECT_EQ (s.minGrainLength, mode == kMaximum ? 128 * g : 256 * g);
			// The reported latency is exactly the minimum grain length in every row.
			EXPECT_EQ (s.latencySamples, s.minGrainLength);
			EXPECT_EQ (s.taperBins, expectedTaper (g));
			EXPECT_EQ (s.lockStartBin, mode == kResponsive ? 32 : 64);
			EXPECT_EQ (s.lowBins, mode == kResponsive ? 4 : 8);
			EXPECT_EQ (s.inputWriteOffset, s.fftSize - s.hopSize);
			EXPECT_EQ (s.dryOffset, s.fftSize - s.minGrainLength);
			EXPECT_EQ (s.unityHoldLength, row.unityHold);
			EXPECT_EQ (s.unityCount, row.unityHold);
			EXPECT_EQ (s.cutCoefficients.length[0], row.rampLength);
			EXPECT_EQ (s.boostCoefficients.length[2], row.rampLength);
			EXPECT_EQ (s.mixRamp.length, row.rampLength);
			// The synthesis gain base is divided by 4096 g in Maximum and by 2048 g otherwise. At
			// 48 kHz Responsive, for example, it is 0.0834375 / 2048.
			const T base = mode == kMaximum ? T (0.0834375) / T (4096 * g) : T (0.0834375) / T (2048 * g);
			EXPECT_EQ (s.synthesisGainBase, base);
			EXPECT_EQ (s.analysisFft.size (), s.fftSize);
			EXPECT_EQ (s.synthesisFft.size (), s.fftSize);
			EXPECT_EQ (s.outputOffset, s.hopSize);
			// Configuring leaves no pending reconfiguration request behind.
			EXPECT_EQ (s.flags & Tamso::kReconfigure, 0);
			// Every transform a later mode change may need is planned already.
			for (int32_t points : {2048 * f, 4096 * f})
			{
				EXPECT_TRUE (Tamso::SplitRealFft<double>::isPrepared (points));
				EXPECT_TRUE (Tamso::SplitRealFft<T>::isPrepared (points));
			}
			// The tail: a frame, the longest resampled grain and a hop.
			EXPECT_EQ (s.tailSamples (), 2048 * g + 4096 * g + s.hopSize);
		}
}

TYPED_TEST (ShifterSetup, LatencyAt48And96kHz)
{
	using T = TypeParam;
	// Rows are 48 and 96 kHz; the mode value itself indexes each row. At 96 kHz Stable g = 4 gives
	// 256 × 4 = 1024, and Maximum g = 4 gives 128 × 4 = 512.
	const int32_t expected[2][3] = {{256, 512, 256}, {512, 1024, 512}};
	const T rates[2] = {48000, 96000};
	for (int r = 0; r < 2; ++r)
		for (int32_t mode : {kResponsive, kStable, kMaximum})
		{
			Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
			setModeBits (s, mode);
			s.setSampleRate (rates[r]);
			EXPECT_EQ (s.latencySamples, expected[r][mode]) << rates[r] << " " << modeName (mode);
		}
}

// Without setSampleRate there are no sizes (fftSize 0). A ratio update then changes nothing: the
// ratio stays 1, the grain 0, and the shifter reports settled.
TYPED_TEST (ShifterSetup, NeverConfiguredShifterIgnoresRatioUpdates)
{
	using T = TypeParam;
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	s.pitchRatio = 2;
	s.updatePitchRatio ();
	EXPECT_EQ (s.fftSize, 0);
	EXPECT_EQ (s.effectiveRatio, 1.0);
	EXPECT_EQ (s.grainLength, 0);
	EXPECT_TRUE (s.settled);
}

//------------------------------------------------------------------------------------------------
// Grain geometry

namespace {

// One grain geometry at 48 kHz: d is the analysed grain length and m the output grain length it is
// resampled to. The applied ratio is d / m.
struct GeometryRow
{
	double ratio;
	int32_t mode;
	int32_t d;
	int32_t m;
};

// 48 kHz (rate factor 1).
const GeometryRow kGeometry[] = {
	{0.0625, kResponsive, 256, 4096}, {0.0625, kStable, 512, 8192}, {0.0625, kMaximum, 256, 4096},
	{0.5, kResponsive, 256, 512},     {0.5, kStable, 512, 1024},    {0.5, kMaximum, 256, 512},
	{1, kResponsive, 256, 256},       {1, kStable, 512, 512},       {1, kMaximum, 256, 256},
	{1.01, kResponsive, 259, 256},    {1.01, kStable, 517, 512},    {1.01, kMaximum, 518, 513},
	{1.5, kResponsive, 384, 256},     {1.5, kStable, 768, 512},     {1.5, kMaximum, 768, 512},
	{2, kResponsive, 512, 256},       {2, kStable, 1024, 512},      {2, kMaximum, 1024, 512},
	{8, kResponsive, 2048, 256},      {8, kStable, 4096, 512},      {8, kMaximum, 4096, 512},
	{16, kResponsive, 2048, 128},     {16, kStable, 4096, 256},     {16, kMaximum, 4096, 256},
	// Just above 1: D can be 1 (Responsive) with d = 2 minGrain in Maximum.
	{1.001, kResponsive, 256, 256},   {1.0005, kMaximum, 512, 512},
};

} // namespace

// pitchRatio is set before setSampleRate, so the configuration itself derives the geometry from
// it.
TYPED_TEST (ShifterSetup, GrainGeometryTable)
{
	using T = TypeParam;
	for (const GeometryRow& row : kGeometry)
	{
		SCOPED_TRACE (testing::Message () << "r " << row.ratio << " " << modeName (row.mode));
		Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
		setModeBits (s, row.mode);
		s.pitchRatio = static_cast<T> (row.ratio);
		s.setSampleRate (48000);
		EXPECT_EQ (s.grainLength, row.d);
		EXPECT_EQ (s.halfGrainLength, row.d / 2);
		// The grain is the last d samples of the N-sample frame.
		EXPECT_EQ (s.grainOffset, s.fftSize - row.d);
		EXPECT_EQ (s.outputGrainLength, row.m);
		EXPECT_EQ (s.effectiveRatio, double (row.d) / double (row.m));
		EXPECT_EQ ((s.flags & Tamso::kShiftingUp) != 0, row.d > row.m);
		// The accumulator in use spans one hop plus one output grain.
		EXPECT_EQ (s.accumulatorUsed, s.hopSize + row.m);
		// The resampler is checked only when a row actually resamples (d differs from m).
		if (row.d != row.m)
		{
			EXPECT_EQ (s.frameResampler.outLength, row.m);
			EXPECT_EQ (s.frameResampler.inLength, row.d);
		}
		if (row.d > row.m)
		{
			// Shifting up keeps only the bins that stay below Nyquist after the shift. At ratio 2
			// Responsive: floor(1024 / 2) = 512 kept, and 1024 − 512 = 512 half-cleared.
			EXPECT_EQ (s.keptBins, static_cast<int32_t> (std::floor (s.binCount / s.effectiveRatio)));
			EXPECT_EQ (s.halfClearedBins, s.binCount - s.keptBins);
			// The taper's whole width fits inside the kept band (bin 0 excluded), so the bound in the
			// taper never has to cut it.
			EXPECT_LT (s.taperBins, s.keptBins);
		}
		else
		{
			EXPECT_EQ (s.keptBins, s.binCount);
			EXPECT_EQ (s.halfClearedBins, 0);
		}
	}
}

TYPED_TEST (ShifterSetup, SemitoneShiftsAt48kHzResponsive)
{
	using T = TypeParam;
	struct Row
	{
		int semitones;
		int32_t d, m;
	};
	for (Row row : {Row{-12, 256, 512}, Row{-5, 256, 342}, Row{1, 271, 256}, Row{7, 384, 256}, Row{12, 512, 256}})
	{
		Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
		// The ratio as the host computes it (its 1/12 constant lies a few ulp above).
		if constexpr (std::is_same_v<T, double>)
			s.pitchRatio = std::exp2 (row.semitones * 0.0833333333333334);
		else
			s.pitchRatio = exp2f (static_cast<float> (row.semitones) * 0.0833334f);
		s.setSampleRate (48000);
		EXPECT_EQ (s.grainLength, row.d) << row.semitones;
		EXPECT_EQ (s.outputGrainLength, row.m) << row.semitones;
		// Only the octave must come out exactly 2, despite the constant a few ulp above 1/12.
		if (row.semitones == 12)
		{
			EXPECT_EQ (s.effectiveRatio, 2.0);
		}
		// The applied ratio stays within the grain quantisation of the requested one.
		EXPECT_LT (std::fabs (cents (s.effectiveRatio) - 100.0 * row.semitones), cents (1.0 + 0.5 / row.m) + 0.01)
		    << row.semitones;
	}
}

// After configuration, updatePitchRatio alone re-derives the kept band. At ratio 16: 1024 / 16 =
// 64 kept, 960 half-cleared. Back at 1 the whole band is kept and the shifting-up flag is cleared.
TYPED_TEST (ShifterSetup, KeptBandAtRatio2And16)
{
	using T = TypeParam;
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	s.pitchRatio = 2;
	s.setSampleRate (48000);
	EXPECT_EQ (s.keptBins, 512);
	EXPECT_EQ (s.halfClearedBins, 512);
	EXPECT_EQ (s.clearedBins, 1024);
	s.pitchRatio = 16;
	s.updatePitchRatio ();
	EXPECT_EQ (s.keptBins, 64);
	EXPECT_EQ (s.halfClearedBins, 960);
	s.pitchRatio = 1;
	s.updatePitchRatio ();
	EXPECT_EQ (s.keptBins, 1024);
	EXPECT_EQ (s.halfClearedBins, 0);
	EXPECT_EQ (s.flags & Tamso::kShiftingUp, 0);
}

// At 768 kHz with ratio 16, Responsive has g = 16: taper 512 against 16384 / 16 = 1024 kept bins.
// Stable has g = 32: taper 1024 against 32768 / 16 = 2048 kept bins.
TYPED_TEST (ShifterSetup, TaperStaysInsideTheKeptBandAtTheHighestRates)
{
	using T = TypeParam;
	for (int32_t mode : {kResponsive, kStable})
	{
		Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
		setModeBits (s, mode);
		s.pitchRatio = 16;
		s.setSampleRate (768000);
		EXPECT_EQ (s.scaleFactor, mode == kResponsive ? 16 : 32);
		EXPECT_LT (s.taperBins, s.keptBins);
		EXPECT_GT (s.taperBins, 256); // longer than at g = 8
	}
}

// Calling updatePitchRatio again with an unchanged ratio must leave the windows bit for bit as
// they are and start no coefficient ramp. A new ratio starts a ramp from counter 0.
TYPED_TEST (ShifterSetup, SecondCallWithSameRatioKeepsWindowsAndRestartsRunningRamps)
{
	using T = TypeParam;
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	s.pitchRatio = T (1.5);
	s.setSampleRate (48000);
	std::vector<T> analysis (s.analysisWindow.data (), s.analysisWindow.data () + s.fftSize);
	EXPECT_EQ (s.cutCoefficients.ramping, 0); // reset snapped the design of configure
	s.updatePitchRatio ();
	EXPECT_EQ (s.cutCoefficients.ramping, 0); // same targets: no ramp
	for (int32_t i = 0; i < s.fftSize; ++i)
		ASSERT_EQ (s.analysisWindow[i], analysis[static_cast<size_t> (i)]);
	s.pitchRatio = 2;
	s.updatePitchRatio ();
	EXPECT_NE (s.cutCoefficients.ramping, 0);
	EXPECT_EQ (s.cutCoefficients.counter[0], 0);
}

// reset clears the running state (input count, output offset back to one hop) but keeps the
// requested and applied ratio and the flags. It snaps the filter coefficients to their targets,
// and it does not touch settled.
TYPED_TEST (ShifterSetup, ResetKeepsRatioTargetsFlagsAndSettled)
{
	using T = TypeParam;
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	prepare (s, 48000, kStable, 1.5, 256);
	const int32_t flags = s.flags;
	s.pitchRatio = 2;
	s.updatePitchRatio ();
	const T target = s.cutCoefficients.target[0];
	s.settled = false;
	s.reset ();
	EXPECT_EQ (s.pitchRatio, T (2));
	EXPECT_EQ (s.effectiveRatio, 2.0);
	EXPECT_EQ (s.cutCoefficients.current[0], target);
	EXPECT_EQ (s.flags, flags);
	EXPECT_FALSE (s.settled);
	EXPECT_EQ (s.outputOffset, s.hopSize);
	EXPECT_EQ (s.inputCount, 0);
}

//------------------------------------------------------------------------------------------------
// Windows

TYPED_TEST (ShifterSetup, GrainWindowIsThePeriodicHannWindow)
{
	using T = TypeParam;
	// At 48 kHz Responsive the grain window is the periodic Hann window of the 256-sample minimum
	// grain, with its peak of exactly 1 at 128.
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	s.setSampleRate (48000);
	const int32_t n = s.minGrainLength;
	const double tolerance = std::is_same_v<T, double> ? 1e-14 : 1e-6;
	EXPECT_EQ (s.grainWindow[0], T (0));
	EXPECT_EQ (s.grainWindow[n / 2], T (1));
	for (int32_t k = 0; k < n; ++k)
	{
		EXPECT_NEAR (s.grainWindow[k], 0.5 - 0.5 * std::cos (2.0 * M_PI * k / n), tolerance) << k;
		if (k > 0)
		{
			// The periodic window's symmetry is checked exactly, so both halves must be computed
			// to the same bits.
			ASSERT_EQ (s.grainWindow[k], s.grainWindow[n - k]) << k; // both halves identical
		}
		// The half-grain window is exactly half of the grain window, entry by entry.
		ASSERT_EQ (s.halfGrainWindow[k], T (0.5) * s.grainWindow[k]);
	}
	// Four half-windows at a quarter of their length overlap to exactly one.
	for (int32_t i = 0; i < n / 4; ++i)
	{
		// Four periodic Hann windows a quarter-length apart sum to 2, since their cosine terms
		// cancel. The halved windows therefore sum to 1.
		double sum = 0;
		for (int32_t j = 0; j < 4; ++j)
			sum += s.halfGrainWindow[i + j * n / 4];
		EXPECT_NEAR (sum, 1.0, tolerance * 4);
	}
}

TYPED_TEST (ShifterSetup, AnalysisWindowShapes)
{
	using T = TypeParam;
	const double tolerance = std::is_same_v<T, double> ? 1e-13 : 2e-6;
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	// Ratio 8 at 48 kHz Responsive gives d = N = 2048, so h = a = 1024. The rise over 1024 samples
	// and the fall over 1024 samples then join into one periodic Hann window of 2048.
	s.pitchRatio = 8; // d = N: the periodic Hann window of length N
	s.setSampleRate (48000);
	const int32_t n = s.fftSize;
	for (int32_t i = 0; i < n; ++i)
		ASSERT_NEAR (s.analysisWindow[i], 0.5 - 0.5 * std::cos (2.0 * M_PI * i / n), tolerance) << i;

	// Ratio 1 gives d = 256, so h = 128 and a = 1920. The same rule as the test-side
	// analysisWindow in PitchFrame.h then applies.
	s.pitchRatio = 1; // d = minGrain: slow rise over N - 128, fast fall over 128
	s.updatePitchRatio ();
	const int32_t h = s.minGrainLength / 2;
	const int32_t a = n - h;
	EXPECT_EQ (s.analysisWindow[0], T (0));
	EXPECT_NEAR (s.analysisWindow[a], 1.0, tolerance);
	for (int32_t i = 0; i <= a; ++i)
		ASSERT_NEAR (s.analysisWindow[i], 0.5 - 0.5 * std::cos (M_PI * i / a), tolerance) << i;
	for (int32_t k = 1; k < h; ++k)
		ASSERT_NEAR (s.analysisWindow[a + k], 0.5 - 0.5 * std::cos (M_PI * (h - k) / h), tolerance) << k;
}

// Ratio 1.01 gives the odd grain length 259. The base synthesis window is 1 at its centre 129 and
// 0 at its last entry, and the applied window is the base scaled by one common factor.
TYPED_TEST (ShifterSetup, OddGrainGivesZeroLastSynthesisEntryAndScaledWindow)
{
	using T = TypeParam;
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	s.pitchRatio = T (1.01);
	s.setSampleRate (48000);
	ASSERT_EQ (s.grainLength, 259);
	EXPECT_EQ (s.synthesisWindowBase[258], T (0));
	EXPECT_EQ (s.synthesisWindowBase[129], T (1));
	// The scale combines the applied ratio, the gain base, N and the output gain, divided by the
	// grain length.
	const T scale = T (s.effectiveRatio) * s.synthesisGainBase * T (s.fftSize) * s.outputGain / T (259);
	for (int32_t i = 0; i < 259; ++i)
		ASSERT_EQ (s.synthesisWindow[i], s.synthesisWindowBase[i] * scale);
}

// The phase advance per hop is 2πk divided by N / hop: 2048 / 64 = 32 in Responsive, 4096 / 64 =
// 64 in Maximum at 48 kHz. Every 37th bin is sampled.
TYPED_TEST (ShifterSetup, PhaseAdvanceTable)
{
	using T = TypeParam;
	for (int32_t mode : {kResponsive, kMaximum})
	{
		Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
		setModeBits (s, mode);
		s.setSampleRate (48000);
		EXPECT_EQ (s.phaseAdvance[0], 0.0);
		const double per = mode == kResponsive ? 32.0 : 64.0;
		for (int32_t k = 1; k < s.binCount; k += 37)
		{
			// The float tolerance grows with k, because the float advance loses precision as the
			// phase grows.
			const double tolerance = std::is_same_v<T, double> ? 1e-12 : 1e-3 * k / per;
			EXPECT_NEAR (s.phaseAdvance[k], 2.0 * M_PI * k / per, tolerance);
		}
	}
}

//------------------------------------------------------------------------------------------------
// Post filters

namespace {

/** Gain in dB at freq of the sections given by smoothers (snapped), from a long impulse response. */
template <typename T>
double sectionGainDb (std::vector<CRampSmoother3<T>> sections, double freq, double rate)
{
	// The impulse response runs for 32768 samples. It is correlated with one complex exponential,
	// which gives the response's spectrum at freq, in dB.
	const int32_t length = 1 << 15;
	// Each section has its own three-entry state and is fed the previous section's output, so the
	// sections run in series in the order given.
	std::vector<std::vector<T>> states (sections.size (), std::vector<T> (3, T (0)));
	std::complex<double> sum = 0;
	for (int32_t i = 0; i < length; ++i)
	{
		T x = i == 0 ? T (1) : T (0);
		for (size_t s = 0; s < sections.size (); ++s)
			x = Tamso::bellSection (sections[s].current, states[s].data (), x);
		sum += static_cast<double> (x) * std::polar (1.0, -2.0 * M_PI * freq * i / rate);
	}
	return 20.0 * std::log10 (std::abs (sum));
}

// Designs one post-filter section on a 96-sample smoother. snap moves the current coefficients
// straight to the design, so no ramp is in progress when measured.
template <typename T>
CRampSmoother3<T> designed (double f0, double gainDb, double rate)
{
	CRampSmoother3<T> s;
	s.setLength (96);
	Tamso::designPostFilter (s, T (f0), T (0.1), T (gainDb), T (rate));
	s.snap ();
	return s;
}

} // namespace

// A −25 dB cut and a +25 dB boost at 600 Hz must mirror each other in dB: −16.6 and +16.6 at 100
// Hz, −12.2 and +12.2 at 6 kHz.
TYPED_TEST (ShifterSetup, PostFilterSectionIsABellOf25dBAt600Hz)
{
	using T = TypeParam;
	struct Point
	{
		double freq, cutDb;
	};
	for (Point p : {Point{600, -25.0}, Point{100, -16.6}, Point{6000, -12.2}})
	{
		EXPECT_NEAR (sectionGainDb<T> ({designed<T> (600, -25, 48000)}, p.freq, 48000), p.cutDb, 0.1) << p.freq;
		EXPECT_NEAR (sectionGainDb<T> ({designed<T> (600, 25, 48000)}, p.freq, 48000), -p.cutDb, 0.1) << p.freq;
	}
}

// At unity the cut and boost sections cancel to within 0.01 dB over the audio band. At ratio 2 the
// cut moves to 600 × 2 = 1200 Hz and the boost to 600 × √2 Hz. The explicit snaps are needed
// because updatePitchRatio only starts ramps.
TYPED_TEST (ShifterSetup, PostFiltersAreFlatAtUnityRatioAndFollowD)
{
	using T = TypeParam;
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	s.setSampleRate (48000);
	EXPECT_EQ (s.cutFrequency, T (600));
	EXPECT_EQ (s.boostFrequency, T (600));
	for (double f : {20.0, 100.0, 600.0, 3000.0, 12000.0, 20000.0})
		EXPECT_NEAR (sectionGainDb<T> ({s.cutCoefficients, s.boostCoefficients}, f, 48000), 0.0, 0.01) << f;

	s.pitchRatio = 2;
	s.updatePitchRatio ();
	s.cutCoefficients.snap ();
	s.boostCoefficients.snap ();
	EXPECT_EQ (s.cutFrequency, T (1200));
	EXPECT_NEAR (s.boostFrequency, 600.0 * std::sqrt (2.0), 1e-3);
	EXPECT_NEAR (sectionGainDb<T> ({s.cutCoefficients}, 1200, 48000), -25.0, 0.05);
	EXPECT_NEAR (sectionGainDb<T> ({s.boostCoefficients}, 600.0 * std::sqrt (2.0), 48000), 25.0, 0.05);
}

// All-zero coefficients make the section an identity, with nothing added from its state.
TYPED_TEST (ShifterSetup, ZeroCoefficientsPassTheInput)
{
	using T = TypeParam;
	const T c[3] = {0, 0, 0};
	T st[3] = {0, 0, 0};
	for (T x : {T (0.25), T (-1), T (3)})
		EXPECT_EQ (Tamso::bellSection (c, st, x), x);
}

// A 96-sample ramp: advance reports true for 95 calls and false on the 96th, which lands exactly
// on the target. setTarget on index 1 leaves index 0 untouched, and an equal target starts no
// ramp.
TYPED_TEST (ShifterSetup, SmootherRampsExactlyOverItsLength)
{
	using T = TypeParam;
	CRampSmoother3<T> s;
	s.setLength (96);
	s.setTarget (1, T (2));
	EXPECT_EQ (s.ramping, 2);
	for (int32_t i = 1; i < 96; ++i)
		ASSERT_TRUE (s.advance ()) << i;
	EXPECT_FALSE (s.advance ());
	EXPECT_EQ (s.current[1], T (2));
	EXPECT_EQ (s.current[0], T (0));
	EXPECT_FALSE (s.advance ());
	s.setTarget (1, T (2)); // equal: no ramp
	EXPECT_EQ (s.ramping, 0);
	s.setTarget (2, T (1));
	s.advance ();
	// Changing the length in the middle of a ramp ends it at its target instead of rescaling it.
	s.setLength (10); // a running ramp ends at its target
	EXPECT_EQ (s.current[2], T (1));
	EXPECT_EQ (s.ramping, 0);
}

//------------------------------------------------------------------------------------------------
// Frame resampler

TYPED_TEST (ShifterSetup, FrameResamplerVectorMatchesScalarRule)
{
	using T = TypeParam;
	// Output and input lengths drawn from the geometry rows, plus extremes up to 16 to 1 either
	// way and a tiny odd pair.
	struct Lengths
	{
		int32_t out, in;
	};
	const auto x = noise<T> (8192, 3);
	for (Lengths l : {Lengths{256, 512}, Lengths{512, 256}, Lengths{342, 256}, Lengths{256, 271}, Lengths{4096, 256},
	                  Lengths{128, 2048}, Lengths{513, 518}, Lengths{8192, 512}, Lengths{7, 5}})
	{
		SCOPED_TRACE (testing::Message () << l.out << " from " << l.in);
		CFrameResampler<T> r;
		r.set (l.out, l.in);
		// Exactly the grain, so that a read past its end shows under the address sanitizer.
		const std::vector<T> grain (x.begin (), x.begin () + l.in);
		// One guard entry of −7 past outLength shows whether the vector form writes past its end.
		std::vector<T> fast (static_cast<size_t> (l.out) + 1, T (-7));
		std::vector<T> slow (static_cast<size_t> (l.out), T (0));
		r.resample (fast.data (), grain.data ());
		r.resampleScalar (slow.data (), grain.data ());
		for (int32_t j = 0; j < l.out; ++j)
			ASSERT_EQ (fast[static_cast<size_t> (j)], slow[static_cast<size_t> (j)]) << j;
		EXPECT_EQ (fast[static_cast<size_t> (l.out)], T (-7)); // writes exactly outLength
		// The last output lands on the last input sample.
		EXPECT_NEAR (slow.back (), x[static_cast<size_t> (l.in - 1)], 1e-4);
		// The first output sits at position step − 1, where step = in / out. For 256 from 512,
		// step 0.5 puts it at −0.5, halfway between the implied zero and x[0], so it equals x[0] ×
		// step.
		if (l.in < l.out) // shifting down: the first output fades in from the zero before the grain
		{
			EXPECT_NEAR (slow[0], x[0] * r.step, 1e-6);
		}
	}
}

TYPED_TEST (ShifterSetup, FrameResamplerInterpolatesLinearly)
{
	using T = TypeParam;
	CFrameResampler<T> r;
	// Output j reads position (j + 1) × step − 1, so the last output lands on the last input, in −
	// 1.
	r.set (3, 6); // step 2: positions 1, 3, 5
	const T x[6] = {0, 10, 20, 30, 40, 50};
	T y[3];
	r.resample (y, x);
	EXPECT_EQ (y[0], T (10));
	EXPECT_EQ (y[1], T (30));
	EXPECT_EQ (y[2], T (50));
	// Position −0.5 mixes the implied zero before the grain with x[0] = 0. Positions 0.5, 2.5 and
	// 3 give 5, 25 and 30.
	r.set (8, 4); // step 0.5: positions -0.5, 0, 0.5, ..., 3
	T z[8];
	r.resample (z, x);
	EXPECT_EQ (z[0], T (0) * T (0.5));
	EXPECT_EQ (z[2], T (5));
	EXPECT_EQ (z[6], T (25));
	EXPECT_EQ (z[7], T (30));
}

//------------------------------------------------------------------------------------------------
// Peaks and phases

TEST (SpectralPeaks, WrapPhaseGivesThePrincipalValue)
{
	// The principal value lies in [−π, π]. For example, 101 − 16 × 2π ≈ 0.469, and −3π + 0.25
	// wraps to −π + 0.25.
	EXPECT_NEAR (Tamso::wrapPhase (0.5), 0.5, 1e-15);
	EXPECT_NEAR (Tamso::wrapPhase (2.0 * M_PI + 0.5), 0.5, 1e-14);
	EXPECT_NEAR (Tamso::wrapPhase (-3.0 * M_PI + 0.25), -M_PI + 0.25, 1e-14);
	EXPECT_NEAR (Tamso::wrapPhase (101.0), 101.0 - 16.0 * 2.0 * M_PI, 1e-12);
	EXPECT_TRUE (std::isnan (Tamso::wrapPhase (std::numeric_limits<double>::quiet_NaN ())));
}

// The four-lane wrap must match the scalar wrap byte for byte (memcmp, so the sign of a zero
// counts). For NaN, only NaN-ness is required.
TEST (PhaseWrap, FourAtATimeIsBitForBitTheScalarWrap)
{
	// Values the propagation meets (a few turns either way), values next to the half turns where
	// the nearest integer flips (x / 2 pi within a few units in the last place of k + 1/2), large,
	// tiny and non-finite values.
	std::vector<double> x;
	std::mt19937 rng (43);
	std::uniform_real_distribution<double> dist (-60.0, 60.0);
	for (int32_t i = 0; i < 4000; ++i)
		x.push_back (dist (rng));
	for (int32_t k = -20; k <= 20; ++k)
	{
		// Starting at (k + ½)·2π, step down six ulp, then take twelve consecutive values upward
		// across the half turn.
		double v = (k + 0.5) * Tamso::kTwoPi;
		for (int32_t step = 0; step < 6; ++step)
			v = std::nextafter (v, -1e300);
		for (int32_t step = 0; step < 12; ++step, v = std::nextafter (v, 1e300))
			x.push_back (v);
	}
	for (double v : {0.0, -0.0, 1e-310, -1e-310, 1e5, -3e6, 1048576.0 * Tamso::kTwoPi, 1e300,
	                 std::numeric_limits<double>::infinity (), -std::numeric_limits<double>::infinity (),
	                 std::numeric_limits<double>::quiet_NaN ()})
		x.push_back (v);
	// The list is padded with 1.0 to a whole number of four-lane loads.
	while (x.size () % 4)
		x.push_back (1.0);
	for (size_t i = 0; i < x.size (); i += 4)
	{
		alignas (32) double out[4];
		_mm256_store_pd (out, Tamso::wrapPhase4 (_mm256_loadu_pd (x.data () + i)));
		for (size_t l = 0; l < 4; ++l)
		{
			const double expected = Tamso::wrapPhase (x[i + l]);
			if (std::isnan (expected))
				ASSERT_TRUE (std::isnan (out[l])) << x[i + l];
			else
				ASSERT_EQ (std::memcmp (&out[l], &expected, sizeof (double)), 0) << x[i + l] << ": " << out[l] << " vs " << expected;
		}
	}
}

// Floor 2.5: bins 2, 5 and 11 have magnitudes above it, bin 3 (magnitude 2) does not. Peaks are
// strict local maxima, plus the last bin when it exceeds its left neighbour. bounds[j] separates
// peak j − 1 from peak j.
TEST (SpectralPeaks, PeaksValleysAndFloor)
{
	//                  0  1  2  3  4  5  6  7  8  9 10 11
	const double m[] = {0, 1, 5, 2, 2, 3, 1, 1, 9, 4, 4, 6};
	// The peak list holds at most bins / 2 entries and the bound list one more.
	int32_t peaks[6], bounds[7], above[12] = {};
	for (int32_t& b : bounds)
		b = -1;
	const int32_t p = Tamso::pickPeaks (peaks, bounds, m, 12, above, 2.5);
	ASSERT_EQ (p, 4);
	EXPECT_EQ (peaks[0], 2);
	EXPECT_EQ (peaks[1], 5);
	EXPECT_EQ (peaks[2], 8);
	EXPECT_EQ (peaks[3], 11); // the last bin above its neighbour
	EXPECT_EQ (bounds[1], 4); // the last of the flat valley 3, 4
	EXPECT_EQ (bounds[2], 7); // valley 6, 7: the later one
	EXPECT_EQ (bounds[3], 9); // bins 9 and 10 lie at the top: the bound after the lower peak
	EXPECT_EQ (above[0], 0);
	EXPECT_EQ (above[2], 1);
	EXPECT_EQ (above[3], 0);
	EXPECT_EQ (above[5], 1);
	EXPECT_EQ (above[11], 1);
}

// Bins 0 to 11 rise steadily, so the first peak is 12. Every bound starts at 12345, so an entry
// left unset would show. The bound expected here is 13, the bin right after the first peak.
TEST (SpectralPeaks, BoundBetweenTwoTopPeaksIsAlwaysDefined)
{
	// Peaks at bins 12 and 15 around the flat valley 13, 14: no valley by the strict rule there.
	std::vector<double> m (16, 0.0);
	for (int32_t k = 0; k < 12; ++k)
		m[static_cast<size_t> (k)] = 0.1 * k;
	m[12] = 5;
	m[13] = 1;
	m[14] = 1;
	m[15] = 3;
	int32_t peaks[8], bounds[9], above[16] = {};
	for (int32_t& b : bounds)
		b = 12345; // stale content of an earlier frame
	const int32_t p = Tamso::pickPeaks (peaks, bounds, m.data (), 16, above, 0.0);
	ASSERT_EQ (p, 2);
	EXPECT_EQ (peaks[0], 12);
	EXPECT_EQ (peaks[1], 15);
	EXPECT_EQ (bounds[1], 13);
}

// Alternating 1, 2 puts a peak on every odd bin, 1 to 63; bin 63 qualifies as a last bin above its
// neighbour. That gives 32 peaks, the most possible, and every bound must lie after the previous
// peak and no later than its own peak.
TEST (SpectralPeaks, PeaksOnEveryOddBinFillTheBoundList)
{
	const int32_t bins = 64;
	std::vector<double> m (bins);
	for (int32_t k = 0; k < bins; ++k)
		m[static_cast<size_t> (k)] = k % 2 ? 2.0 : 1.0;
	std::vector<int32_t> peaks (bins / 2), bounds (bins / 2 + 1, -1), above (bins, 0);
	const int32_t p = Tamso::pickPeaks (peaks.data (), bounds.data (), m.data (), bins, above.data (), 0.0);
	EXPECT_EQ (p, bins / 2);
	for (int32_t j = 1; j < p; ++j)
	{
		EXPECT_GT (bounds[static_cast<size_t> (j)], peaks[static_cast<size_t> (j - 1)]);
		EXPECT_LE (bounds[static_cast<size_t> (j)], peaks[static_cast<size_t> (j)]);
	}
}

// Both outputs start at different values, so each function must write them. Sizes include counts
// that are not multiples of four, and the bins must agree even with ties and NaNs.
TEST (SpectralPeaks, LargestMagnitudeInVectorLanesMatchesTheDefinition)
{
	// Random levels, coarse levels (ties within and across lanes), NaN bins.
	std::mt19937 rng (47);
	std::uniform_real_distribution<double> dist (0.0, 1.0);
	for (int32_t n : {4, 7, 8, 64, 1024, 2050})
		for (int32_t pattern = 0; pattern < 3; ++pattern)
		{
			SCOPED_TRACE (testing::Message () << n << " bins, pattern " << pattern);
			std::vector<double> m (static_cast<size_t> (n));
			for (int32_t k = 0; k < n; ++k)
			{
				double v = dist (rng);
				if (pattern == 1)
					v = std::floor (v * 4.0);
				else if (pattern == 2 && k % 5 == 1)
					v = std::numeric_limits<double>::quiet_NaN ();
				m[static_cast<size_t> (k)] = v;
			}
			double largest = -1, largest0 = -2;
			int32_t bin = -1, bin0 = -2;
			Tamso::largestMagnitude (m.data (), n, largest, bin);
			Tamso::largestMagnitudeScalar (m.data (), n, largest0, bin0);
			EXPECT_EQ (bin, bin0);
			if (std::isnan (largest0))
				EXPECT_TRUE (std::isnan (largest));
			else
				EXPECT_EQ (largest, largest0);
		}
}

// Every output array is prefilled with −7. Only the first p peaks and p + 1 bounds are compared,
// because later entries are scratch, but the floor flags are compared over the whole spectrum.
TEST (SpectralPeaks, FourBinsAtATimeMatchTheBinByBinDefinition)
{
	// Random spectra, coarse levels (flat runs, equal neighbours), NaN bins and odd-bin peaks, at
	// sizes where the vector part runs not at all, once, and over a whole spectrum.
	std::mt19937 rng (41);
	std::uniform_real_distribution<double> dist (0.0, 1.0);
	for (int32_t bins : {4, 7, 12, 16, 19, 64, 1024, 2048})
		for (int32_t pattern = 0; pattern < 4; ++pattern)
		{
			SCOPED_TRACE (testing::Message () << bins << " bins, pattern " << pattern);
			std::vector<double> m (static_cast<size_t> (bins));
			for (int32_t k = 0; k < bins; ++k)
			{
				double v = dist (rng);
				if (pattern == 1)
					v = std::floor (v * 3.0); // many equal neighbours
				else if (pattern == 2 && k % 7 == 3)
					v = std::numeric_limits<double>::quiet_NaN ();
				else if (pattern == 3)
					v = k % 2 ? 2.0 : 1.0;
				m[static_cast<size_t> (k)] = v;
			}
			const auto size = static_cast<size_t> (bins);
			std::vector<int32_t> peaks (size / 2 + 1, -7), bounds (size / 2 + 2, -7), above (size, -7);
			std::vector<int32_t> peaks0 (peaks), bounds0 (bounds), above0 (above);
			const int32_t p = Tamso::pickPeaks (peaks.data (), bounds.data (), m.data (), bins, above.data (), 0.5);
			const int32_t p0 =
			    Tamso::pickPeaksScalar (peaks0.data (), bounds0.data (), m.data (), bins, above0.data (), 0.5);
			ASSERT_EQ (p, p0);
			// The entries past the peaks and their last bound are the vector form's scratch.
			EXPECT_EQ (std::vector<int32_t> (peaks.begin (), peaks.begin () + p), std::vector<int32_t> (peaks0.begin (), peaks0.begin () + p));
			EXPECT_EQ (std::vector<int32_t> (bounds.begin (), bounds.begin () + p + 1),
			           std::vector<int32_t> (bounds0.begin (), bounds0.begin () + p + 1));
			EXPECT_EQ (above, above0);
		}
}

//------------------------------------------------------------------------------------------------
// Vector loops against their scalar definitions

TYPED_TEST (ShifterSetup, VectorLoopsMatchScalarLoops)
{
	using T = TypeParam;
	// Counts include 0, one, just under, at and just above eight, and a long odd run. The sources
	// are eight samples longer, so the offsets of up to three stay inside them.
	for (int32_t n : {0, 1, 7, 8, 9, 64, 1027})
	{
		SCOPED_TRACE (n);
		const auto a = noise<T> (static_cast<size_t> (n) + 8, 1);
		const auto b = noise<T> (static_cast<size_t> (n) + 8, 2);
		std::vector<T> v1 (a), v2 (a);
		// Vector and scalar forms must agree exactly, not merely closely.
		Tamso::vec::multiply (v1.data (), a.data (), b.data () + 3, n);
		Tamso::vec::scalar::multiply (v2.data (), a.data (), b.data () + 3, n);
		EXPECT_EQ (v1, v2);
		Tamso::vec::scale (v1.data (), a.data () + 1, T (3.5), n);
		Tamso::vec::scalar::scale (v2.data (), a.data () + 1, T (3.5), n);
		EXPECT_EQ (v1, v2);
		Tamso::vec::accumulate (v1.data (), b.data (), n);
		Tamso::vec::scalar::accumulate (v2.data (), b.data (), n);
		EXPECT_EQ (v1, v2);
		EXPECT_EQ (Tamso::vec::absSum (a.data () + 1, n), Tamso::vec::scalar::absSum (a.data () + 1, n));
		EXPECT_EQ (Tamso::vec::absMax (a.data (), n), Tamso::vec::scalar::absMax (a.data (), n));
		std::vector<T> o1 (a.size ()), o2 (a.size ()), d1 (b), d2 (b);
		// mix also writes its dry-side argument, so both buffers are compared afterwards.
		Tamso::vec::mix (o1.data (), a.data (), d1.data (), T (0.5), T (0.25), n);
		Tamso::vec::scalar::mix (o2.data (), a.data (), d2.data (), T (0.5), T (0.25), n);
		EXPECT_EQ (o1, o2);
		EXPECT_EQ (d1, d2);
		std::vector<T> f1 (a.size ()), f2 (a.size ());
		std::vector<double> w1 (a.size ()), w2 (a.size ());
		// windowFrame returns a level and also accepts a null second output, which is checked on
		// its own below.
		const T level = Tamso::vec::windowFrame (f1.data (), w1.data (), a.data () + 2, b.data (), n);
		EXPECT_EQ (level, Tamso::vec::scalar::windowFrame (f2.data (), w2.data (), a.data () + 2, b.data (), n));
		EXPECT_EQ (f1, f2);
		EXPECT_EQ (w1, w2);
		EXPECT_EQ (Tamso::vec::windowFrame (f1.data (), static_cast<double*> (nullptr), a.data (), b.data (), n),
		           Tamso::vec::scalar::windowFrame (f2.data (), static_cast<double*> (nullptr), a.data (), b.data (), n));
		EXPECT_EQ (f1, f2);
		std::vector<T> c (a);
		// The vector cosine only has to be within 1e-6 of std::cos.
		Tamso::vec::cosine (c.data (), n);
		for (int32_t i = 0; i < n; ++i)
			ASSERT_NEAR (c[static_cast<size_t> (i)], std::cos (static_cast<double> (a[static_cast<size_t> (i)])), 1e-6);
	}
}

//------------------------------------------------------------------------------------------------
// The harmonizer base: its extension points and what it fills itself

namespace {

/** Records the harmonizer base's hook calls in order. */
template <typename T>
struct HookProbe : HarmonizerBase<T>
{
	using HarmonizerBase<T>::HarmonizerBase;
	// The names of the hook calls, in the order the base makes them.
	std::vector<std::string> calls;
	int32_t fftSizeSeen = 0;
	void prepareDetection () override { calls.push_back ("prepare"); }
	void configureDetection () override
	{
		calls.push_back ("configure");
		// Records fftSize during configureDetection, which shows that the sizes are already set
		// when the hook runs.
		fftSizeSeen = this->fftSize;
	}
	void makeDetectionBuffers (bool make) override { calls.push_back (make ? "make" : "release"); }
	void loadPowerSpectrum (const double*, int32_t bins) override { calls.push_back ("power " + std::to_string (bins)); }
	void detectPitch () override { calls.push_back ("detect"); }
	void updateHarmonyRatio () override { calls.push_back ("ratio"); }
};

} // namespace

TYPED_TEST (ShifterSetup, HarmonizerBaseCallsItsExtensionPointsInOrder)
{
	using T = TypeParam;
	// Stable at 48 kHz: N = 4096, hop 128, and 2048 bins handed to the power-spectrum hook.
	HookProbe<T> s (600, T (0.1), 25, 0.5, 1);
	setModeBits (s, kStable);
	s.setSampleRate (48000);
	EXPECT_EQ (s.calls, (std::vector<std::string> {"prepare", "configure"}));
	EXPECT_EQ (s.fftSizeSeen, 4096);
	EXPECT_EQ (s.autocorrelationRate, T (48000)); // acN 4096 over N 4096
	s.calls.clear ();
	s.setMaxBlockSize (128);
	s.flags |= Tamso::kShifterEnabled;
	s.settled = false;
	std::vector<T> x = noise<T> (128, 4);
	// The "make" entry appears in the calls after the hop, before the first power spectrum, so the
	// buffers exist before detection.
	s.process (x.data (), 128, false); // exactly one hop in Stable
	EXPECT_EQ (s.calls, (std::vector<std::string> {"make", "power 2048", "detect", "ratio"}));
	s.calls.clear ();
	s.releaseBuffers ();
	EXPECT_EQ (s.calls, (std::vector<std::string> {"release"}));
}

// In every row the autocorrelation rate is the sample rate divided by the rate factor. For
// example, 192000 / 4 = 48000, 176400 / 4 = 44100 and 768000 / 16 = 48000.
TYPED_TEST (ShifterSetup, HarmonizerBaseAutocorrelationRateAndReset)
{
	using T = TypeParam;
	struct Row
	{
		int32_t rate, mode;
		T acRate;
	};
	for (Row row : {Row{48000, kResponsive, 48000}, Row{48000, kMaximum, 48000}, Row{44100, kStable, 44100},
	                Row{192000, kResponsive, 48000}, Row{176400, kStable, 44100}, Row{768000, kStable, 48000}})
	{
		HarmonizerBase<T> s (600, T (0.1), 25, 0.5, 1);
		setModeBits (s, row.mode);
		// kVoiced is set before configuring so that the check below can see the reset clear it.
		s.flags |= Tamso::kVoiced;
		s.setSampleRate (static_cast<T> (row.rate));
		EXPECT_EQ (s.autocorrelationRate, row.acRate) << row.rate;
		EXPECT_EQ (s.flags & Tamso::kVoiced, 0); // configure ends with the reset
	}
}

TYPED_TEST (ShifterSetup, HarmonizerBaseHasNoPassThroughAndMarksDcDominance)
{
	using T = TypeParam;
	// Filter gain 0 makes the post filters transparent, so the output is the grain path alone.
	HarmonizerBase<T> s (600, T (0.1), 0, 0.5, 1);
	prepare (s, 48000, kResponsive, 1.0, 512);
	// A strong DC offset under a weak tone.
	std::vector<T> x = sine<T> (1000, 48000, 4096, 0.01);
	for (auto& v : x)
		v += T (0.5);
	std::vector<T> y (x);
	run (s, x, 512).swap (y);
	EXPECT_NE (s.flags & Tamso::kDcDominant, 0);
	EXPECT_GT (s.dcMagnitude, s.maxMagnitude);
	// The base never uses the unity hold, so the count stays at 0.
	EXPECT_EQ (s.unityCount, 0); // never read nor written
	// D = 1 without the pass-through: the grain is the windowed resynthesis, not the plain delay.
	double diff = 0;
	// Compared from sample 1024 on against the input delayed by the 256-sample Responsive latency.
	for (size_t i = 1024; i < x.size (); ++i)
		diff = std::max (diff, std::fabs (double (y[i]) - double (x[i - 256])));
	EXPECT_GT (diff, 1e-3);
}

TYPED_TEST (ShifterSetup, BlockArraysStartZeroedAndSurviveReleaseAndRemake)
{
	using T = TypeParam;
	// A block size given before any rate makes no spectral arrays yet. They appear with
	// setSampleRate, all zero.
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	s.setMaxBlockSize (300); // before any rate: made once the sizes are known
	EXPECT_TRUE (s.magnitudes.empty ());
	s.setSampleRate (48000);
	ASSERT_FALSE (s.magnitudes.empty ());
	auto allZero = [] (const auto& a) {
		for (size_t i = 0; i < a.size (); ++i)
			if (a[i] != 0)
				return false;
		return true;
	};
	EXPECT_TRUE (allZero (s.magnitudes));
	EXPECT_TRUE (allZero (s.rotations));
	EXPECT_TRUE (allZero (s.phaseWork));
	EXPECT_TRUE (allZero (s.peakBins));
	EXPECT_TRUE (allZero (s.regionBounds));
	EXPECT_TRUE (allZero (s.binAboveFloor));
	// Sized for the largest mode at this rate, and at least one block.
	EXPECT_GE (s.magnitudes.size (), 2048u);
	EXPECT_GE (s.regionBounds.size (), 1025u);
	EXPECT_GE (s.wetBlock.size (), 8192u);
	// The dry block is exactly one maximum block long.
	EXPECT_EQ (s.dryBlock.size (), 300u);
	// releaseBuffers empties the arrays, and a later setMaxBlockSize makes them again at the new
	// block size, zeroed.
	s.releaseBuffers ();
	EXPECT_TRUE (s.magnitudes.empty ());
	EXPECT_TRUE (s.dryBlock.empty ());
	s.setMaxBlockSize (10000);
	EXPECT_EQ (s.dryBlock.size (), 10000u);
	EXPECT_GE (s.wetBlock.size (), 10000u);
	EXPECT_TRUE (allZero (s.phaseWork));
}
