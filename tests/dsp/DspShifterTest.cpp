// The Zavoz Odurez through the DSP host, driven as the processor drives it: parameter arrays,
// rate, settings update, reset, block size, then blocks through the chain and the output fade.

#include "ShifterTestUtil.h"

#include "dsp/DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

using namespace ShifterTest;
using namespace Steinberg::Vst;

namespace {

template <typename T>
struct Host
{
	double params[kNumPluginParams];
	double gui[kNumGuiSettings];
	std::unique_ptr<Tamso::CDSP<T>> dsp;

	struct Value
	{
		ParamID id;
		double value;
	};

	/** Control Start "0" (list 26), Control End "+12" (list 38); effectOn false: the chain
	    without the shifter; then the extra values. */
	explicit Host (double control, int32_t block, bool effectOn = true, std::initializer_list<Value> extra = {})
	{
		for (int32_t id = 0; id < kNumParams; ++id)
		{
			const double v = id == kParamFactoryPreset ? 0.0 : ParamDefTable[id].defaultValue;
			if (id < kNumPluginParams)
				params[id] = v;
			else
				gui[id - kNumPluginParams] = v;
		}
		params[kParamControlStart] = 26;
		params[kParamControlEnd] = 38;
		params[kParamControl] = control;
		if (!effectOn)
			params[kParamEffectOn] = 0;
		for (const Value& v : extra)
			params[v.id] = v.value;
		dsp = std::make_unique<Tamso::CDSP<T>> (params, gui, std::vector<double> {});
		dsp->setSampleRate (48000);
		dsp->updateSettings ();
		dsp->reset ();
		dsp->setMaxBlockSize (static_cast<uint64_t> (block));
	}

	void set (ParamID id, double value)
	{
		params[id] = value;
		dsp->setParameter (id);
	}

	void process (std::vector<T>& x, size_t from, size_t to, int32_t block)
	{
		for (size_t i = from; i < to; i += static_cast<size_t> (block))
		{
			const auto n = static_cast<int32_t> (std::min<size_t> (static_cast<size_t> (block), to - i));
			int32_t silence = 0;
			T* channels[1] = {x.data () + i};
			dsp->processBlock (x.data () + i, n, &silence);
			dsp->applyOutputRampMono (channels, n);
		}
	}
};

} // namespace

template <typename T>
class DspShifter : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (DspShifter, SampleTypes);

TYPED_TEST (DspShifter, ControlSweepFromUnisonToOctaveMovesThePitch)
{
	using T = TypeParam;
	struct Row
	{
		double control;
		double semitones;
	};
	for (Row row : {Row{0, 0}, Row{25, 3}, Row{50, 6}, Row{100, 12}})
	{
		SCOPED_TRACE (row.control);
		Host<T> host (0, 512);
		auto x = sine<T> (440, 48000, 48000);
		host.process (x, 0, 4096, 512);
		host.set (kParamControl, row.control); // applied at once
		host.process (x, 4096, x.size (), 512);
		auto& shifter = host.dsp->pitchBender;
		EXPECT_NEAR (cents (static_cast<double> (shifter.pitchRatio)), 100.0 * row.semitones, 0.01);
		const double measured = strongestFrequency (x, 24000, 16384, 48000);
		EXPECT_NEAR (cents (measured / 440.0), 100.0 * row.semitones, cents (1.0 + 0.5 / shifter.outputGrainLength) + 0.5);
	}
}

TYPED_TEST (DspShifter, UnisonIsTheChainDelayedByTheReportedLatency)
{
	// The same chain with the effect off gives what reaches the shifter (the gate's output).
	using T = TypeParam;
	Host<T> host (0, 480);
	Host<T> without (0, 480, false);
	auto& shifter = host.dsp->pitchBender;
	ASSERT_NE (shifter.flags & Tamso::kShifterEnabled, 0);
	ASSERT_EQ (without.dsp->pitchBender.flags & Tamso::kShifterEnabled, 0);
	ASSERT_EQ (shifter.latencySamples, 256);
	const auto x = noise<T> (9600, 21);
	std::vector<T> y (x), reference (x);
	host.process (y, 0, y.size (), 480);
	without.process (reference, 0, reference.size (), 480);
	// After the 2 ms mix ramp from dry to wet both paths are the same delayed signal.
	for (size_t i = 512; i < y.size (); ++i)
		ASSERT_NEAR (y[i], reference[i - 256], 1e-4) << i;
}

TYPED_TEST (DspShifter, ProcessModeChangeReconfiguresAtTheSilentPoint)
{
	using T = TypeParam;
	Host<T> host (100, 512);
	auto x = sine<T> (440, 48000, 48000);
	host.process (x, 0, 8192, 512);
	host.set (kParamProcessMode, 1); // Stable
	EXPECT_EQ (host.dsp->pitchBender.fftSize, 2048); // not before the fade has reached silence
	host.process (x, 8192, x.size (), 512);
	auto& shifter = host.dsp->pitchBender;
	EXPECT_EQ (shifter.fftSize, 4096);
	EXPECT_EQ (shifter.latencySamples, 512);
	EXPECT_NEAR (strongestFrequency (x, 28000, 16384, 48000), 880.0, 0.5);
}

