// CNoiseGate: threshold and rate mapping, the crossover's all-pass sum and per-band gating, the
// phase-keeping splits, settle counts, recovery from non-finite input, and the gate through the
// DSP host with the default settings.

#include "dsp/DSP.h"
#include "dsp/NoiseGate.h"
#include "plugin/ParamIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using Tamso::CNoiseGate;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kRates[] = {44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000};

template <typename T>
CNoiseGate<T> makeGate (int32_t mode, double rate, double thresholdDb, double strength)
{
	CNoiseGate<T> gate;
	gate.setSampleRate (T (rate));
	gate.setMode (mode, T (rate));
	gate.setThreshold (T (thresholdDb));
	gate.strength.jumpTo (T (strength));
	return gate;
}

/** Runs x through the gate in blocks (input not silent). */
template <typename T>
std::vector<T> run (CNoiseGate<T>& gate, std::vector<T> x, int32_t block = 128)
{
	for (size_t i = 0; i < x.size (); i += static_cast<size_t> (block))
	{
		const int32_t n = static_cast<int32_t> (std::min (x.size () - i, static_cast<size_t> (block)));
		gate.process (x.data () + i, n, false);
	}
	return x;
}

/** Sum of tones (frequency Hz, amplitude), with a 10 ms raised-cosine fade-in so that no onset
    transient reaches a detector. */
template <typename T>
std::vector<T> tones (double rate, size_t n, std::initializer_list<std::pair<double, double>> list)
{
	std::vector<T> x (n);
	const size_t fade = static_cast<size_t> (rate * 0.01);
	for (size_t i = 0; i < n; ++i)
	{
		double v = 0;
		for (auto [f, a] : list)
			v += a * std::sin (2 * kPi * f * double (i) / rate);
		if (i < fade)
			v *= 0.5 - 0.5 * std::cos (kPi * double (i) / double (fade));
		x[i] = T (v);
	}
	return x;
}

/** Amplitude of the component at f in y[start, start + n); n must hold whole periods of f. */
template <typename T>
double amplitudeAt (const std::vector<T>& y, size_t start, size_t n, double f, double rate)
{
	double re = 0, im = 0;
	for (size_t i = 0; i < n; ++i)
	{
		const double phase = 2 * kPi * f * double (start + i) / rate;
		re += double (y[start + i]) * std::cos (phase);
		im += double (y[start + i]) * std::sin (phase);
	}
	return 2 * std::hypot (re, im) / double (n);
}

double dB (double ratio) { return 20 * std::log10 (ratio); }

// The followers track |u| sample by sample: near every zero crossing d falls below 1 for a few
// samples, the opening drops by about a per such sample, and the attack (3a) restores it within
// the half period. A steady tone 40 dB or more above its threshold therefore passes up to about
// 0.13 dB low (most where samples land exactly on the zero crossings, as 1 kHz or 5 kHz do at
// 48 kHz); the "passes" tolerances below allow for it.
constexpr double kRippleDb = 0.2;

/** A level that passed an open gate: at most 0.01 dB above the expected figure (an opening never
    exceeds 1), at most the zero-crossing ripple below it. */
::testing::AssertionResult passedOpen (double levelDb, double expectedDb)
{
	if (levelDb <= expectedDb + 0.01 && levelDb >= expectedDb - kRippleDb)
		return ::testing::AssertionSuccess ();
	return ::testing::AssertionFailure () << levelDb << " dB, expected " << expectedDb << " dB (-" << kRippleDb
	                                      << ", +0.01)";
}

/** Response at f of the first-order bilinear low-pass at fc (rate r). */
std::complex<double> lowPass1 (double f, double fc, double r)
{
	const double k = std::tan (kPi * fc / r);
	const std::complex<double> z1 = std::polar (1.0, -2 * kPi * f / r);
	return k * (1.0 + z1) / ((1 + k) + (k - 1) * z1);
}

template <typename T>
double peak (const std::vector<T>& y, size_t start)
{
	double p = 0;
	for (size_t i = start; i < y.size (); ++i)
		p = std::max (p, std::fabs (double (y[i])));
	return p;
}

template <typename T>
double eps ()
{
	return double (std::numeric_limits<T>::epsilon ());
}

} // namespace

template <typename T>
class NoiseGateTyped : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (NoiseGateTyped, SampleTypes);

//----------------------------------------------------------------------------------------------
// Rates, thresholds, designs

TYPED_TEST (NoiseGateTyped, EnvelopeCoefficientFollowsTheRate)
{
	using T = TypeParam;
	// a = 1.01 / (r / 96 + 1)
	const struct
	{
		double rate, a;
	} cases[] = {
		{44100, 1.01 / 460.375}, // 0.0021939
		{48000, 1.01 / 501},     // 0.0020160
		{96000, 1.01 / 1001},    // 0.0010090
		{192000, 1.01 / 2001},
		{768000, 1.01 / 8001},   // 0.00012623
	};
	for (const auto& c : cases)
	{
		CNoiseGate<T> gate;
		gate.setSampleRate (T (c.rate));
		const double tol = c.a * (sizeof (T) == 4 ? 1e-6 : 1e-9);
		for (const auto& d : gate.detectors)
			EXPECT_NEAR (double (d.coefficient), c.a, tol) << c.rate;
		for (int k = 0; k < 3; ++k)
			EXPECT_NEAR (double (gate.bandDetector.coefficient[k]), c.a, tol) << c.rate;
		EXPECT_EQ (gate.bandDetector.coefficient[3], T (0)) << "lane 3 keeps its value";
	}
}

