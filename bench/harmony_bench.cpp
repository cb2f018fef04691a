// Harmony: the output pitch table, the harmonizer's realtime factor and the per-hop cost of the
// ratio update.
//
//   harmony_bench --table [--csv]   for sine inputs at whole lags (48 kHz, key A, Control Start "0",
//                                   Control 0), one per pitch class of the octave above A4, the
//                                   output frequency of every harmony scale in each tracking mode:
//                                   the pitch the map asks for, the pitch the shifter's grain
//                                   geometry can play (Responsive: d = 256 below 1, round(256 r)
//                                   above; m = round(d / r)), and the pitch measured at the
//                                   harmonizer's output, with its error against the played one
//   harmony_bench --sung [--csv]    sung vowels from silence (glottal pulses through three formants,
//                                   as a source-filter model and as a sum of formant-shaped
//                                   harmonics; vibrato of 0.1 semitone, 1.5 s each, every note in a
//                                   fresh host) at 55-220 Hz (A1 to A3) through the DSP host
//                                   as the processor drives it ("Harmonizer", Control Start "0",
//                                   Control 0, Mix 100, Linear), per processing mode and sample type,
//                                   for "Natural Minor +3rd" and "Harm. Minor +3rd" in A and in C:
//                                   the output pitch (median of a YIN tracker from 0.2 s after the
//                                   onset) against the input times the scale's interval, in cents
//   harmony_bench [benchmark flags] the harmonizer per processing mode (float and double, blocks of
//                                   512, a sung note with vibrato) against the Zavoz Odurez
//                                   at the same ratio, with the "realtime" counter (audio seconds
//                                   per CPU second); and updateHarmonyRatio per hop
//
// The custom-scale rows use the custom values of the factory presets "Arabic Scale -3rd" and
// "Flat Pitch".

#include "../tests/dsp/HarmonizerTestUtil.h"
#include "dsp/Harmonizer.h"
#include "plugin/ValueLists.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

template <typename T>
using Harmonizer = Tamso::CHarmonizer<T, 11, 5, 8, 1, 0, 0, 32, 3>;
template <typename T>
using Zavoz = Tamso::CPitchShifter<T, 1, 11, 5, 8, 1, 0, 0, 2, 0, 4, 32, 3>;

