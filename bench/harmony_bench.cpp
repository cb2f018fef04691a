// Harmony map: the output pitch table and the per-hop cost of the ratio update.
//
//   harmony_bench --table      for inputs at whole lags around A4 (48 kHz, key A, no sweep), the
//                              output frequency of every harmony scale in each tracking mode: the
//                              ratio the map asks for, and the pitch the shifter will play once its
//                              grain geometry has rounded the ratio (Responsive: d = 256 below 1,
//                              round(256 r) above; m = round(d / r)). The column the shifter
//                              measures joins these when the harmonizer runs through it.
//   harmony_bench [benchmark flags]   cost of updateHarmonyRatio per hop
//
// The custom-scale rows use the custom values of the factory presets "Arabic Scale -3rd" and
// "Flat Pitch".

#include "dsp/Harmonizer.h"
#include "plugin/ValueLists.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using Harmonizer = Tamso::CHarmonizer<double, 11, 5, 8, 1, 0, 0, 32, 3>;

constexpr double kRate = 48000.0;
const char* const kPitchNames[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
const char* const kModeNames[3] = {"Linear", "Curve", "Stepped"};

/** The pitch ratio the Responsive shifter plays for a requested ratio r (grain d, output m). */
double playedRatio (double r)
{
	const int32_t minGrain = 256;
	int32_t d;
	if (r <= 1.0)
		d = minGrain;
	else if (r >= 8.0)
		d = 2048;
	else
		d = static_cast<int32_t> (std::fma (256.0, r, 0.5));
	const double m = std::round (d / r);
	return d / m;
}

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

void configure (Harmonizer& h, const ScaleRow& s)
{
	const int32_t v = static_cast<int32_t> (s.scaleValue);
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

void printTable ()
{
	Harmonizer h (600, 0.1, 25, 0.5, 1);
	h.keyReference = 440; // key A
	h.rateOverKey = kRate / h.keyReference;
	h.sweepRatio = 1;      // Control Start "0", Control 0

	for (const ScaleRow& s : kScales)
	{
		configure (h, s);
		std::printf ("\n%s\n  input            ", s.name);
		for (const char* m : kModeNames)
			std::printf ("  %-7s asked / played", m);
		std::printf ("\n");
		for (int32_t j = 0; j < 12; ++j)
		{
			// The whole lag nearest to pitch class j of the octave above A4.
			const int32_t lag = static_cast<int32_t> (std::lround (kRate / (440.0 * std::exp2 (j / 12.0))));
			const double input = kRate / lag;
			std::printf ("  %-2s lag %3d %7.2f", kPitchNames[j], lag, input);
			for (int32_t mode = 0; mode < 3; ++mode)
			{
				h.trackMode = mode;
				h.pitchDetector.pitchPeriod = lag;
				h.updateHarmonyRatio ();
				const double asked = input * h.pitchRatio;
				std::printf ("  %7.2f / %7.2f Hz", asked, input * playedRatio (h.pitchRatio));
			}
			std::printf ("\n");
		}
	}
}

void BM_UpdateHarmonyRatio (benchmark::State& state)
{
	Harmonizer h (600, 0.1, 25, 0.5, 1);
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
	for (int i = 1; i < argc; ++i)
		if (std::strcmp (argv[i], "--table") == 0)
		{
			printTable ();
			return 0;
		}
	benchmark::Initialize (&argc, argv);
	benchmark::RunSpecifiedBenchmarks ();
	benchmark::Shutdown ();
	return 0;
}