TYPED_TEST (NoiseGateTyped, RampRoundsAndTailsTruncateAtEverySupportedRate)
{
	using T = TypeParam;
	// Ramp: round half away from zero of r * 2 ms; tails: (int) of r * 3 ms and r * 6 ms.
	const struct
	{
		int32_t rate, ramp, tail1, tail2;
	} cases[] = {
		{44100, 88, 132, 264},     {48000, 96, 144, 288},      {88200, 176, 264, 529},
		{96000, 192, 288, 576},    {176400, 353, 529, 1058},   {192000, 384, 576, 1152},
		{352800, 706, 1058, 2116}, {384000, 768, 1152, 2304},  {705600, 1411, 2116, 4233},
		{768000, 1536, 2304, 4608},
	};
	for (const auto& c : cases)
	{
		const T r = T (c.rate);
		CNoiseGate<T> gate;
		gate.setSampleRate (r);
		EXPECT_EQ (gate.strength.length, c.ramp) << c.rate;
		EXPECT_EQ (gate.settleTail, 0) << c.rate;
		gate.setMode (1, r);
		EXPECT_EQ (gate.settleTail, c.tail1) << c.rate;
		gate.setMode (2, r);
		EXPECT_EQ (gate.settleTail, c.tail2) << c.rate;
		// A rate set in mode 2 designs the crossover and its tail.
		CNoiseGate<T> second;
		second.setMode (2, r);
		second.setSampleRate (r);
		EXPECT_EQ (second.settleTail, c.tail2) << c.rate;
	}
}

TYPED_TEST (NoiseGateTyped, ThresholdMapsDecibelsToLinearPerMode)
{
	using T = TypeParam;
	const struct
	{
		double db, t;
	} cases[] = {
		{-155, 1.7782794100389228e-08}, // "Gate Threshold" 0
		{-105, 5.623413251903491e-06},  // default 50
		{-60, 0.001},
		{-55, 0.0017782794100389228},   // 100
		{0, 1.0},
	};
	const double rel = sizeof (T) == 4 ? 2e-6 : 1e-13;
	for (const auto& c : cases)
	{
		for (int32_t mode : {0, 1, 2})
		{
			CNoiseGate<T> gate;
			gate.setSampleRate (T (48000));
			gate.setMode (mode, T (48000));
			gate.setThreshold (T (c.db));
			for (int k = 0; k < 2; ++k)
			{
				EXPECT_NEAR (double (gate.detectors[k].threshold), c.t, c.t * rel);
				EXPECT_NEAR (double (gate.detectors[k].gainThreshold), c.t * double (gate.detectors[k].gain),
				             c.t * double (gate.detectors[k].gain) * rel);
			}
			if (mode == 2)
			{
				// d = 3000 |u| - 3000 t in the low and mid band, 3000 |u| - 30000 t in the high band.
				EXPECT_NEAR (double (gate.bandDetector.offset[0]), -3000 * c.t, 3000 * c.t * rel);
				EXPECT_NEAR (double (gate.bandDetector.offset[1]), -3000 * c.t, 3000 * c.t * rel);
				EXPECT_NEAR (double (gate.bandDetector.offset[2]), -30000 * c.t, 30000 * c.t * rel);
				EXPECT_EQ (gate.bandDetector.offset[3], T (0));
				EXPECT_EQ (gate.detectors[2].threshold, T (0)) << "detector 2 unused in mode 2";
			}
			else
			{
				EXPECT_NEAR (double (gate.detectors[2].threshold), c.t, c.t * rel);
				EXPECT_EQ (gate.bandDetector.offset[0], T (0));
			}
		}
	}
}

TYPED_TEST (NoiseGateTyped, DetectorGainsPerMode)
{
	using T = TypeParam;
	CNoiseGate<T> gate;
	gate.setSampleRate (T (48000));
	gate.setThreshold (T (-60));
	const struct
	{
		int32_t mode;
		double g0, g1, g2;
	} cases[] = {{1, 20000, 9000, 20000}, {2, 3000, 3000, 3000}, {0, 1600, 3000, 3000}};
	for (const auto& c : cases)
	{
		gate.setMode (c.mode, T (48000));
		EXPECT_EQ (double (gate.detectors[0].gain), c.g0) << c.mode;
		EXPECT_EQ (double (gate.detectors[1].gain), c.g1) << c.mode;
		EXPECT_EQ (double (gate.detectors[2].gain), c.g2) << c.mode;
		// The gain threshold follows each new gain at the stored threshold.
		EXPECT_NEAR (double (gate.detectors[0].gainThreshold), c.g0 * 0.001, c.g0 * 0.001 * 1e-6);
		EXPECT_TRUE (gate.enabled);
		EXPECT_EQ (gate.mode, c.mode);
	}
	EXPECT_EQ (double (gate.bandDetector.gain[0]), 3000.0);
	EXPECT_EQ (double (gate.bandDetector.thresholdGain[2]), 3000.0);
	EXPECT_EQ (gate.bandDetector.gain[3], T (0));
	gate.disable ();
	EXPECT_FALSE (gate.enabled);
	EXPECT_EQ (gate.mode, 0) << "disable changes nothing else";
}