constexpr double kRate = 48000.0;
const char* const kPitchNames[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
const char* const kModeNames[3] = {"Linear", "Curve", "Stepped"};
const char* const kProcessModes[3] = {"Responsive", "Stable", "Maximum"};

struct ScaleRow
{
	const char* name;
	double scaleValue; // "Harmony Scale" list index
	int32_t preset;    // factory preset whose custom values are used, or -1
};

const ScaleRow kScales[] = {
	{"Natural Minor -3rd", 0, -1}, {"Harm. Minor -3rd", 1, -1}, {"Melodic Minor -3rd", 2, -1},
	{"Minor Triad -", 3, -1},      {"Rel. Major Triad -", 4, -1}, {"Natural Minor +3rd", 5, -1},
	{"Harm. Minor +3rd", 6, -1},   {"Melodic Minor +3rd", 7, -1}, {"Minor Triad +", 8, -1},
	{"Rel. Major Triad +", 9, -1}, {"Custom: Arabic -3rd", 10, 6}, {"Custom: Flat Pitch", 10, 7},
};

/** Sets direction, scale type and custom shifts as the DSP host does for a scale row. */
template <typename T>
void applyScale (Harmonizer<T>& h, const ScaleRow& s)
{
	const auto v = static_cast<int32_t> (s.scaleValue);
	if (v <= 4)
	{
		h.direction = 1;
		h.scaleType = v;
	}
	else if (v <= 9)
	{
		h.direction = 0;
		h.scaleType = v - 5;
	}
	else
		h.scaleType = Tamso::kScaleCustom;
	if (s.preset >= 0)
	{
		int32_t shifts[12];
		for (int32_t i = 0; i < 12; ++i)
			shifts[i] = Tamso::plainToInt32 (
			                Steinberg::Vst::FactoryPresetTable[s.preset][Steinberg::Vst::kParamCustomTonic + i]) - 12;
		h.setCustomShifts (shifts);
	}
	h.buildScaleMap ();
}

/** A harmonizer as the DSP host leaves it: 48 kHz, the processing mode's bits, key A, no sweep,
    enabled, wet only. */
template <typename T>
void prepare (Harmonizer<T>& h, int32_t processMode, int32_t block)
{
	if (processMode == 1)
		h.flags |= Tamso::kLargeFft;
	else if (processMode == 2)
		h.flags |= Tamso::kLargeFft | Tamso::kHalfHop;
	h.setSampleRate (T (kRate));
	h.keyReference = T (440);
	h.rateOverKey = h.autocorrelationRate / h.keyReference;
	h.sweepRatio = T (1);
	h.setMaxBlockSize (static_cast<uint64_t> (block));
	h.flags |= Tamso::kShifterEnabled;
	h.mixRamp.jumpTo (T (1));
	h.settled = false;
}

/** The input frequency, the measured output frequency and the detected period of one run: a
    sine at a whole lag through the harmonizer for 0.6 s, measured over its last 16384 samples. */
struct Measured
{
	double output;
	int32_t period;
};

Measured measure (const ScaleRow& s, int32_t trackMode, int32_t lag)
{
	Harmonizer<double> h (600, 0.1, 25, 0.5, 1);
	prepare (h, 0, 512);
	applyScale (h, s);
	h.trackMode = trackMode;
	const double f = kRate / lag;
	std::vector<double> x (28672);
	for (size_t i = 0; i < x.size (); ++i)
		x[i] = 0.4 * std::sin (2.0 * M_PI * f * double (i) / kRate);
	for (size_t i = 0; i < x.size (); i += 512)
		h.process (x.data () + i, 512, false);
	const auto peak = HarmonizerTest::strongestIn (x, x.size () - 16384, 16384, 0.0, kRate / 2);
	return {peak.frequency, h.pitchDetector.pitchPeriod};
}

void printTable (bool csv)
{
	// Pitch classes of the octave above A4 at the whole lag nearest to each.
	int32_t lags[12];
	for (int32_t j = 0; j < 12; ++j)
		lags[j] = static_cast<int32_t> (std::lround (kRate / (440.0 * std::exp2 (j / 12.0))));

	if (csv)
		std::printf ("scale,track,pitch,lag,input_hz,detected_lag,asked_hz,played_hz,measured_hz,error_cents\n");
	double worst = 0;
	int32_t wrongPeriods = 0, runs = 0;
	for (const ScaleRow& s : kScales)
	{
		if (!csv)
		{
			std::printf ("\n%s\n  input            ", s.name);
			for (const char* m : kModeNames)
				std::printf ("  %-7s  asked / played / measured", m);
			std::printf ("\n");
		}
		for (int32_t j = 0; j < 12; ++j)
		{
			const int32_t lag = lags[j];
			const double input = kRate / lag;
			if (!csv)
				std::printf ("  %-2s lag %3d %7.2f", kPitchNames[j], lag, input);
			for (int32_t mode = 0; mode < 3; ++mode)
			{
				// The map's ratio at the detected pitch, from the code under test.
				Harmonizer<double> h (600, 0.1, 25, 0.5, 1);
				h.rateOverKey = kRate / 440.0;
				applyScale (h, s);
				h.trackMode = mode;
				h.pitchDetector.pitchPeriod = lag;
				h.updateHarmonyRatio ();
				const double asked = input * h.pitchRatio;
				const double played = input * HarmonizerTest::playedRatio (h.pitchRatio, 0);
				const Measured m = measure (s, mode, lag);
				const double error = HarmonizerTest::cents (m.output / played);
				worst = std::max (worst, std::fabs (error));
				wrongPeriods += m.period != lag;
				++runs;
				if (csv)
					std::printf ("%s,%s,%s,%d,%.4f,%d,%.4f,%.4f,%.4f,%.3f\n", s.name, kModeNames[mode], kPitchNames[j], lag,
					             input, m.period, asked, played, m.output, error);
				else
					std::printf ("  %7.2f / %7.2f / %7.2f%s", asked, played, m.output, m.period != lag ? "*" : " ");
			}
			if (!csv)
				std::printf ("\n");
		}
	}
	if (!csv)
		std::printf ("\n%d runs; largest |measured - played| %.3f cents; %d runs detected another lag (*)\n", runs,
		             worst, wrongPeriods);
}

//----------------------------------------------------------------------------------------------
// Sung notes from silence through the DSP host

const double kSungNotes[] = {55.0, 61.7, 65.4, 73.4, 82.4, 87.3, 98.0, 110.0, 123.5, 131.0, 147.0, 165.0, 196.0, 220.0};
const char* const kSungSignals[2] = {"source", "harmonic"}; // source-filter model, formant-shaped harmonic sum

/** Error in cents of the harmonized output of one sung note against input x 2^(interval / 12),
    with the interval of the scale (list value 5..9) at the note's pitch class in the key (0 = A). */
template <typename T>
double sungNoteError (double f, int32_t signal, int32_t processMode, int32_t scale, int32_t key)
{
	using namespace Steinberg::Vst;
	HarmonizerTest::Host<T> host (-1, 512,
	                              {{kParamProcessMode, double (processMode)},
	                               {kParamHarmonyScale, double (scale)},
	                               {kParamHarmonyKey, double (key)},
	                               {kParamTrackMode, 0},
	                               {kParamControlStart, 26}, // "0"
	                               {kParamControl, 0},
	                               {kParamMix, 100}});
	const size_t silence = static_cast<size_t> (0.1 * kRate);
	const size_t note = static_cast<size_t> (1.5 * kRate);
	std::vector<T> x (silence + note, T (0));
	const std::vector<T> voice = signal == 0 ? HarmonizerTest::sungVowel<T> (f, note)
	                                         : HarmonizerTest::movingVoice<T> (f, 0.1, 5.5, 0.0, note);
	std::copy (voice.begin (), voice.end (), x.begin () + static_cast<std::ptrdiff_t> (silence));
	host.process (x);

	const auto pitchClass = static_cast<int32_t> (((std::lround (12.0 * std::log2 (f / 440.0)) - key) % 12 + 12) % 12);
	const double expected = f * std::exp2 (HarmonizerTest::kScaleShifts[scale][pitchClass] / 12.0);
	const double measured = HarmonizerTest::medianPitch (x, silence + static_cast<size_t> (0.2 * kRate), x.size (),
	                                                     expected / 2.5, expected * 2.5);
	return measured > 0 ? HarmonizerTest::cents (measured / expected) : NAN;
}

void printSungTable (bool csv)
{
	struct Setting
	{
		int32_t scale, key;
		const char* name;
	};
	const Setting settings[] = {{5, 0, "Natural Minor +3rd, key A"},
	                            {5, 3, "Natural Minor +3rd, key C"},
	                            {6, 0, "Harm. Minor +3rd, key A"},
	                            {6, 3, "Harm. Minor +3rd, key C"}};
	if (csv)
		std::printf ("scale,key,signal,mode,type,input_hz,error_cents\n");
	double worst = 0;
	for (const Setting& s : settings)
	{
		if (!csv)
		{
			std::printf ("\n%s: output pitch against the scale's interval (cents)\n  input (Hz)                    ", s.name);
			for (double f : kSungNotes)
				std::printf ("%7.1f", f);
			std::printf ("\n");
		}
		for (int32_t signal = 0; signal < 2; ++signal)
		for (int32_t mode = 0; mode < 3; ++mode)
			for (int32_t type = 0; type < 2; ++type)
			{
				if (!csv)
					std::printf ("  %-9s %-10s %-7s ", kSungSignals[signal], kProcessModes[mode], type == 0 ? "32-bit" : "64-bit");
				for (double f : kSungNotes)
				{
					const double e = type == 0 ? sungNoteError<float> (f, signal, mode, s.scale, s.key)
					                           : sungNoteError<double> (f, signal, mode, s.scale, s.key);
					worst = std::max (worst, std::isfinite (e) ? std::fabs (e) : 1e9);
					if (csv)
						std::printf ("%d,%d,%s,%s,%s,%.1f,%.1f\n", s.scale, s.key, kSungSignals[signal], kProcessModes[mode],
						             type == 0 ? "float" : "double", f, e);
					else
						std::printf ("%+7.0f", e);
				}
				if (!csv)
					std::printf ("\n");
			}
	}
	if (!csv)
		std::printf ("\nlargest |error| %.1f cents\n", worst);
}

//----------------------------------------------------------------------------------------------
// Realtime factor

constexpr int32_t kBlock = 512;

/** One second of a sung G3 with vibrato (1 semitone, 5.5 Hz), processed over and over. */
template <typename T>
const std::vector<T>& sungNote ()
{
	static const std::vector<T> note = HarmonizerTest::movingVoice<T> (196.0, 1.0, 5.5, 0.0, static_cast<size_t> (kRate));
	return note;
}

template <typename Shifter, typename T>
void runBlocks (benchmark::State& state, Shifter& s)
{
	const std::vector<T>& source = sungNote<T> ();
	std::vector<T> block (kBlock);
	size_t at = 0;
	for (auto _ : state)
	{
		std::copy (source.begin () + static_cast<std::ptrdiff_t> (at),
		           source.begin () + static_cast<std::ptrdiff_t> (at + kBlock), block.begin ());
		s.process (block.data (), kBlock, false);
		benchmark::DoNotOptimize (block.data ());
		at = (at + kBlock) % (source.size () - kBlock);
	}
	state.SetLabel (kProcessModes[state.range (0)]);
	state.counters["realtime"] =
	    benchmark::Counter (kBlock / kRate * static_cast<double> (state.iterations ()), benchmark::Counter::kIsRate);
}

/** The harmonizer, "Natural Minor -3rd" in A with Linear tracking. */
template <typename T>
void BM_Harmonizer (benchmark::State& state)
{
	Harmonizer<T> h (600, T (0.1), 25, 0.5, 1);
	prepare (h, static_cast<int32_t> (state.range (0)), kBlock);
	h.trackMode = Tamso::kTrackLinear;
	runBlocks<Harmonizer<T>, T> (state, h);
}

/** Baseline: the Zavoz Odurez at a fixed third below (no detection, no ratio per hop). */
template <typename T>
void BM_ZavozThirdBelow (benchmark::State& state)
{
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	const auto mode = state.range (0);
	if (mode == 1)
		s.flags |= Tamso::kLargeFft;
	else if (mode == 2)
		s.flags |= Tamso::kLargeFft | Tamso::kHalfHop;
	s.pitchRatio = static_cast<T> (std::exp2 (-4.0 / 12.0));
	s.setSampleRate (T (kRate));
	s.setMaxBlockSize (kBlock);
	s.flags |= Tamso::kShifterEnabled;
	s.mixRamp.jumpTo (T (1));
	runBlocks<Zavoz<T>, T> (state, s);
}

BENCHMARK_TEMPLATE (BM_Harmonizer, float)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK_TEMPLATE (BM_ZavozThirdBelow, float)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK_TEMPLATE (BM_Harmonizer, double)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK_TEMPLATE (BM_ZavozThirdBelow, double)->Arg (0)->Arg (1)->Arg (2);

//----------------------------------------------------------------------------------------------
// Ratio update per hop

void BM_UpdateHarmonyRatio (benchmark::State& state)
{
	Harmonizer<double> h (600, 0.1, 25, 0.5, 1);
	h.rateOverKey = kRate / 440.0;
	h.trackMode = static_cast<int32_t> (state.range (0));
	int32_t lag = 16;
	for (auto _ : state)
	{
		h.pitchDetector.pitchPeriod = lag;
		lag = lag < 1023 ? lag + 7 : 16;
		h.updateHarmonyRatio ();
		benchmark::DoNotOptimize (h.pitchRatio);
	}
	state.SetLabel (kModeNames[state.range (0)]);
}
BENCHMARK (BM_UpdateHarmonyRatio)->Arg (0)->Arg (1)->Arg (2);

} // namespace

int main (int argc, char** argv)
{
	bool table = false;
	bool sung = false;
	bool csv = false;
	for (int i = 1; i < argc; ++i)
	{
		if (std::strcmp (argv[i], "--table") == 0)
			table = true;
		else if (std::strcmp (argv[i], "--sung") == 0)
			sung = true;
		else if (std::strcmp (argv[i], "--csv") == 0)
			csv = true;
	}
	if (sung)
	{
		printSungTable (csv);
		return 0;
	}
	if (table)
	{
		printTable (csv);
		return 0;
	}
	benchmark::Initialize (&argc, argv);
	benchmark::RunSpecifiedBenchmarks ();
	benchmark::Shutdown ();
	return 0;
}