namespace {

/** Energy of x[start, start + 32768) in third-octave bands from 100 Hz up to half the rate, in
    decibels (Hann window). */
template <typename T>
std::vector<double> thirdOctaveLevels (const std::vector<T>& x, size_t start, double rate)
{
	const int32_t n = 1 << 15;
	Tamso::AlignedArray<double> frame (static_cast<size_t> (n));
	Tamso::AlignedArray<std::complex<double>> spectrum (static_cast<size_t> (n));
	for (int32_t i = 0; i < n; ++i)
		frame[i] = static_cast<double> (x[start + static_cast<size_t> (i)]) * (0.5 - 0.5 * std::cos (2.0 * M_PI * i / n));
	Tamso::RealFft fft;
	fft.setup (n);
	fft.forward (frame.data (), spectrum.data ());
	std::vector<double> levels;
	for (double low = 100; low < rate / 2; low *= std::cbrt (2.0))
	{
		const auto from = static_cast<int32_t> (std::ceil (low * n / rate));
		const auto to = std::min (n / 2, static_cast<int32_t> (std::ceil (low * std::cbrt (2.0) * n / rate)));
		double energy = 1e-30;
		for (int32_t k = from; k < to; ++k)
			energy += std::norm (spectrum[k]);
		levels.push_back (10.0 * std::log10 (energy));
	}
	return levels;
}

/** Tones a fifth of an octave apart from 150 Hz to 20 kHz: every band of the shifter's transform,
    also those that an upward shift must clear. */
template <typename T>
std::vector<T> toneComb (size_t length)
{
	std::vector<T> x (length);
	for (double f = 150; f < 20000; f *= std::pow (2.0, 0.2))
		for (size_t i = 0; i < length; ++i)
			x[i] += static_cast<T> (0.02 * std::sin (2.0 * M_PI * f * static_cast<double> (i) / 48000.0 + f));
	return x;
}

} // namespace

TYPED_TEST (DspShifter, ProcessModeChangedUnderAHeldShiftSoundsAsANewInstanceInThatMode)
{
	// The transform size changes with the mode: whatever the shifter derives from it (the band it
	// keeps for an upward shift, windows, phase steps) must follow, also at +12, whose effective
	// ratio is 2 in every mode, so that nothing but the size tells the old set-up from the new.
	// Two references: a new host in the new mode, and the shifter alone, made in that mode before
	// its first set-up (a new host, too, starts Responsive and is then switched).
	using T = TypeParam;
	const size_t change = 48000 / 512 * 512, from = change + 24576;
	const auto input = toneComb<T> (from + 32768);
	for (double end : {38.0, 33.0}) // "+12", "+7"
		for (int32_t before = kResponsive; before <= kMaximum; ++before)
			for (int32_t after = kResponsive; after <= kMaximum; ++after)
			{
				if (after == before)
					continue;
				SCOPED_TRACE (testing::Message () << "+" << end - 26 << ", " << modeName (before) << " -> " << modeName (after));
				Host<T> changed (100, 512, true, {{kParamControlEnd, end}, {kParamProcessMode, double (before)}});
				auto x = input;
				changed.process (x, 0, change, 512);
				changed.set (kParamProcessMode, after);
				changed.process (x, change, x.size (), 512);
				const auto heard = thirdOctaveLevels (x, from, 48000);

				Host<T> host (100, 512, true, {{kParamControlEnd, end}, {kParamProcessMode, double (after)}});
				auto y = input;
				host.process (y, 0, y.size (), 512);
				Zavoz<T> shifter (600, T (0.1), 25, 0.5, 1); // as the host makes it
				prepare (shifter, 48000, after, static_cast<double> (changed.dsp->pitchBender.pitchRatio), 512);
				const struct
				{
					const char* name;
					std::vector<double> levels;
				} references[] = {{"a new host", thirdOctaveLevels (y, from, 48000)},
				                  {"the shifter alone", thirdOctaveLevels (run (shifter, input, 512), from, 48000)}};
				for (const auto& reference : references)
				{
					SCOPED_TRACE (reference.name);
					const std::vector<double>& expected = reference.levels;
					const double loudest = *std::max_element (expected.begin (), expected.end ());
					for (size_t band = 0; band < expected.size (); ++band)
					{
						const auto where = testing::Message () << "band from " << 100 * std::pow (2.0, band / 3.0) << " Hz, "
						                                       << heard[band] - loudest << " dB against "
						                                       << expected[band] - loudest << " dB";
						// A band of the tones is all there; a band of only the shifter's faint
						// residue, which varies with the moment it started, holds nothing more.
						if (expected[band] >= loudest - 20)
							EXPECT_NEAR (heard[band], expected[band], 1.0) << where;
						else
							EXPECT_LE (heard[band], std::max (expected[band], loudest - 40) + 6) << where;
					}
				}
			}
}