TYPED_TEST (NoiseGateTyped, FilterAnglesAndTheirLimit)
{
	using T = TypeParam;
	using G = CNoiseGate<T>;
	const double tol = sizeof (T) == 4 ? 1e-6 : 1e-12;
	// 2 pi f / r at 44100 Hz: 2000 Hz, 500 Hz and 1450 Hz.
	EXPECT_NEAR (double (G::filterAngle (T (G::kTwoPi2000), T (44100))), 0.2849517146113191, tol);
	EXPECT_NEAR (double (G::filterAngle (T (G::kTwoPi500), T (44100))), 0.07123792865282977, tol);
	EXPECT_NEAR (double (G::filterAngle (T (G::kTwoPi1450), T (44100))), 0.20658999309320633, tol);
	EXPECT_NEAR (double (G::filterAngle (T (G::kTwoPi2000), T (768000))), 2 * kPi * 2000 / 768000, tol);
	// Below about 4.2 kHz the 2 kHz angle would pass 0.96 pi.
	EXPECT_EQ (G::filterAngle (T (G::kTwoPi2000), T (4000)), T (3.015928947446201));
	EXPECT_EQ (G::filterAngle (T (G::kTwoPi2000), T (1000)), T (3.015928947446201));
}

TYPED_TEST (NoiseGateTyped, DesignsStayStableAtTheAngleLimit)
{
	using T = TypeParam;
	// Even a rate that pushes every angle to 0.96 pi gives finite, stable sections.
	for (double rate : {44100.0, 768000.0, 1000.0})
	{
		CNoiseGate<T> gate;
		gate.setSampleRate (T (rate));
		gate.setMode (1, T (rate));
		for (const auto& s : gate.sections)
		{
			ASSERT_TRUE (std::isfinite (s.b0) && std::isfinite (s.b1));
			EXPECT_LT (std::fabs (double (s.a1)), 1.0) << rate;
		}
		const auto& q = gate.biquads[0];
		EXPECT_LT (std::fabs (double (q.a2)), 1.0) << rate;
		EXPECT_LT (std::fabs (double (q.a1)), 1.0 + double (q.a2)) << rate;
		gate.setMode (2, T (rate));
		for (const auto& s : gate.bandSections)
			for (int k = 0; k < 3; ++k)
				EXPECT_LT (std::fabs (double (s.a1n[k])), 1.0) << rate;
		for (const auto& b : gate.bandBiquads)
			for (int k = 0; k < 3; ++k)
			{
				// Poles of 1 - a1n z^-1 - a2n z^-2 inside the unit circle.
				EXPECT_LT (std::fabs (double (b.a2n[k])), 1.0) << rate;
				EXPECT_LT (std::fabs (double (b.a1n[k])), 1.0 - double (b.a2n[k])) << rate;
			}
	}
}

TYPED_TEST (NoiseGateTyped, UnusedLanesKeepTheirConstructionValues)
{
	using T = TypeParam;
	CNoiseGate<T> gate;
	EXPECT_EQ (gate.bandSections[2].b0[2], T (1));
	for (double rate : {44100.0, 96000.0, 768000.0})
	{
		gate.setSampleRate (T (rate));
		gate.setMode (2, T (rate));
		gate.setMode (1, T (rate));
		gate.setMode (2, T (rate));
		gate.setThreshold (T (-80));
		// Section C's lane 2 passes the high band through.
		EXPECT_EQ (gate.bandSections[2].b0[2], T (1));
		EXPECT_EQ (gate.bandSections[2].b1[2], T (0));
		EXPECT_EQ (gate.bandSections[2].a1n[2], T (0));
		for (const auto& s : gate.bandSections)
			EXPECT_TRUE (s.b0[3] == T (0) && s.b1[3] == T (0) && s.a1n[3] == T (0));
		for (const auto& b : gate.bandBiquads)
			EXPECT_TRUE (b.b0[3] == T (0) && b.b1[3] == T (0) && b.b2[3] == T (0) && b.a1n[3] == T (0) &&
			             b.a2n[3] == T (0));
		EXPECT_EQ (gate.bandDetector.gain[3], T (0));
		EXPECT_EQ (gate.bandDetector.coefficient[3], T (0));
		EXPECT_EQ (gate.bandDetector.offset[3], T (0));
	}
}

//----------------------------------------------------------------------------------------------
// The envelope follower (mode 0)

TYPED_TEST (NoiseGateTyped, OneSampleFromSilenceToFullScaleRaisesTheEnvelopeToThreeA)
{
	using T = TypeParam;
	CNoiseGate<T> gate = makeGate<T> (0, 48000, -60, 1);
	const T a = gate.detectors[0].coefficient;
	T x = T (0.5); // d = 1600 * 0.5 - 1.6, limited to 1; k = 3
	gate.process (&x, 1, false);
	EXPECT_EQ (gate.detectors[0].envelope, a * T (3));
	// Gain (m - 1) s + 1 with m = 3a, s = 1.
	EXPECT_NEAR (double (x), 0.5 * 3 * double (a), 1e-6 * double (a));
}

