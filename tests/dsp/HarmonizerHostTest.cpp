// The harmonizer inside the DSP host, driven as the processor drives it: the factory presets on a
// sung-like input come out at the pitch the harmony tables predict, a pitch that moves hop by hop
// leaves no click, and damaged key, scale, track and custom values keep the chain running.

#include "HarmonizerTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace HarmonizerTest;
using namespace Steinberg::Vst;

template <typename T>
class HarmonizerHost : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (HarmonizerHost, SampleTypes);

//------------------------------------------------------------------------------------------------
// Factory presets 4..7

namespace {

struct PresetCase
{
	int32_t preset;
	int32_t lag;  // input period in samples at 48 kHz: the detector's lags are whole
	int32_t mode; // Process Mode
	const char* note;
};

// Key A, Linear tracking and no sweep in all four presets ("Flat Pitch" sweeps from -12 to +12
// with Control at 50: 0 semitones).
const PresetCase kPresetCases[] = {
	{4, 245, 0, "Harmony -3rd: G3 195.9 Hz, 3 below (E3)"},
	{4, 218, 0, "Harmony -3rd: A3 220.2 Hz, 4 below (F3)"},
	{4, 163, 0, "Harmony -3rd: D4 294.5 Hz, 3 below (B3)"},
	{4, 245, 1, "Harmony -3rd, Stable"},
	{4, 218, 2, "Harmony -3rd, Maximum"},
	{5, 245, 0, "Harmony +3rd Mix: G3, 4 above (B3) beside the dry G3"},
	{5, 218, 0, "Harmony +3rd Mix: A3, 3 above (C4) beside the dry A3"},
	{6, 163, 0, "Arabic Scale -3rd: D4, 4 below (A#3), where the natural minor has 3"},
	{6, 245, 0, "Arabic Scale -3rd: G3, 3 below"},
	{7, 163, 0, "Flat Pitch: D4 to about A3"},
	{7, 245, 0, "Flat Pitch: G3 to about A3"},
	{7, 291, 0, "Flat Pitch: E3 164.9 Hz to about A3"},
	{7, 130, 1, "Flat Pitch: F#4 369.2 Hz to about A4, Stable"},
};

} // namespace

TYPED_TEST (HarmonizerHost, FactoryPresetsPlayTheHarmonyTheTablesPredict)
{
	using T = TypeParam;
	const size_t settle = 12000; // fade-in, onset and lock: 0.25 s
	const size_t window = 16384;
	for (const PresetCase& c : kPresetCases)
	{
		SCOPED_TRACE (testing::Message () << "preset " << c.preset << ", " << c.note << ", mode " << c.mode);
		Host<T> host (c.preset, 256, {{kParamProcessMode, double (c.mode)}});
		auto& h = host.harmonizer ();
		ASSERT_NE (h.flags & Tamso::kShifterEnabled, 0);
		ASSERT_EQ (host.dsp->pitchBender.flags & Tamso::kShifterEnabled, 0);

		const double f = kRate / c.lag;
		auto x = voice<T> (f, settle + window);
		host.process (x);
		EXPECT_EQ (h.pitchDetector.pitchPeriod, c.lag);
		EXPECT_NE (h.flags & Tamso::kVoiced, 0);

		int32_t shifts[13];
		shiftsFor (host.params, shifts);
		const double asked = harmonyRatio (shifts, f, static_cast<int32_t> (host.params[kParamHarmonyKey]),
		                                   static_cast<int32_t> (host.params[kParamTrackMode]));
		const double expected = f * playedRatio (asked, c.mode);
		EXPECT_NEAR (static_cast<double> (h.pitchRatio), asked, 1e-5);

		// The output's fundamental, searched within two semitones of the prediction (the
		// neighbouring intervals lie inside that band), and no weaker than a tenth of the
		// strongest harmonic: a leak would be far weaker.
		const double band = std::exp2 (2.0 / 12.0);
		const Peak fundamental = strongestIn (x, settle, window, expected / band, expected * band);
		const Peak strongest = strongestIn (x, settle, window, 0.0, kRate / 2);
		EXPECT_NEAR (cents (fundamental.frequency / expected), 0.0, 1.0) << fundamental.frequency << " Hz";
		EXPECT_GT (fundamental.magnitude, 0.1 * strongest.magnitude);
		if (c.preset == 5)
		{
			// "Mix" 50: the dry voice at full gain beside the harmony.
			const double semitone = std::exp2 (1.0 / 12.0);
			const Peak dry = strongestIn (x, settle, window, f / semitone, f * semitone);
			EXPECT_NEAR (cents (dry.frequency / f), 0.0, 1.0) << dry.frequency << " Hz";
			EXPECT_GT (dry.magnitude, 0.1 * strongest.magnitude);
		}
		else
		{
			// The strongest component is a harmonic of the predicted fundamental.
			const double harmonic = strongest.frequency / expected;
			EXPECT_NEAR (harmonic, std::round (harmonic), 0.003 * harmonic) << strongest.frequency << " Hz";
		}
		if (c.preset == 7)
		{
			// "Flat Pitch": every note comes out near an A (the map is linear between semitones).
			const double fromA = cents (expected / 220.0);
			EXPECT_NEAR (fromA, 1200.0 * std::round (fromA / 1200.0), 8.0);
		}
	}
}

