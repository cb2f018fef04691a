#include "PitchFrame.h"

#include "dsp/DSP.h"
#include "dsp/Harmonizer.h"
#include "plugin/ParamIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

using Tamso::HarmonyIntervalTable;
using Tamso::ScaleMap;
using Tamso::SemitoneRatioTable;

namespace {

template <typename T>
using Harmonizer = Tamso::CHarmonizer<T, 11, 5, 8, 1, 0, 0, 32, 3>;

template <typename T>
class HarmonizerTest : public ::testing::Test
{
protected:
	static T up (int32_t k) { return SemitoneRatioTable<T>[0][k]; }
	static T down (int32_t k) { return SemitoneRatioTable<T>[1][k]; }
	/** A few units in the last place of values near 1. */
	static T tolerance () { return T (8) * std::numeric_limits<T>::epsilon (); }

	/** Places the detected pitch at c times the key's tonic exactly: c * 64 over a period of 64. */
	void detect (Harmonizer<T>& h, T c)
	{
		h.rateOverKey = c * T (64);
		h.pitchDetector.pitchPeriod = 64;
	}

	Harmonizer<T> harmonizer {T (600), T (0.1), T (25), 0.5, T (1)};
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (HarmonizerTest, SampleTypes);

} // namespace

//----------------------------------------------------------------------------------------------
// Tables

TYPED_TEST (HarmonizerTest, SemitoneRatiosAreTheNearestValuesOfTheType)
{
	using T = TypeParam;
	for (int32_t k = 0; k <= 12; ++k)
	{
		const T exactUp = static_cast<T> (std::exp2 (static_cast<long double> (k) / 12.0L));
		const T exactDown = static_cast<T> (std::exp2 (-static_cast<long double> (k) / 12.0L));
		EXPECT_LE (std::fabs (this->up (k) - exactUp), std::nextafter (exactUp, T (4)) - exactUp) << k;
		EXPECT_LE (std::fabs (this->down (k) - exactDown), std::nextafter (exactDown, T (4)) - exactDown) << k;
	}
	EXPECT_EQ (this->up (0), T (1));
	EXPECT_EQ (this->up (12), T (2));
	EXPECT_EQ (this->down (0), T (1));
	EXPECT_EQ (this->down (12), T (0.5));
	EXPECT_EQ (this->up (6), static_cast<T> (std::sqrt (2.0L)));
}

TYPED_TEST (HarmonizerTest, ScaleValuesGiveTheirIntervalsPerPitchClass)
{
	// The harmony-scale list in its order, as signed semitones per pitch class above the tonic
	// (tonic, b2nd, .. 7th) and the default interval last.
	struct Case
	{
		const char* name;
		int32_t direction, scaleType;
		int32_t shift[13];
	};
	const Case cases[] = {
		{"Natural Minor -3rd", 1, 0, {-4, -4, -4, -3, -3, -3, -4, -4, -3, -3, -3, -4, -4}},
		{"Harm. Minor -3rd", 1, 1, {-4, -4, -3, -3, -3, -3, -4, -4, -3, -3, -3, -4, -4}},
		{"Melodic Minor -3rd", 1, 2, {-3, -4, -3, -3, -3, -3, -4, -4, -3, -3, -3, -4, -4}},
		{"Minor Triad -", 1, 3, {-5, -4, -4, -3, -3, -3, -4, -4, -3, -3, -3, -4, -4}},
		{"Rel. Major Triad -", 1, 4, {-4, -4, -4, -5, -3, -3, -4, -4, -3, -3, -3, -4, -4}},
		{"Natural Minor +3rd", 0, 0, {3, 3, 3, 4, 3, 3, 3, 3, 4, 4, 4, 3, 3}},
		{"Harm. Minor +3rd", 0, 1, {3, 3, 3, 4, 3, 3, 3, 4, 4, 4, 4, 3, 3}},
		{"Melodic Minor +3rd", 0, 2, {3, 3, 3, 4, 3, 4, 3, 3, 3, 3, 4, 3, 3}},
		{"Minor Triad +", 0, 3, {3, 3, 3, 4, 3, 3, 3, 5, 4, 4, 4, 3, 3}},
		{"Rel. Major Triad +", 0, 4, {3, 3, 3, 4, 3, 3, 3, 3, 4, 4, 5, 3, 3}},
	};
	auto& h = this->harmonizer;
	for (const Case& c : cases)
	{
		h.direction = c.direction;
		h.scaleType = c.scaleType;
		h.buildScaleMap ();
		for (int32_t j = 0; j < 12; ++j)
		{
			const int32_t s = c.shift[j];
			EXPECT_EQ (h.scaleMap.y[j], s < 0 ? this->down (-s) : this->up (s)) << c.name << " j " << j;
			EXPECT_EQ (HarmonyIntervalTable[c.direction][c.scaleType][j], s < 0 ? -s : s) << c.name << " j " << j;
		}
		EXPECT_EQ (h.scaleMap.y[12], h.scaleMap.y[0]) << c.name;
		const int32_t d = c.shift[12];
		EXPECT_EQ (h.defaultHarmonyRatio, d < 0 ? this->down (-d) : this->up (d)) << c.name;
		for (int32_t j = 0; j <= 12; ++j)
			EXPECT_EQ (h.scaleMap.x[j], this->up (j));
	}
}

TYPED_TEST (HarmonizerTest, StartsAsNaturalMinorThirdBelowInACurved)
{
	using T = TypeParam;
	const auto& h = this->harmonizer;
	EXPECT_EQ (h.direction, 1);
	EXPECT_EQ (h.trackMode, Tamso::kTrackCurve);
	EXPECT_EQ (h.key, 0);
	EXPECT_EQ (h.scaleType, Tamso::kScaleNaturalMinor);
	EXPECT_EQ (h.referencePitch, T (440));
	EXPECT_EQ (h.keyReference, T (440));
	EXPECT_EQ (h.rateOverKey, T (0));
	EXPECT_EQ (h.sweepRatio, T (1));
	EXPECT_EQ (h.defaultHarmonyRatio, this->down (4));
	EXPECT_EQ (h.pitchRatio, this->down (4));
	const int32_t intervals[13] = {3, 3, 3, 4, 3, 3, 3, 3, 4, 4, 4, 3, 3};
	for (int32_t j = 0; j < 13; ++j)
	{
		EXPECT_EQ (h.customInterval[j], intervals[j]);
		EXPECT_EQ (h.customDescending[j], 0);
	}
	EXPECT_EQ (h.pitchDetector.pitchPeriod, 0);
}

//----------------------------------------------------------------------------------------------
// Reading the map

TYPED_TEST (HarmonizerTest, LookupAtSegmentEdgesMidpointsAndQuarters)
{
	using T = TypeParam;
	ScaleMap<T> map;
	for (int32_t j = 0; j < 12; ++j)
	{
		map.x[j] = this->up (j);
		map.y[j] = T (0.5) + T (0.125) * T (j);
	}
	map.x[12] = T (2);
	map.y[5] = map.y[4]; // one flat segment (4)
	map.y[12] = map.y[0];
	map.computeSlopes ();
	EXPECT_EQ (map.segmentMask, 0xFFFu & ~(1u << 4));

	const T tol = this->tolerance ();
	for (int32_t j = 0; j <= 12; ++j)
	{
		// At the points: the point's ratio (the interpolating readings up to rounding of t = 1).
		EXPECT_NEAR (map.lookup (map.x[j], Tamso::kTrackLinear), map.y[j], tol) << j;
		EXPECT_NEAR (map.lookup (map.x[j], Tamso::kTrackCurve), map.y[j], tol) << j;
		EXPECT_EQ (map.lookup (map.x[j], Tamso::kTrackStepped), map.y[j]) << j;
	}
	EXPECT_EQ (map.lookup (T (1), Tamso::kTrackLinear), map.y[0]); // c = x[0]: no interpolation at all

	for (int32_t i : {0, 3, 7, 11})
	{
		const T x0 = map.x[i], x1 = map.x[i + 1], y0 = map.y[i], y1 = map.y[i + 1];
		const T mid = (x0 + x1) / T (2);
		const T quarter = x0 + (x1 - x0) * T (0.25);
		// c itself is rounded: its error is magnified by the segment's slope.
		const T segmentTol = tol * (T (1) + T (2) * std::fabs (y1 - y0) / (x1 - x0));
		SCOPED_TRACE (testing::Message () << "segment " << i);
		EXPECT_NEAR (map.lookup (mid, Tamso::kTrackLinear), (y0 + y1) / T (2), segmentTol);
		EXPECT_NEAR (map.lookup (mid, Tamso::kTrackCurve), (y0 + y1) / T (2), segmentTol);
		EXPECT_NEAR (map.lookup (quarter, Tamso::kTrackLinear), y0 + T (0.25) * (y1 - y0), segmentTol);
		// 3 (1/4)^2 - 2 (1/4)^3 = 0.15625
		EXPECT_NEAR (map.lookup (quarter, Tamso::kTrackCurve), y0 + T (0.15625) * (y1 - y0), segmentTol);
		EXPECT_EQ (map.lookup (quarter, Tamso::kTrackStepped), y0);
		// Just either side of the midpoint the step jumps.
		EXPECT_EQ (map.lookup (mid * (T (1) - tol), Tamso::kTrackStepped), y0);
		EXPECT_EQ (map.lookup (mid * (T (1) + tol), Tamso::kTrackStepped), y1);
	}
	// Segment 3's midpoint is exact in both types: the lower point's ratio.
	const T mid3 = (map.x[3] + map.x[4]) / T (2);
	ASSERT_EQ (mid3 - map.x[3], map.x[4] - mid3);
	EXPECT_EQ (map.lookup (mid3, Tamso::kTrackStepped), map.y[3]);

	// A flat segment returns its ratio exactly in every reading.
	const T inFlat = (map.x[4] + map.x[5]) / T (2);
	EXPECT_EQ (map.lookup (inFlat, Tamso::kTrackLinear), map.y[4]);
	EXPECT_EQ (map.lookup (inFlat, Tamso::kTrackCurve), map.y[4]);

	// Any other mode: no harmony.
	for (int32_t mode : {3, -1, 1000, std::numeric_limits<int32_t>::min ()})
		EXPECT_EQ (map.lookup (T (1.3), mode), T (1)) << mode;

	// Outside [1, 2] (not reachable through the fold) the end segments answer, within the map.
	for (int32_t mode : {0, 1, 2})
	{
		EXPECT_TRUE (std::isfinite (map.lookup (T (0.9), mode))) << mode;
		EXPECT_TRUE (std::isfinite (map.lookup (T (3), mode))) << mode;
	}
	EXPECT_EQ (map.lookup (T (0.9), Tamso::kTrackStepped), map.y[0]);
	EXPECT_EQ (map.lookup (T (3), Tamso::kTrackStepped), map.y[12]);
}

TYPED_TEST (HarmonizerTest, FoldIsExactAndAlwaysEnds)
{
	using T = TypeParam;
	struct Case
	{
		T c, folded;
	};
	const Case cases[] = {
		{T (1), T (1)},     {T (2), T (2)},       {T (4), T (2)},      {T (0.5), T (1)},      {T (3), T (1.5)},
		{T (0.75), T (1.5)}, {T (2.5), T (1.25)}, {T (1.5), T (1.5)}, {T (0.25), T (1)},     {T (1024), T (2)},
		{T (5), T (1.25)},  {T (0.3), T (0.3) * T (4)},
	};
	for (const Case& c : cases)
		EXPECT_EQ (Tamso::foldIntoOctave (c.c), c.folded) << c.c;

	// The same as halving and doubling one step at a time, for every finite positive c.
	const T extremes[] = {std::numeric_limits<T>::denorm_min (), std::numeric_limits<T>::min (), T (1e-30),
	                      std::nextafter (T (1), T (0)), std::nextafter (T (2), T (4)), T (1e30),
	                      std::numeric_limits<T>::max (), T (109.0909), T (0.0091)};
	for (T c : extremes)
	{
		T stepwise = c;
		while (stepwise > T (2))
			stepwise = stepwise * T (0.5);
		while (stepwise < T (1))
			stepwise = stepwise + stepwise;
		EXPECT_EQ (Tamso::foldIntoOctave (c), stepwise) << c;
	}
}

//----------------------------------------------------------------------------------------------
// The per-hop ratio

TYPED_TEST (HarmonizerTest, DetectedPitchToHarmonyInAMinorThirdBelow)
{
	using T = TypeParam;
	auto& h = this->harmonizer; // A, "Natural Minor -3rd"
	const T tol = this->tolerance ();
	struct Case
	{
		const char* what;
		T rateOverKey;
		int32_t period;
		T ratio;
		bool exact; // every reading exact, not only Stepped
	};
	const Case cases[] = {
		{"440 Hz: c = 1, F below A", T (100), 100, this->down (4), true},
		{"C5: c = x[3], A below C", this->up (3) * T (64), 64, this->down (3), false},
		{"880 Hz: c = 2 stays 2, y[12]", T (100), 50, this->down (4), false},
		{"220 Hz: c = 0.5 doubled to 1", T (100), 200, this->down (4), true},
		{"110 Hz: c = 0.25 doubled twice", T (100), 400, this->down (4), true},
		{"E5: c = x[7] one octave up", this->up (7) * T (128), 64, this->down (4), false},
	};
	for (int32_t mode : {0, 1, 2})
		for (const Case& c : cases)
		{
			h.trackMode = mode;
			h.rateOverKey = c.rateOverKey;
			h.pitchDetector.pitchPeriod = c.period;
			h.updateHarmonyRatio ();
			if (mode == Tamso::kTrackStepped || c.exact)
				EXPECT_EQ (h.pitchRatio, c.ratio) << c.what << ", mode " << mode;
			else
				EXPECT_NEAR (h.pitchRatio, c.ratio, tol) << c.what << ", mode " << mode;
		}
	EXPECT_NEAR (double (this->down (4)), 0.7937005, 1e-7);
	EXPECT_NEAR (double (this->down (3)), 0.8408964, 1e-7);
}

TYPED_TEST (HarmonizerTest, NoPeriodGivesTheDefaultHarmonyTimesTheSweep)
{
	using T = TypeParam;
	auto& h = this->harmonizer;
	h.direction = 1;
	h.scaleType = Tamso::kScaleMinorTriad; // tonic entry 5, default 4
	h.buildScaleMap ();
	EXPECT_EQ (h.scaleMap.y[0], this->down (5));
	h.rateOverKey = T (100);
	h.pitchDetector.pitchPeriod = 0;
	h.updateHarmonyRatio ();
	EXPECT_EQ (h.pitchRatio, this->down (4));

	struct Case
	{
		T sweep;
		T expected;
	};
	const Case cases[] = {
		{T (0.5), T (0.5) * this->down (4)}, // -12 semitones: about 0.3968503
		{T (16), T (16) * this->down (4)},
		{T (0.0625), T (0.0625)},            // 0.0496: clamped
		{T (32), T (16)},
	};
	for (const Case& c : cases)
	{
		h.sweepRatio = c.sweep;
		h.updateHarmonyRatio ();
		EXPECT_EQ (h.pitchRatio, c.expected) << c.sweep;
	}
	EXPECT_NEAR (double (T (0.5) * this->down (4)), 0.3968503, 1e-7);
}

TYPED_TEST (HarmonizerTest, ResetForgetsThePeriod)
{
	auto& h = this->harmonizer;
	h.pitchDetector.pitchPeriod = 109;
	h.flags |= Tamso::kVoiced | Tamso::kShifterEnabled;
	h.reset ();
	EXPECT_EQ (h.pitchDetector.pitchPeriod, 0);
	EXPECT_EQ (h.flags, Tamso::kShifterEnabled);
}

//----------------------------------------------------------------------------------------------
// Custom scale

TYPED_TEST (HarmonizerTest, CustomShiftsBuildTheMapOnlyWhileSelected)
{
	using T = TypeParam;
	auto& h = this->harmonizer;
	const int32_t shifts[12] = {-12, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0}; // Tonic -12, 5th +12
	const T before = h.scaleMap.y[0];

	h.setCustomShifts (shifts); // "Natural Minor -3rd" still selected
	EXPECT_EQ (h.customInterval[0], 12);
	EXPECT_EQ (h.customDescending[0], 1);
	EXPECT_EQ (h.customInterval[7], 12);
	EXPECT_EQ (h.customDescending[7], 0);
	EXPECT_EQ (h.customInterval[12], 12);
	EXPECT_EQ (h.customDescending[12], 1);
	EXPECT_EQ (h.scaleMap.y[0], before);

	h.scaleType = Tamso::kScaleCustom; // selected later: the stored shifts are used
	h.buildScaleMap ();
	EXPECT_EQ (h.scaleMap.y[0], T (0.5));
	EXPECT_EQ (h.scaleMap.y[7], T (2));
	EXPECT_EQ (h.scaleMap.y[3], T (1));
	EXPECT_EQ (h.scaleMap.y[12], T (0.5));
	EXPECT_EQ (h.defaultHarmonyRatio, T (0.5));
	EXPECT_EQ (h.pitchRatio, T (0.5));

	// While selected, a change rebuilds at once; the sweep of -48 semitones then clamps.
	const int32_t up[12] = {5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
	h.sweepRatio = T (0.0625);
	h.setCustomShifts (up);
	EXPECT_EQ (h.scaleMap.y[0], this->up (5));
	EXPECT_EQ (h.defaultHarmonyRatio, this->up (5));
	EXPECT_EQ (h.pitchRatio, T (0.0625) * this->up (5));
	h.setCustomShifts (shifts);
	EXPECT_EQ (h.pitchRatio, T (0.0625)); // 0.03125 clamped
}

TYPED_TEST (HarmonizerTest, FlatPitchShiftsPullEveryPitchClassToTheTonic)
{
	using T = TypeParam;
	auto& h = this->harmonizer;
	// The "Flat Pitch" preset's custom values 12, 11, .. 6, 17, 16, .. 13 minus 12.
	const int32_t shifts[12] = {0, -1, -2, -3, -4, -5, -6, 5, 4, 3, 2, 1};
	h.scaleType = Tamso::kScaleCustom;
	h.setCustomShifts (shifts);
	h.trackMode = Tamso::kTrackStepped;
	for (int32_t j = 0; j < 12; ++j)
	{
		this->detect (h, this->up (j));
		h.updateHarmonyRatio ();
		// Output pitch over the tonic: 1 up to the tritone, the octave above from the 5th on.
		EXPECT_NEAR (h.pitchRatio * this->up (j), j <= 6 ? T (1) : T (2), this->tolerance ()) << j;
	}
}

//----------------------------------------------------------------------------------------------
// Values from a damaged state

TEST (HarmonizerPlainValues, ConversionIsDefinedForEveryDouble)
{
	struct Case
	{
		double v;
		int32_t expected;
	};
	const Case cases[] = {
		{0.0, 0},
		{3.0, 3},
		{3.9, 3},
		{-3.9, -3},
		{-0.5, 0},
		{24.0, 24},
		{std::numeric_limits<double>::quiet_NaN (), 0},
		{std::numeric_limits<double>::infinity (), 16777216},
		{-std::numeric_limits<double>::infinity (), -16777216},
		{1e300, 16777216},
		{-1e300, -16777216},
		{2147483648.0, 16777216},
		{16777215.0, 16777215},
	};
	for (const Case& c : cases)
		EXPECT_EQ (Tamso::plainToInt32 (c.v), c.expected) << c.v;
}

TYPED_TEST (HarmonizerTest, OutOfRangeCustomShiftsStayInsideTheTable)
{
	using T = TypeParam;
	auto& h = this->harmonizer;
	h.scaleType = Tamso::kScaleCustom;
	const int32_t shifts[12] = {std::numeric_limits<int32_t>::min (), std::numeric_limits<int32_t>::max (), -13, 13,
	                            -12, 12, 0, -16777216 - 12, 16777216, -1, 1, 99};
	h.setCustomShifts (shifts);
	const int32_t interval[12] = {12, 12, 12, 12, 12, 12, 0, 12, 12, 1, 1, 12};
	const int32_t descending[12] = {1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0};
	for (int32_t j = 0; j < 12; ++j)
	{
		EXPECT_EQ (h.customInterval[j], interval[j]) << j;
		EXPECT_EQ (h.customDescending[j], descending[j]) << j;
		EXPECT_GE (h.scaleMap.y[j], T (0.5));
		EXPECT_LE (h.scaleMap.y[j], T (2));
	}
}

TYPED_TEST (HarmonizerTest, DamagedMembersStayInsideTheTables)
{
	using T = TypeParam;
	auto& h = this->harmonizer;
	struct Case
	{
		int32_t direction, scaleType, interval, descending;
	};
	const Case cases[] = {{7, -3, 99, 5}, {-1, 99, -5, -1}, {1, 6, 13, 2}, {0, 5, std::numeric_limits<int32_t>::min (), 1}};
	for (const Case& c : cases)
	{
		h.direction = c.direction;
		h.scaleType = c.scaleType;
		for (int32_t j = 0; j < 13; ++j)
		{
			h.customInterval[j] = c.interval;
			h.customDescending[j] = c.descending;
		}
		h.buildScaleMap ();
		for (int32_t j = 0; j <= 12; ++j)
		{
			EXPECT_GE (h.scaleMap.y[j], T (0.5)) << c.direction << " " << c.scaleType;
			EXPECT_LE (h.scaleMap.y[j], T (2)) << c.direction << " " << c.scaleType;
		}
		EXPECT_GE (h.defaultHarmonyRatio, T (0.5));
		EXPECT_LE (h.defaultHarmonyRatio, T (2));
	}
}

TYPED_TEST (HarmonizerTest, AnyKeyReferenceOrPeriodEndsWithARatioInRange)
{
	using T = TypeParam;
	auto& h = this->harmonizer;
	const T inf = std::numeric_limits<T>::infinity ();
	const T rates[] = {T (0),
	                   -T (0),
	                   T (-1),
	                   inf,
	                   -inf,
	                   std::numeric_limits<T>::quiet_NaN (),
	                   std::numeric_limits<T>::max (),
	                   std::numeric_limits<T>::denorm_min (),
	                   T (109.0909)};
	const int32_t periods[] = {1, 16, 109, 2047, std::numeric_limits<int32_t>::max (), -5};
	const T sweeps[] = {T (1), T (0), inf, std::numeric_limits<T>::quiet_NaN ()};
	for (int32_t mode : {0, 1, 2, 9})
		for (T rate : rates)
			for (int32_t period : periods)
				for (T sweep : sweeps)
				{
					h.trackMode = mode;
					h.rateOverKey = rate;
					h.pitchDetector.pitchPeriod = period;
					h.sweepRatio = sweep;
					h.updateHarmonyRatio ();
					ASSERT_GE (h.pitchRatio, T (0.0625)) << rate << " " << period << " " << sweep;
					ASSERT_LE (h.pitchRatio, T (16)) << rate << " " << period << " " << sweep;
				}
	// A pitch that cannot be placed falls back to the default harmony.
	h.sweepRatio = T (1);
	h.trackMode = Tamso::kTrackStepped;
	h.pitchDetector.pitchPeriod = 100;
	for (T rate : {T (0), inf, std::numeric_limits<T>::quiet_NaN (), T (-3)})
	{
		h.rateOverKey = rate;
		h.updateHarmonyRatio ();
		EXPECT_EQ (h.pitchRatio, h.defaultHarmonyRatio) << rate;
	}
}

//----------------------------------------------------------------------------------------------
// Through the DSP host: key, scale, track mode and custom values as the processor hands them

namespace {

template <typename T>
struct HostWithHarmonizer
{
	HostWithHarmonizer (std::initializer_list<std::pair<uint32_t, double>> values = {})
	{
		using namespace Steinberg::Vst;
		for (int32_t id = 0; id < kNumPluginParams; ++id)
			params[id] = ParamDefTable[id].defaultValue;
		for (int32_t i = 0; i < kNumGuiSettings; ++i)
			gui[i] = ParamDefTable[kNumPluginParams + i].defaultValue;
		params[kParamEffectOn] = 1;
		params[kParamType] = 1; // Harmonizer
		for (const auto& [id, v] : values)
			params[id] = v;
		dsp = std::make_unique<Tamso::CDSP<T>> (params, gui, std::vector<double> {});
		dsp->setSampleRate (48000);
		dsp->updateSettings ();
	}

	void set (uint32_t id, double v)
	{
		params[id] = v;
		dsp->setParameter (id);
	}

	double params[Steinberg::Vst::kNumPluginParams] = {};
	double gui[Steinberg::Vst::kNumGuiSettings] = {};
	std::unique_ptr<Tamso::CDSP<T>> dsp;
};

} // namespace

TYPED_TEST (HarmonizerTest, HostReadsKeyScaleAndCustomValues)
{
	using T = TypeParam;
	using namespace Steinberg::Vst;
	HostWithHarmonizer<T> host;
	auto& h = host.dsp->harmonizer;

	host.set (kParamHarmonyKey, 3); // C
	EXPECT_EQ (h.key, 3);
	EXPECT_EQ (h.keyReference, T (440) * this->up (3));

	struct Case
	{
		double value;
		int32_t direction, scaleType;
	};
	const Case cases[] = {{0, 1, 0}, {4, 1, 4}, {5, 0, 0}, {9, 0, 4}, {10, 0, 5}, {2, 1, 2}, {10, 1, 5}};
	for (const Case& c : cases)
	{
		host.set (kParamHarmonyScale, c.value);
		EXPECT_EQ (h.direction, c.direction) << c.value;
		EXPECT_EQ (h.scaleType, c.scaleType) << c.value;
	}
	// Out of the list: nothing changes, the map is not rebuilt.
	h.scaleMap.y[5] = T (1.75);
	host.set (kParamHarmonyScale, 11);
	EXPECT_EQ (h.scaleType, Tamso::kScaleCustom);
	EXPECT_EQ (h.scaleMap.y[5], T (1.75));

	// Custom values are list indices 0..24 for -12..+12.
	host.set (kParamCustom5th, 24);
	EXPECT_EQ (h.customInterval[7], 12);
	EXPECT_EQ (h.customDescending[7], 0);
	host.set (kParamCustomTonic, 0);
	EXPECT_EQ (h.customInterval[0], 12);
	EXPECT_EQ (h.customDescending[0], 1);
	EXPECT_EQ (h.defaultHarmonyRatio, T (0.5));

	host.set (kParamTrackMode, 2);
	EXPECT_EQ (h.trackMode, Tamso::kTrackStepped);
}

TYPED_TEST (HarmonizerTest, HostKeepsDamagedValuesInsideTheTables)
{
	using T = TypeParam;
	using namespace Steinberg::Vst;
	const double nan = std::numeric_limits<double>::quiet_NaN ();
	const double inf = std::numeric_limits<double>::infinity ();
	const double damaged[] = {nan, inf, -inf, 1e300, -1e300, -5, 12.5, 13, 2147483648.0};
	for (double v : damaged)
	{
		// At start-up (every value applied with the first rate) and later as a change.
		HostWithHarmonizer<T> host ({{kParamHarmonyKey, v},
		                             {kParamHarmonyScale, v},
		                             {kParamTrackMode, v},
		                             {kParamCustomTonic, v},
		                             {kParamCustom7th, v}});
		auto& h = host.dsp->harmonizer;
		for (int32_t pass = 0; pass < 2; ++pass)
		{
			SCOPED_TRACE (testing::Message () << "value " << v << ", pass " << pass);
			// A key outside the table counts as A for the reference.
			const int32_t key = (h.key >= 0 && h.key <= 12) ? h.key : 0;
			EXPECT_EQ (h.keyReference, T (440) * this->up (key));
			for (int32_t j = 0; j < 13; ++j)
			{
				EXPECT_GE (h.customInterval[j], 0);
				EXPECT_LE (h.customInterval[j], 12);
			}
			EXPECT_GE (h.pitchRatio, T (0.0625));
			EXPECT_LE (h.pitchRatio, T (16));
			host.set (kParamHarmonyKey, v);
			host.set (kParamTrackMode, v);
			for (uint32_t id = kParamCustomTonic; id <= kParamCustom7th; ++id)
				host.set (id, v);
			host.set (kParamHarmonyScale, 10);
		}
		h.pitchDetector.pitchPeriod = 109;
		h.rateOverKey = T (48000) / h.keyReference;
		h.updateHarmonyRatio ();
		EXPECT_GE (h.pitchRatio, T (0.0625));
		EXPECT_LE (h.pitchRatio, T (16));
	}
}

//----------------------------------------------------------------------------------------------
// Inside the shifter: the detector's set-up, the power spectrum and the per-hop order

TYPED_TEST (HarmonizerTest, DetectorFollowsTheShiftersRateAndMode)
{
	using T = TypeParam;
	struct Case
	{
		int32_t rate;
		T acRate;
		int32_t minLag;
	};
	const Case cases[] = {{48000, 48000, 16}, {44100, 44100, 15}, {96000, 48000, 16}, {176400, 44100, 15},
	                      {768000, 48000, 16}};
	for (const Case& c : cases)
	{
		Harmonizer<T> h (T (600), T (0.1), T (25), 0.5, T (1));
		h.setSampleRate (static_cast<T> (c.rate));
		h.setMaxBlockSize (256);
		// Responsive, Stable, Maximum, Responsive: each configure as the DSP host runs it.
		for (int32_t mode : {0, 1, 2, 0})
		{
			SCOPED_TRACE (testing::Message () << c.rate << " Hz, mode " << mode);
			h.flags &= ~(Tamso::kLargeFft | Tamso::kHalfHop);
			if (mode == 1)
				h.flags |= Tamso::kLargeFft;
			else if (mode == 2)
				h.flags |= Tamso::kLargeFft | Tamso::kHalfHop;
			h.flags |= Tamso::kReconfigure;
			h.configure ();
			const auto& d = h.pitchDetector;
			const int32_t acN = mode == 0 ? 2048 : 4096;
			EXPECT_EQ (d.autocorrelationSize, acN);
			EXPECT_EQ (d.autocorrelationFft.size (), acN);
			EXPECT_EQ (d.analysisSize, h.fftSize);
			EXPECT_EQ (h.autocorrelationRate, c.acRate);
			EXPECT_EQ (d.autocorrelationRate, c.acRate);
			EXPECT_EQ (d.minLag, c.minLag);
			EXPECT_EQ (d.doubleLagLimit, mode == 0 ? 486 : 972);
			EXPECT_GE (d.lagToBin.size (), static_cast<size_t> (h.binCount));
			EXPECT_GE (d.lagPeaks.size (), static_cast<size_t> (h.maxPeaks));
			EXPECT_GE (d.workSpectrum.size (), static_cast<size_t> (acN));
			EXPECT_EQ (d.lagToBin[109], acN / 109);
		}
		h.releaseBuffers ();
		EXPECT_TRUE (h.pitchDetector.lagPeaks.empty ());
		h.setMaxBlockSize (512);
		EXPECT_FALSE (h.pitchDetector.lagPeaks.empty ());
	}
}

TYPED_TEST (HarmonizerTest, DetectorMemoryFollowsTheRateWhateverTheOrderOfSetUp)
{
	// The block size may come before the first rate; a higher rate makes larger memory; release
	// and a new block size make the lag list again.
	using T = TypeParam;
	Harmonizer<T> h (T (600), T (0.1), T (25), 0.5, T (1));
	h.setMaxBlockSize (128);
	EXPECT_TRUE (h.pitchDetector.lagPeaks.empty ());
	h.setSampleRate (48000);
	EXPECT_EQ (h.pitchDetector.lagPeaks.size (), 1024u); // N / 4 of Stable
	EXPECT_EQ (h.pitchDetector.lagToBin.size (), 2048u);
	h.setSampleRate (96000);
	EXPECT_EQ (h.pitchDetector.lagPeaks.size (), 2048u);
	EXPECT_EQ (h.pitchDetector.lagToBin.size (), 4096u);
	EXPECT_EQ (h.pitchDetector.analysisSize, 4096);
	EXPECT_EQ (h.pitchDetector.autocorrelationSize, 2048);
	h.releaseBuffers ();
	EXPECT_TRUE (h.pitchDetector.lagPeaks.empty ());
	h.setSampleRate (44100); // while released: made with the next block size
	EXPECT_TRUE (h.pitchDetector.lagPeaks.empty ());
	h.setMaxBlockSize (64);
	EXPECT_EQ (h.pitchDetector.lagPeaks.size (), 1024u);
	EXPECT_EQ (h.pitchDetector.autocorrelationRate, T (44100));
}

TYPED_TEST (HarmonizerTest, PowerSpectrumGoesToTheWorkSpectrumAndMagnitudesAreItsRoots)
{
	// Shifting up by 1.5, the bins just below the kept band are tapered: the power by j / taper,
	// so the magnitude by its square root. The work spectrum takes the bins up to acN / 2 below
	// binCount; the analysis spectrum stays as the transform left it.
	using T = TypeParam;
	struct Case
	{
		int32_t rate, mode, acHalfLoaded;
	};
	const Case cases[] = {{48000, 0, 1024}, {48000, 1, 2047}, {96000, 0, 1024}, {96000, 2, 2048}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.rate << " Hz, mode " << c.mode);
		Harmonizer<T> h (T (600), T (0.1), T (25), 0.5, T (1));
		h.flags |= c.mode == 1 ? Tamso::kLargeFft : c.mode == 2 ? (Tamso::kLargeFft | Tamso::kHalfHop) : 0;
		h.setSampleRate (static_cast<T> (c.rate));
		h.setMaxBlockSize (256);
		h.pitchRatio = T (1.5);
		h.updatePitchRatio ();
		ASSERT_NE (h.flags & Tamso::kShiftingUp, 0);
		const int32_t kept = h.keptBins;
		const int32_t taper = std::min (h.taperBins, kept);
		ASSERT_GT (taper, 1);

		std::mt19937 rng (31);
		std::uniform_real_distribution<double> dist (-3.0, 3.0);
		std::complex<double>* X = h.analysis ();
		for (int32_t k = 0; k <= h.binCount; ++k)
			X[k] = {dist (rng), k == 0 || k == h.binCount ? 0.0 : dist (rng)};
		std::vector<std::complex<double>> analysed (X, X + h.binCount + 1);
		auto& w = h.pitchDetector.workSpectrum;
		for (size_t k = 0; k < w.size (); ++k)
			w[k] = {-7.0, -7.0}; // marks what is not loaded
		h.toPolar ();

		for (int32_t k = 0; k < h.binCount; ++k)
		{
			const std::complex<double> z = analysed[static_cast<size_t> (k)];
			double power = std::fma (z.real (), z.real (), z.imag () * z.imag ());
			const int32_t j = kept - k;
			if (j >= 1 && j < taper)
				power *= std::is_same_v<T, double> ? double (j) / double (taper)
				                                   : double (static_cast<float> (j) / static_cast<float> (taper));
			ASSERT_EQ (h.magnitudes[k], std::sqrt (power)) << k;
			if (k <= c.acHalfLoaded)
			{
				ASSERT_EQ (w[static_cast<size_t> (k)], std::complex<double> (power, 0.0)) << k;
			}
		}
		for (size_t k = static_cast<size_t> (c.acHalfLoaded) + 1; k < w.size (); ++k)
			ASSERT_EQ (w[k], std::complex<double> (-7.0, -7.0)) << k;
		for (int32_t k = 0; k <= h.binCount; ++k)
			ASSERT_EQ (h.analysis ()[k], analysed[static_cast<size_t> (k)]) << k;
		EXPECT_EQ (h.dcValue, analysed[0].real ());
	}
}

TYPED_TEST (HarmonizerTest, EveryHopShiftsByTheRatioOfItsOwnPeriod)
{
	// A sine that steps from 440.37 Hz (lag 109) to 352.94 Hz (lag 136) under "Natural Minor
	// +3rd" in A, hop by hop: after every hop the shifter's ratio and grain geometry are those of
	// the period that hop detected (the default harmony before the first).
	using T = TypeParam;
	Harmonizer<T> h (T (600), T (0.1), T (25), 0.5, T (1));
	h.direction = 0;
	h.buildScaleMap ();
	h.trackMode = Tamso::kTrackLinear;
	h.setSampleRate (48000);
	h.rateOverKey = h.autocorrelationRate / h.keyReference;
	h.setMaxBlockSize (64);
	h.flags |= Tamso::kShifterEnabled;
	h.settled = false;
	std::vector<T> x (96 * 64);
	double phase = 0;
	for (size_t i = 0; i < x.size (); ++i)
	{
		x[i] = static_cast<T> (0.5 * std::sin (phase));
		phase += 2.0 * M_PI * (i < 40 * 64 ? 48000.0 / 109 : 48000.0 / 136) / 48000.0;
	}
	std::vector<int32_t> periods;
	for (size_t i = 0; i < x.size (); i += 64)
	{
		h.process (x.data () + i, 64, false); // one hop per block
		const int32_t period = h.pitchDetector.pitchPeriod;
		periods.push_back (period);
		const T expected = period == 0 ? h.defaultHarmonyRatio
		                               : h.scaleMap.lookup (Tamso::foldIntoOctave (h.rateOverKey / T (period)), h.trackMode);
		ASSERT_EQ (h.pitchRatio, expected) << "hop " << i / 64;
		const int32_t d = h.pitchRatio <= T (1) ? 256 : static_cast<int32_t> (std::fma (T (256), h.pitchRatio, T (0.5)));
		ASSERT_EQ (h.grainLength, d) << "hop " << i / 64;
		ASSERT_EQ (h.outputGrainLength, static_cast<int32_t> (std::round (T (d) / h.pitchRatio))) << "hop " << i / 64;
		ASSERT_EQ (h.accumulatorUsed, h.hopSize + h.outputGrainLength);
	}
	// Both notes were found (a whole lag, or its neighbour where the window pulls the peak).
	EXPECT_NEAR (periods[39], 109, 1);
	EXPECT_NEAR (periods.back (), 136, 1);
}

TYPED_TEST (HarmonizerTest, ALockSetWhileTheFrameFillsHoldsOnlyWhenTheFullFrameBearsItOut)
{
	// From silence, the first frames after an onset hold only part of the note.
	// - A sung B2 (122.7 Hz, lag 391) with a 30 ms onset, Responsive: while the frame fills, its
	//   strongest harmonic near the 700 Hz formant (lag about 71) passes for the period and is
	//   locked; the first full frame must put the note's period in its place, for the rest of the
	//   note (a harmonic there is a wrong scale degree).
	// - The same for a sung D2 (75 Hz, lag 640) in Maximum.
	// - A sawtooth at 1345.4 Hz (lag 35.68), Stable: the lock set while the frame fills (36) is
	//   right, although the full frame's strongest maximum lies at three periods (107); it must
	//   hold.
	// Without the check the lock holds the formant harmonic: the fixture makes the fault.
	using T = TypeParam;
	struct Case
	{
		const char* name;
		int32_t flags; // processing mode bits
		int32_t hop;
		bool voice;
		double frequency;
		int32_t period; // expected from the first full frame on
	};
	const Case cases[] = {
		{"sung B2, Responsive", 0, 64, true, 48000.0 / 391.2, 391},
		{"sung D2, Maximum", Tamso::kLargeFft | Tamso::kHalfHop, 64, true, 48000.0 / 640.2, 640},
		{"sawtooth 1345 Hz, Stable", Tamso::kLargeFft, 128, false, 1345.434264, 36},
	};
	for (const Case& c : cases)
		for (bool check : {true, false})
		{
			SCOPED_TRACE (testing::Message () << c.name << (check ? "" : ", lock not checked"));
			std::vector<double> source = c.voice ? TamsoTest::formantPulses (c.frequency, 48000.0, 48000)
			                                     : TamsoTest::sawtooth (c.frequency, 48000.0, 48000);
			for (int32_t i = 0; i < 1440; ++i)
				source[static_cast<size_t> (i)] *= i / 1440.0;
			Harmonizer<T> h (T (600), T (0.1), T (25), 0.5, T (1));
			h.checkLockOnFullFrame = check;
			h.flags |= c.flags;
			h.setSampleRate (48000);
			h.rateOverKey = h.autocorrelationRate / h.keyReference;
			h.setMaxBlockSize (static_cast<uint64_t> (c.hop));
			h.flags |= Tamso::kShifterEnabled;
			h.settled = false;
			ASSERT_EQ (h.hopSize, c.hop);
			const int32_t firstFullFrame = h.fftSize / h.hopSize; // the onset's frame is hop 0
			std::vector<T> x (source.begin (), source.end ());
			int32_t lockedHops = 0, wrongHops = 0, hops = 0;
			for (size_t i = 0; i + static_cast<size_t> (c.hop) <= x.size (); i += static_cast<size_t> (c.hop), ++hops)
			{
				h.process (x.data () + i, c.hop, false);
				if (hops < firstFullFrame)
					continue;
				lockedHops += (h.flags & Tamso::kVoiced) != 0;
				wrongHops += std::abs (h.pitchDetector.pitchPeriod - c.period) > 1;
			}
			const int32_t counted = hops - firstFullFrame;
			if (check || !c.voice)
			{
				EXPECT_EQ (wrongHops, 0) << "of " << counted << " hops; last period " << h.pitchDetector.pitchPeriod;
				EXPECT_GT (lockedHops, counted * 9 / 10);
			}
			else
				EXPECT_EQ (wrongHops, counted) << "the fixture no longer makes the start-up lock on the harmonic";
		}
}

TYPED_TEST (HarmonizerTest, InResponsiveALockNoFullFrameBearsOutIsCheckedThroughTheNextFrame)
{
	// Responsive holds only about two periods of a note below 65 Hz in its searched lags: a low
	// voice's period stands out only in the frames that begin near a glottal pulse. From silence
	// (no ramp: the onset's frame is hop 0) the lock set while the frame fills sits on the lag of
	// the 700 Hz formant (about 71), and the first full frame falls between pulses, where it
	// decides nothing or agrees with that lag without locking it. The lock must be checked again
	// on the next frame's hops, where a frame near a pulse shows the period: from the end of that
	// frame on (hop 64) to the end of one second the period is the note's. A 100 Hz sine, whose
	// full frames decide nothing either (its period's maximum stays near 0.65 r[0]), must keep its
	// lock: it is what lets the period follow the tone, and letting go on an undecided frame would
	// freeze it. With the check off, the voices keep the formant lag: the fixture makes the fault.
	using T = TypeParam;
	struct Case
	{
		const char* name;
		bool voice;
		double period; // lags at 48 kHz
	};
	const Case cases[] = {
		{"voice 50 Hz", true, 960.0},
		{"voice 59.5 Hz", true, 807.3},
		{"voice 63 Hz", true, 762.0},
		{"sine 100 Hz", false, 480.0},
	};
	constexpr int32_t hop = 64;
	constexpr int32_t settled = 64; // the first full frame (hop 32) and the frame after it
	for (const Case& c : cases)
		for (bool check : {true, false})
		{
			SCOPED_TRACE (testing::Message () << c.name << (check ? "" : ", lock not checked"));
			const double f = 48000.0 / c.period;
			const std::vector<double> source =
			    c.voice ? TamsoTest::formantPulses (f, 48000.0, 48000) : TamsoTest::sine (f, 48000.0, 48000);
			Harmonizer<T> h (T (600), T (0.1), T (25), 0.5, T (1));
			h.checkLockOnFullFrame = check;
			h.setSampleRate (48000);
			h.rateOverKey = h.autocorrelationRate / h.keyReference;
			h.setMaxBlockSize (hop);
			h.flags |= Tamso::kShifterEnabled;
			h.settled = false;
			ASSERT_EQ (h.hopSize, hop);
			ASSERT_EQ (h.pitchDetector.autocorrelationSize, 2048);
			std::vector<T> x (source.begin (), source.end ());
			int32_t wrongHops = 0, lockedHops = 0, counted = 0;
			int32_t firstWrong = -1;
			for (int32_t b = 0; (b + 1) * hop <= static_cast<int32_t> (x.size ()); ++b)
			{
				h.process (x.data () + b * hop, hop, false);
				if (b < settled)
					continue;
				++counted;
				const int32_t p = h.pitchDetector.pitchPeriod;
				const bool right = p > 0 && std::fabs (1200.0 * std::log2 (p / c.period)) < 50.0;
				if (!right && firstWrong < 0)
					firstWrong = b;
				wrongHops += !right;
				lockedHops += (h.flags & Tamso::kVoiced) != 0;
			}
			if (check || !c.voice)
			{
				EXPECT_EQ (wrongHops, 0) << "of " << counted << " hops, first at hop " << firstWrong << "; last period "
				                         << h.pitchDetector.pitchPeriod;
				EXPECT_GT (lockedHops, counted * 9 / 10);
			}
			else
				EXPECT_EQ (wrongHops, counted) << "the fixture no longer makes the start-up lock on the formant";
		}
}