TYPED_TEST (NoiseGateTyped, WidebandSettlesOpenOnLoudInputAndPartlyOpenBetween)
{
	using T = TypeParam;
	// Loud input: d = 1 for a long time, so the envelope and the gain settle at 1.
	{
		CNoiseGate<T> gate = makeGate<T> (0, 48000, -60, 1);
		std::vector<T> y = run (gate, std::vector<T> (48000, T (0.25)));
		// (Single precision stops a few units below 1, where 3a (1 - e) no longer moves e.)
		EXPECT_NEAR (double (gate.detectors[0].envelope), 1.0, 1e-5);
		EXPECT_NEAR (double (y.back ()), 0.25, 0.25 * 1e-5);
	}
	// A constant level c between the threshold t and t + 1/1600: the follower settles where
	// e = k d, that is e = d = 1600 (c - t); here d = 0.5, so the gain is 0.5.
	{
		const double c = 0.001 + 0.5 / 1600;
		CNoiseGate<T> gate = makeGate<T> (0, 48000, -60, 1);
		std::vector<T> y = run (gate, std::vector<T> (48000, T (c)));
		EXPECT_NEAR (double (y.back ()) / c, 0.5, sizeof (T) == 4 ? 2e-3 : 1e-6);
	}
}

TYPED_TEST (NoiseGateTyped, WidebandGatesPerLevel)
{
	using T = TypeParam;
	// Mode 0 at -105 dB ("Gate Threshold" 50), strength 1; 1 kHz tones.
	const double rate = 48000;
	const struct
	{
		double amplitude;
		bool passes;
	} cases[] = {
		{0.1, true},      // -20 dBFS
		{0.01, true},     // -40 dBFS: above t + 1/1600 (about -64 dBFS) but near zero
		{3.16e-6, false}, // -110 dBFS: below the threshold, faded to silence
	};
	for (const auto& c : cases)
	{
		CNoiseGate<T> gate = makeGate<T> (0, rate, -105, 1);
		std::vector<T> y = run (gate, tones<T> (rate, 14400, {{1000, c.amplitude}}));
		const double level = amplitudeAt (y, 9600, 4800, 1000, rate) / c.amplitude;
		if (c.passes)
			EXPECT_TRUE (passedOpen (dB (level), 0.0)) << c.amplitude;
		else
			EXPECT_EQ (peak (y, 0), 0.0) << c.amplitude;
	}
}

TYPED_TEST (NoiseGateTyped, StrengthZeroPassesWidebandUnchanged)
{
	using T = TypeParam;
	CNoiseGate<T> gate = makeGate<T> (0, 48000, -60, 0);
	std::mt19937 rng (3);
	std::uniform_real_distribution<double> dist (-1e-4, 1e-4);
	std::vector<T> x (4096);
	for (auto& v : x)
		v = T (dist (rng));
	EXPECT_EQ (run (gate, x), x);
}

TYPED_TEST (NoiseGateTyped, StrengthRampsOverTwoMilliseconds)
{
	using T = TypeParam;
	// Strength from 0 to 1 over 96 samples at 48 kHz, below the threshold: the gain of sample i
	// (counted from 1) is 1 - i / 96 and 0 from sample 96 on.
	CNoiseGate<T> gate = makeGate<T> (0, 48000, -60, 0);
	gate.strength.rampTo (T (1));
	std::vector<T> y = run (gate, std::vector<T> (200, T (1e-4)));
	for (int i = 0; i < 96; ++i)
		EXPECT_NEAR (double (y[size_t (i)]), 1e-4 * (1 - double (i + 1) / 96), 1e-4 * 1e-5) << i;
	for (size_t i = 95; i < y.size (); ++i)
		EXPECT_EQ (y[i], T (0)) << i;
	EXPECT_FALSE (gate.strength.active);
}

//----------------------------------------------------------------------------------------------
// Mode 2: the crossover

TYPED_TEST (NoiseGateTyped, CrossoverImpulseResponseIsAnAllPass)
{
	using T = TypeParam;
	// Parseval: the energy of an all-pass's impulse response is 1.
	for (double rate : {44100.0, 48000.0, 96000.0, 768000.0})
	{
		CNoiseGate<T> gate = makeGate<T> (2, rate, -105, 0);
		std::vector<T> x (size_t (rate * 0.1), T (0));
		x[0] = T (1);
		std::vector<T> y = run (gate, x);
		double energy = 0;
		for (T v : y)
			energy += double (v) * double (v);
		EXPECT_NEAR (energy, 1.0, sizeof (T) == 4 ? 1e-4 : 1e-9) << rate;
	}
}

TYPED_TEST (NoiseGateTyped, CrossoverMagnitudeIsFlatWhenOpen)
{
	using T = TypeParam;
	// Tones (whole periods in 100 ms windows) at strength 0, and at strength 1 with every band
	// above its threshold (-155 dB, 0.5 full scale): |H| within a fraction of a dB.
	const double freqs[] = {30, 100, 250, 500, 700, 1000, 1400, 1450, 1500, 2000, 3000, 6000, 10000, 16000, 20000};
	for (double rate : {44100.0, 48000.0, 96000.0})
	{
		for (double strength : {0.0, 1.0})
		{
			for (double f : freqs)
			{
				CNoiseGate<T> gate = makeGate<T> (2, rate, -155, strength);
				const size_t settle = size_t (rate * 0.05), window = size_t (rate * 0.1);
				std::vector<T> y = run (gate, tones<T> (rate, settle + window, {{f, 0.5}}));
				const double level = dB (amplitudeAt (y, settle, window, f, rate) / 0.5);
				const double tol = strength == 0 ? (sizeof (T) == 4 ? 1e-3 : 1e-6) : 0.05;
				EXPECT_NEAR (level, 0.0, tol) << rate << " Hz rate, " << f << " Hz, strength " << strength;
			}
		}
	}
}