//------------------------------------------------------------------------------------------------
// A pitch that moves hop by hop

namespace {

struct MovingCase
{
	int32_t preset;
	int32_t mode;
	double glide; // semitones per second on top of the vibrato
};

const MovingCase kMovingCases[] = {
	{4, 0, 0}, {5, 0, 6}, {7, 0, 6}, {5, 1, 0}, {4, 1, 6}, {5, 2, 6}, {7, 2, 0},
};

} // namespace

TYPED_TEST (HarmonizerHost, PitchMovingHopByHopLeavesNoClick)
{
	// A sung note with vibrato (1.5 semitones at 5.5 Hz) and a glide: the detected period changes
	// on every second hop or so, and with it the ratio (Linear tracking), the grain geometry and,
	// shifting up, the kept band.
	// Every output sample step stays within what the shifted voice itself has: the input's
	// largest step times the largest ratio, with room for the vocoder's changed phase relations.
	using T = TypeParam;
	for (const MovingCase& c : kMovingCases)
	{
		SCOPED_TRACE (testing::Message () << "preset " << c.preset << ", mode " << c.mode << ", glide " << c.glide);
		Host<T> host (c.preset, 64, {{kParamProcessMode, double (c.mode)}, {kParamMix, 100}});
		auto& h = host.harmonizer ();
		const auto x = movingVoice<T> (220, 1.5, 5.5, c.glide, 72000);
		std::vector<T> y (x);
		int32_t blocks = 0, periodChanges = 0, grainChanges = 0;
		int32_t period = 0, grain = 0, outputGrain = 0;
		double lowest = 16, highest = 0;
		host.process (y, 0, y.size (), [&] {
			++blocks;
			periodChanges += h.pitchDetector.pitchPeriod != period;
			grainChanges += h.grainLength != grain || h.outputGrainLength != outputGrain;
			period = h.pitchDetector.pitchPeriod;
			grain = h.grainLength;
			outputGrain = h.outputGrainLength;
			lowest = std::min (lowest, h.effectiveRatio);
			highest = std::max (highest, h.effectiveRatio);
		});
		EXPECT_GT (periodChanges, blocks / 4);
		EXPECT_GT (grainChanges, blocks / 20);
		EXPECT_GT (highest / lowest, 1.02);

		const size_t from = 4800; // after the onset
		double inputStep = 0;
		for (size_t i = from; i < x.size (); ++i)
			inputStep = std::max (inputStep, std::fabs (double (x[i]) - double (x[i - 1])));
		const double limit = 1.5 * highest * inputStep;
		double worst = 0;
		size_t at = 0;
		for (size_t i = from; i < y.size (); ++i)
		{
			const double step = std::fabs (double (y[i]) - double (y[i - 1]));
			ASSERT_TRUE (std::isfinite (step)) << i;
			if (step > worst)
			{
				worst = step;
				at = i;
			}
		}
		EXPECT_LE (worst, limit) << "at sample " << at;
	}
}