//------------------------------------------------------------------------------------------------
// Sudden shift changes: the level of a steady sine

namespace {

/** The largest |x[i]| for i in [from, to). */
template <typename T>
double peakOf (const std::vector<T>& x, size_t from, size_t to)
{
	double p = 0;
	for (size_t i = from; i < to; ++i)
		p = std::max (p, std::fabs (static_cast<double> (x[i])));
	return p;
}

} // namespace

TYPED_TEST (DspShifter, ShiftJumpsStayWithinTwoDecibelsOfTheSteadyPeaks)
{
	// A 0.5 sine; one parameter change at a block start after a second of the old setting. Old
	// grains were scaled for their own ratio and went through post filters designed for it: added
	// to the new grains, or passed through the new filters, they rose up to 13 dB above the steady
	// level (-48 -> +48: 0.25 before, 0.45 after, 1.6 right after the change).
	using T = TypeParam;
	struct Row
	{
		const char* label;
		double type, start, end, control; // before the change ("Control Start"/"End" list items)
		ParamID id;                       // changed to value
		double value;
		double mode;
		int32_t block;
	};
	const Row rows[] = {
		{"-48 -> +48", 0, 0, 13, 0, kParamControlStart, 52, 0, 512},
		{"-48 -> +48, blocks of 64", 0, 0, 13, 0, kParamControlStart, 52, 0, 64},
		{"+48 -> -48", 0, 52, 13, 0, kParamControlStart, 0, 0, 512},
		{"-12 -> +12", 0, 14, 13, 0, kParamControlStart, 38, 0, 512},
		{"-1 -> +48, Stable", 0, 25, 13, 0, kParamControlStart, 52, 1, 512},
		{"-48 -> +48, Maximum", 0, 0, 13, 0, kParamControlStart, 52, 2, 512},
		{"Harmonizer, Control 0 -> 100 (0 .. +12)", 1, 26, 38, 0, kParamControl, 100, 0, 512},
		{"Harmonizer, -48 -> +48", 1, 0, 38, 0, kParamControlStart, 52, 0, 512},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (row.label);
		Host<T> host (row.control, row.block, true,
		              {{kParamType, row.type}, {kParamControlStart, row.start}, {kParamControlEnd, row.end},
		               {kParamProcessMode, row.mode}});
		const size_t change = 48000 / static_cast<size_t> (row.block) * static_cast<size_t> (row.block);
		auto x = sine<T> (440, 48000, change + 60000);
		host.process (x, 0, change, row.block);
		host.set (row.id, row.value);
		host.process (x, change, x.size (), row.block);
		const double before = peakOf (x, change / 2, change);
		const double after = peakOf (x, change + 36000, x.size ());
		const double jump = peakOf (x, change, change + 24000);
		EXPECT_GT (std::min (before, after), 0.2); // the steady levels are what they should be
		EXPECT_LE (jump, std::max (before, after) * std::pow (10.0, 2.0 / 20.0))
		    << "steady " << before << " / " << after << ", after the change " << jump;
		// The old grains have played and their filters have rung out.
		for (const auto& path : host.dsp->pitchBender.fadingPaths)
			EXPECT_FALSE (path.active);
		for (const auto& path : host.dsp->harmonizer.fadingPaths)
			EXPECT_FALSE (path.active);
	}
}

TYPED_TEST (DspShifter, ShiftAutomatedEveryBlockStaysWithinSixDecibelsOfTheInput)
{
	// "Control Start" set to a random item at every block start for 3 s: before, the overshoots
	// piled up to 3 times the input's peak.
	using T = TypeParam;
	for (double type : {0.0, 1.0})
		for (int32_t block : {512, 64})
		{
			SCOPED_TRACE (testing::Message () << (type == 0 ? "Zavoz Odurez" : "Harmonizer") << ", blocks of " << block);
			Host<T> host (0, block, true, {{kParamType, type}, {kParamControlEnd, 38}});
			auto x = sine<T> (440, 48000, 48000 * 3);
			std::mt19937 rng (11);
			std::uniform_int_distribution<int32_t> item (0, 52);
			for (size_t i = 0; i < x.size (); i += static_cast<size_t> (block))
			{
				host.set (kParamControlStart, item (rng));
				host.process (x, i, std::min (x.size (), i + static_cast<size_t> (block)), block);
			}
			EXPECT_LE (peakOf (x, 0, x.size ()), 2.0 * 0.5);
		}
}