TYPED_TEST (NoiseGateTyped, CrossoverGatesPerBand)
{
	using T = TypeParam;
	// 48 kHz, threshold -60 dB (t = 0.001; the high band 0.01), strength 1. Each band opens
	// fully at t + 1/3000 (10 t + 1/3000). The tones are loud enough above their threshold that
	// the openings stay at 1 except within a few samples of a zero crossing.
	//
	// Expected level at the measured tone (bilinear responses, rho = tan (pi f / r) / tan (pi fc / r)):
	//   only the low band open:  |LP9 LP500^2| = 1 / (1 + rho500^2) (|LP9| = 1 here)
	//   low and mid open:        |LP9 (LP500^2 - HP500^2)| = |LP9|, the first-order all-pass
	//   high open (opens all):   1
	const double rate = 48000;
	const double silent = -1000;
	const struct
	{
		const char* name;
		double f1, a1, f2, a2; // tones; a2 = 0: one tone
		double measured;       // the frequency whose level is checked
		double expectedDb;     // silent: exactly zero output
	} cases[] = {
		// 60 Hz, 0.05: low band open; its mid-band part 0.05 * 0.0142 stays below t.
		{"low above", 60, 0.05, 0, 0, 60, -0.1241},
		{"low below", 60, 0.0005, 0, 0, 60, silent},
		// 900 Hz, 0.1: mid part 0.076 opens the mid (and so the low) band; high part 0.0013 < 10 t.
		// Were the mid band closed, only LP500^2 = 0.236 (-12.6 dB) would pass.
		{"mid above", 900, 0.1, 0, 0, 900, -0.0008},
		{"mid below", 900, 0.0008, 0, 0, 900, silent},
		{"high above", 5000, 0.5, 0, 0, 5000, 0.0},
		// 0.005 is above the low and mid thresholds, but the high band's is 20 dB higher.
		{"high below its own threshold", 5000, 0.005, 0, 0, 5000, silent},
		// A high band above its threshold opens the low band for a tone below the low threshold.
		{"high opens low", 60, 0.0005, 5000, 0.5, 60, 0.0},
		// An open mid band does not open the high band: 5 kHz leaks only through LP9 (-99.4 dB).
		{"mid does not open high", 5000, 0.005, 900, 0.1, 5000, -99.4},
	};
	for (const auto& c : cases)
	{
		CNoiseGate<T> gate = makeGate<T> (2, rate, -60, 1);
		const size_t settle = 9600, window = 4800; // 200 ms, then 100 ms: whole periods of every tone
		std::vector<T> x = c.a2 > 0 ? tones<T> (rate, settle + window, {{c.f1, c.a1}, {c.f2, c.a2}})
		                            : tones<T> (rate, settle + window, {{c.f1, c.a1}});
		std::vector<T> y = run (gate, x);
		if (c.expectedDb == silent)
		{
			EXPECT_EQ (peak (y, 0), 0.0) << c.name;
			continue;
		}
		const double inputAmplitude = c.measured == c.f1 ? c.a1 : c.a2;
		const double level = dB (amplitudeAt (y, settle, window, c.measured, rate) / inputAmplitude);
		if (c.expectedDb < -90)
			EXPECT_NEAR (level, c.expectedDb, 3.0) << c.name;
		else
			EXPECT_TRUE (passedOpen (level, c.expectedDb)) << c.name;
	}
}

TYPED_TEST (NoiseGateTyped, CrossoverScalarAndVectorLanesGiveEqualBits)
{
	using T = TypeParam;
	// Noise whose level sweeps through every band's threshold, with the strength ramping.
	std::mt19937 rng (17);
	std::uniform_real_distribution<double> dist (-1, 1);
	std::vector<T> x (20000);
	for (size_t i = 0; i < x.size (); ++i)
		x[i] = T (dist (rng) * 0.02 * (1 + std::sin (double (i) * 0.0007)));
	CNoiseGate<T> vec = makeGate<T> (2, 48000, -60, 0.3);
	CNoiseGate<T> ref = vec;
	std::vector<T> yv = x, yr = x;
	for (size_t i = 0; i < x.size (); i += 100)
	{
		if (i == 5000)
		{
			vec.strength.rampTo (T (1));
			ref.strength.rampTo (T (1));
		}
		vec.process (yv.data () + i, 100, false);
		ref.template process<Tamso::ScalarLanes<T>> (yr.data () + i, 100, false);
	}
	ASSERT_EQ (std::memcmp (yv.data (), yr.data (), sizeof (T) * yv.size ()), 0);
	EXPECT_EQ (std::memcmp (vec.bandDetector.envelope, ref.bandDetector.envelope, sizeof (T) * 4), 0);
	// The signal did cross the thresholds: the low band's opening went from nearly closed to
	// nearly open.
	double minOpening = 1, maxOpening = 0;
	CNoiseGate<T> probe = makeGate<T> (2, 48000, -60, 1);
	for (size_t i = 0; i < x.size (); i += 100)
	{
		std::vector<T> block (x.begin () + long (i), x.begin () + long (i) + 100);
		probe.process (block.data (), 100, false);
		const double m = std::min (double (probe.bandDetector.envelope[0]), 1.0);
		minOpening = std::min (minOpening, m);
		maxOpening = std::max (maxOpening, m);
	}
	EXPECT_LT (minOpening, 0.1);
	EXPECT_GT (maxOpening, 0.9);
}