//------------------------------------------------------------------------------------------------
// Damaged values

TYPED_TEST (HarmonizerHost, DamagedHarmonyValuesNeverHangOrLeaveTheTables)
{
	// Values a damaged state could hold, at start-up and as changes while a voice plays: every
	// block ends, the output stays finite and the ratio in range. (Reads outside a table show
	// under the sanitizer build.)
	using T = TypeParam;
	const double nan = std::numeric_limits<double>::quiet_NaN ();
	const double inf = std::numeric_limits<double>::infinity ();
	const double damaged[] = {nan, inf, -inf, 1e300, -1e300, -5, 12.5, 13, 25, 2147483648.0, -2147483649.0};
	const uint32_t ids[] = {kParamHarmonyKey, kParamHarmonyScale, kParamTrackMode, kParamCustomTonic, kParamCustomB5th,
	                        kParamCustom7th};
	for (double v : damaged)
	{
		SCOPED_TRACE (testing::Message () << "value " << v);
		Host<T> host (7, 256,
		              {{kParamHarmonyKey, v}, {kParamHarmonyScale, v}, {kParamTrackMode, v}, {kParamCustomTonic, v},
		               {kParamCustom7th, v}});
		auto& h = host.harmonizer ();
		auto x = voice<T> (kRate / 163, 9216);
		host.process (x, 0, 4608, [] {});
		for (uint32_t id : ids)
			host.set (id, v);
		host.set (kParamHarmonyScale, 10);
		host.process (x, 4608, x.size (), [] {});
		for (T s : x)
			ASSERT_TRUE (std::isfinite (s));
		EXPECT_GE (h.pitchRatio, T (0.0625));
		EXPECT_LE (h.pitchRatio, T (16));
		EXPECT_GT (h.rateOverKey, T (0));
		EXPECT_TRUE (std::isfinite (h.rateOverKey));
		EXPECT_GT (h.pitchDetector.pitchPeriod, 0);
	}
}

//------------------------------------------------------------------------------------------------
// Rate, reset

TYPED_TEST (HarmonizerHost, KeyReferenceFollowsEveryRate)
{
	using T = TypeParam;
	Host<T> host (4, 256, {{kParamHarmonyKey, 3}});
	auto& h = host.harmonizer ();
	for (int32_t rate : {44100, 96000, 48000, 768000, 176400})
	{
		host.dsp->setSampleRate (rate);
		const T acRate = rate % 1000 == 0 ? T (48000) : T (44100);
		EXPECT_EQ (h.autocorrelationRate, acRate) << rate;
		EXPECT_EQ (h.pitchDetector.autocorrelationRate, acRate) << rate;
		EXPECT_EQ (h.rateOverKey, acRate / h.keyReference) << rate;
	}
}

TYPED_TEST (HarmonizerHost, SettlingForgetsThePeriodAndTheLock)
{
	using T = TypeParam;
	Host<T> host (4, 256);
	auto& h = host.harmonizer ();
	auto x = voice<T> (kRate / 218, 8192);
	host.process (x);
	ASSERT_EQ (h.pitchDetector.pitchPeriod, 218);
	ASSERT_NE (h.flags & Tamso::kVoiced, 0);
	// The clear-caches sequence: update, then reset of every member that has not settled.
	host.dsp->updateSettings ();
	host.dsp->reset ();
	EXPECT_EQ (h.pitchDetector.pitchPeriod, 0);
	EXPECT_EQ (h.flags & Tamso::kVoiced, 0);
	// Until a period is found again, the default harmony.
	std::vector<T> silence (256, T (0));
	host.process (silence);
	EXPECT_EQ (h.pitchDetector.pitchPeriod, 0);
	EXPECT_EQ (h.pitchRatio, h.defaultHarmonyRatio);
}