//----------------------------------------------------------------------------------------------
// Mode 1: phase-keeping splits

TYPED_TEST (NoiseGateTyped, PhaseKeepWithStrengthZeroReturnsTheInput)
{
	using T = TypeParam;
	std::mt19937 rng (5);
	std::uniform_real_distribution<double> dist (-0.5, 0.5);
	for (double rate : {44100.0, 48000.0, 96000.0, 768000.0})
	{
		CNoiseGate<T> gate = makeGate<T> (1, rate, -60, 0);
		std::vector<T> x (8192);
		for (auto& v : x)
			v = T (dist (rng));
		std::vector<T> y = run (gate, x);
		double err = 0;
		for (size_t i = 0; i < x.size (); ++i)
			err = std::max (err, std::fabs (double (y[i]) - double (x[i])));
		// Ten splits, each (v - lp) + lp: a few units of rounding.
		EXPECT_LE (err, 16 * eps<T> ()) << rate;
	}
}

TYPED_TEST (NoiseGateTyped, PhaseKeepBelowEveryThresholdIsSilent)
{
	using T = TypeParam;
	// Strength 1, noise at 1e-4 under a 0.001 threshold: every split keeps only its low-pass
	// part and the final gain is 0.
	std::mt19937 rng (9);
	std::uniform_real_distribution<double> dist (-1e-4, 1e-4);
	CNoiseGate<T> gate = makeGate<T> (1, 48000, -60, 1);
	std::vector<T> x (8192);
	for (auto& v : x)
		v = T (dist (rng));
	EXPECT_EQ (peak (run (gate, x), 0), 0.0);
}

TYPED_TEST (NoiseGateTyped, PhaseKeepGatesAboveTwoKilohertz)
{
	using T = TypeParam;
	// 48 kHz, threshold -60 dB, strength 1. A 100 Hz tone leaves the 2 kHz follower closed
	// (its part above 2 kHz is 0.1 * 0.0025), so each of the eight 2 kHz splits keeps only its
	// low-pass part: |LP2000 (100 Hz)|^8 = (1 + rho^2)^-4, -0.0858 dB; at 300 Hz (0.04, its part
	// above 2 kHz 0.0009) -0.7645 dB. A loud 5 kHz tone opens every split.
	const double rate = 48000;
	const struct
	{
		double f, a, expectedDb;
		bool silent;
	} cases[] = {
		{100, 0.1, -0.0858, false},
		{300, 0.04, -0.7645, false},
		{100, 0.0005, 0, true},
		{5000, 0.1, 0.0, false},
		{5000, 0.0005, 0, true},
	};
	for (const auto& c : cases)
	{
		CNoiseGate<T> gate = makeGate<T> (1, rate, -60, 1);
		std::vector<T> y = run (gate, tones<T> (rate, 14400, {{c.f, c.a}}));
		if (c.silent)
		{
			EXPECT_EQ (peak (y, 0), 0.0) << c.f << " Hz " << c.a;
			continue;
		}
		EXPECT_TRUE (passedOpen (dB (amplitudeAt (y, 9600, 4800, c.f, rate) / c.a), c.expectedDb)) << c.f << " Hz";
	}
}

TYPED_TEST (NoiseGateTyped, HalfStrengthWithEveryDetectorClosedIsAFixedFilter)
{
	using T = TypeParam;
	// Strength 0.5 and a tone far below the threshold: every opening stays exactly 0, so every
	// gain is 1 - s = 0.5 and each mode is a linear filter whose response follows by hand:
	//   mode 0: 0.5
	//   mode 1: each split v -> (v - lp) 0.5 + lp = v (1 + LP) / 2, so
	//           0.5 ((1 + LP2000) / 2)^8 ((1 + LP500) / 2)^2
	//   mode 2: 0.5 (u0 - u1 + u2), half the all-pass.
	const double freqs[] = {50, 300, 1000, 2000, 5000, 12000};
	for (double rate : {44100.0, 48000.0, 96000.0})
	{
		for (int32_t mode : {0, 1, 2})
		{
			for (double f : freqs)
			{
				std::complex<double> h = 0.5;
				if (mode == 1)
				{
					h *= std::pow ((1.0 + lowPass1 (f, 2000, rate)) * 0.5, 8);
					h *= std::pow ((1.0 + lowPass1 (f, 500, rate)) * 0.5, 2);
				}
				CNoiseGate<T> gate = makeGate<T> (mode, rate, -60, 0.5);
				const size_t settle = size_t (rate * 0.05), window = size_t (rate * 0.1);
				std::vector<T> y = run (gate, tones<T> (rate, settle + window, {{f, 1e-4}}));
				const double level = dB (amplitudeAt (y, settle, window, f, rate) / 1e-4);
				EXPECT_NEAR (level, dB (std::abs (h)), 1e-3) << "mode " << mode << ", " << f << " Hz at " << rate;
				EXPECT_EQ (gate.detectors[0].envelope, T (0));
			}
		}
	}
}

//----------------------------------------------------------------------------------------------
// Settling

TYPED_TEST (NoiseGateTyped, SettlesAfterItsTailInWholeBlocks)
{
	using T = TypeParam;
	// The gate returns true from the block after the one in which the silent count reaches the
	// tail. Mode 2 at 48 kHz: 128, 256, 384 >= 288 in block 3, settled from block 4.
	const struct
	{
		int32_t mode;
		double rate;
		int32_t block, firstSettledBlock;
	} cases[] = {
		{2, 48000, 128, 4},
		{1, 48000, 128, 3},  // 144: reached in block 2
		{0, 48000, 128, 2},  // tail 0: the first silent block settles
		{2, 44100, 64, 6},   // 264: 320 in block 5
		{1, 44100, 132, 2},  // 132: exactly in block 1
		{2, 768000, 512, 10}, // 4608 = 9 * 512: reached exactly in block 9
	};
	for (const auto& c : cases)
	{
		CNoiseGate<T> gate = makeGate<T> (c.mode, c.rate, -60, 1);
		std::vector<T> loud = tones<T> (c.rate, 1024, {{1000, 0.5}});
		gate.process (loud.data (), 1024, false);
		EXPECT_FALSE (gate.settled);
		const int32_t expected = c.firstSettledBlock;
		std::vector<T> block (size_t (c.block));
		for (int32_t b = 1; b <= expected; ++b)
		{
			std::fill (block.begin (), block.end (), T (0));
			const bool settled = gate.process (block.data (), c.block, true);
			EXPECT_EQ (settled, b == expected) << "mode " << c.mode << " at " << c.rate << ", block " << b;
		}
		// A settled gate leaves silent blocks alone (a guard value shows it).
		std::fill (block.begin (), block.end (), T (0.125));
		EXPECT_TRUE (gate.process (block.data (), c.block, true));
		EXPECT_EQ (block[0], T (0.125));
		EXPECT_EQ (block.back (), T (0.125));
		// Input returns: the gate works again and reports not settled.
		EXPECT_FALSE (gate.process (block.data (), c.block, false));
		EXPECT_FALSE (gate.settled);
		EXPECT_EQ (gate.settleCount, 0);
	}
}

TYPED_TEST (NoiseGateTyped, SettlingClearsEveryStateAndFinishesTheStrength)
{
	using T = TypeParam;
	for (int32_t mode : {0, 1, 2})
	{
		CNoiseGate<T> gate = makeGate<T> (mode, 48000, -60, 1);
		std::vector<T> loud = tones<T> (48000, 2048, {{300, 0.5}, {3000, 0.5}});
		gate.process (loud.data (), 2048, false);
		gate.strength.rampTo (T (0.5));
		std::vector<T> zeros (512, T (0));
		EXPECT_FALSE (gate.process (zeros.data (), 512, true));
		ASSERT_TRUE (gate.settled);
		EXPECT_FALSE (gate.strength.active);
		EXPECT_EQ (gate.strength.value, T (0.5));
		for (const auto& d : gate.detectors)
			EXPECT_EQ (d.envelope, T (0));
		for (const auto& s : gate.sections)
			EXPECT_EQ (s.state, T (0));
		EXPECT_EQ (gate.biquads[0].s1, T (0));
		EXPECT_EQ (gate.biquads[0].s2, T (0));
		for (int k = 0; k < 4; ++k)
		{
			EXPECT_EQ (gate.bandDetector.envelope[k], T (0));
			for (const auto& s : gate.bandSections)
				EXPECT_EQ (s.state[k], T (0));
			for (const auto& b : gate.bandBiquads)
				EXPECT_TRUE (b.s1[k] == T (0) && b.s2[k] == T (0));
		}
	}
}

TYPED_TEST (NoiseGateTyped, DisabledGatePassesAndReportsTheIncomingBit)
{
	using T = TypeParam;
	CNoiseGate<T> gate = makeGate<T> (2, 48000, -60, 1);
	std::vector<T> x = tones<T> (48000, 256, {{1000, 0.5}});
	gate.process (x.data (), 256, false);
	ASSERT_FALSE (gate.settled);
	gate.disable ();
	std::vector<T> y (64, T (1e-6)); // below the threshold: an enabled gate would silence it
	EXPECT_FALSE (gate.process (y.data (), 64, false));
	EXPECT_TRUE (gate.settled) << "a disabled gate marks itself settled";
	EXPECT_EQ (gate.bandSections[0].state[0], T (0));
	EXPECT_EQ (y[63], T (1e-6));
	EXPECT_TRUE (gate.process (y.data (), 64, true));
	// Enabling again through setMode.
	gate.setMode (2, T (48000));
	EXPECT_TRUE (gate.enabled);
}

TYPED_TEST (NoiseGateTyped, AttenuateAfterXoverKeepsTheLongTailUntilTheRateChanges)
{
	using T = TypeParam;
	CNoiseGate<T> gate;
	gate.setSampleRate (T (48000));
	gate.setMode (2, T (48000));
	gate.setMode (0, T (48000));
	EXPECT_EQ (gate.settleTail, 288);
	gate.setSampleRate (T (44100));
	EXPECT_EQ (gate.settleTail, 0);
}

//----------------------------------------------------------------------------------------------
// Non-finite input

TYPED_TEST (NoiseGateTyped, RecoversFromNonFiniteSamples)
{
	using T = TypeParam;
	const T bad[] = {std::numeric_limits<T>::quiet_NaN (), std::numeric_limits<T>::infinity (),
	                 -std::numeric_limits<T>::infinity ()};
	for (int32_t mode : {0, 1, 2})
	{
		for (T b : bad)
		{
			CNoiseGate<T> gate = makeGate<T> (mode, 48000, -60, 1);
			CNoiseGate<T> clean = gate;
			std::vector<T> x = tones<T> (48000, 4096, {{440, 0.3}, {4000, 0.3}});
			std::vector<T> y = x, z = x;
			y[1000] = b;
			z[1000] = T (0);
			for (size_t i = 0; i < x.size (); i += 256)
			{
				gate.process (y.data () + i, 256, false);
				clean.process (z.data () + i, 256, false);
			}
			// Nothing non-finite after the damaged sample; in the band modes the damaged
			// states are cleared at the end of its block and the rest of that block is zero.
			for (size_t i = 1001; i < y.size (); ++i)
			{
				ASSERT_TRUE (std::isfinite (y[i])) << "mode " << mode << " sample " << i;
			}
			if (mode != 0)
			{
				EXPECT_TRUE (std::isfinite (y[1000]));
			}
			// 60 ms later the output is the undamaged gate's again, up to what is left of the
			// difference in the filter and envelope states.
			double diff = 0;
			for (size_t i = 3072; i < y.size (); ++i)
				diff = std::max (diff, std::fabs (double (y[i]) - double (z[i])));
			EXPECT_LT (diff, 1e-3) << "mode " << mode;
			EXPECT_GT (peak (y, 3072), 0.3) << "mode " << mode;
			for (const auto& d : gate.detectors)
				EXPECT_TRUE (std::isfinite (d.envelope));
			for (int k = 0; k < 4; ++k)
				EXPECT_TRUE (std::isfinite (gate.bandBiquads[3].s1[k]) && std::isfinite (gate.bandDetector.envelope[k]));
		}
	}
}

TYPED_TEST (NoiseGateTyped, ClearFilterStatesRecoversFromDamagedStates)
{
	using T = TypeParam;
	// The host's reset clears the states of a gate that has not settled.
	CNoiseGate<T> gate = makeGate<T> (2, 48000, -60, 1);
	gate.bandBiquads[1].s1[0] = std::numeric_limits<T>::quiet_NaN ();
	gate.bandDetector.envelope[2] = std::numeric_limits<T>::infinity ();
	gate.clearFilterStates ();
	std::vector<T> y = run (gate, tones<T> (48000, 4800, {{1000, 0.5}}));
	for (T v : y)
		ASSERT_TRUE (std::isfinite (v));
	EXPECT_GT (peak (y, 2400), 0.4);
}

//----------------------------------------------------------------------------------------------
// Through the DSP host

template <typename T>
class GateInHost : public ::testing::Test
{
};
TYPED_TEST_SUITE (GateInHost, SampleTypes);

TYPED_TEST (GateInHost, DefaultChainPassesMusicLevelsAndGatesNoise)
{
	using T = TypeParam;
	using namespace Steinberg::Vst;
	double params[kNumPluginParams];
	double gui[kNumGuiSettings];
	for (int32_t i = 0; i < kNumPluginParams; ++i)
		params[i] = ParamDefTable[i].defaultValue;
	for (int32_t i = 0; i < kNumGuiSettings; ++i)
		gui[i] = ParamDefTable[kNumPluginParams + i].defaultValue;
	// The effect is switched off so that at 48 kHz the chain is the gate alone.
	params[kParamEffectOn] = 0;

	const struct
	{
		double amplitude;
		bool passes;
	} cases[] = {{0.1, true}, {1e-6, false}}; // -20 dBFS and -120 dBFS, 1 kHz
	for (const auto& c : cases)
	{
		auto host = std::make_unique<Tamso::CDSP<T>> (params, gui, std::vector<double> {});
		host->setSampleRate (48000);
		host->updateSettings ();
		host->reset ();
		host->setMaxBlockSize (512);
		ASSERT_TRUE (host->gate.enabled);
		ASSERT_EQ (host->gate.mode, 2) << "\"Xover\"";
		// "Gate Threshold" 50: -105 dB.
		EXPECT_NEAR (double (host->gate.bandDetector.offset[0]), -3000 * 5.623413251903491e-06, 1e-7);
		EXPECT_EQ (host->gate.strength.value, T (1));

		std::vector<T> x = tones<T> (48000, 24000, {{1000, c.amplitude}});
		std::vector<T> y (x.size ());
		for (size_t i = 0; i < x.size (); i += 480)
		{
			const T* in[2] = {x.data () + i, x.data () + i};
			T* out = y.data () + i;
			host->selectInput (out, in, 480, false);
			int32_t silence = 0;
			host->processBlock (out, 480, &silence);
			EXPECT_EQ (silence & Tamso::kChainSettled, 0);
		}
		if (c.passes)
			EXPECT_NEAR (dB (amplitudeAt (y, 4800, 19200, 1000, 48000) / c.amplitude), 0.0, 0.02);
		else
			EXPECT_EQ (peak (y, 0), 0.0);
	}
}
