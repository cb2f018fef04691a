// Pitch detection: quality table and per-hop cost.
//
//   pitch_detect_bench --quality [--csv]   detected period against the true one on generated
//                                          sine, sawtooth and voice-like tones across the
//                                          detection range, per processing mode, hop by hop
//                                          through the harmonizer itself (its window, transform,
//                                          power spectrum and peak search feed the detector)
//   ... --quality --no-lock-check          through the harmonizer without the check of the period
//                                          lock on the first full frame after a transient and
//                                          its repeats in Responsive (checkLockOnFullFrame off:
//                                          the lock holds as first set)
//   ... --quality --standalone [--csv]     the same on frames analysed by the test-side stand-in
//                                          for the hop (tests/dsp/PitchFrame.h): the detector
//                                          alone
//   pitch_detect_bench [benchmark flags]   cost of one detectPitch per hop, with its realtime
//                                          factor (hop duration / time per hop)
//
// All at 48 kHz. The harmonizer's output frequencies per scale and tracking mode and its
// realtime factor are in harmony_bench.

#include "../tests/dsp/PitchFrame.h"
#include "dsp/Harmonizer.h"
#include "dsp/PitchDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Tamso::CPitchDetector;
using TamsoTest::FrameAnalyser;

constexpr double kRate = 48000.0;

struct Mode
{
	const char* name;
	int32_t fftSize;     // N at 48 kHz
	int32_t hop;         // samples per hop
	int32_t grainLength; // grain of a ratio <= 1 (the analysis window's fall)
	bool largeFft;
};

const Mode kModes[] = {
	{"Responsive", 2048, 64, 256, false},
	{"Stable", 4096, 128, 512, true},
	{"Maximum", 4096, 64, 256, true},
};

enum Signal
{
	kSine,
	kSawtooth,
	kVoice,
};
const char* const kSignalNames[] = {"sine", "sawtooth", "voice"};

std::vector<double> makeSignal (Signal s, double f, int32_t n)
{
	switch (s)
	{
		case kSine: return TamsoTest::sine (f, kRate, n);
		case kSawtooth: return TamsoTest::sawtooth (f, kRate, n);
		default: return TamsoTest::formantPulses (f, kRate, n);
	}
}

/** Outcome counts of the steady hops of one tone. */
struct Tally
{
	int32_t hops = 0;
	int32_t correct = 0; // within 50 cents of the true pitch
	int32_t octave = 0;  // within 50 cents of the true pitch times 2^k, k != 0
	int32_t other = 0;   // any other non-zero period
	int32_t none = 0;    // no period
	double centsSum = 0; // |error| in cents over the correct hops (integer lags: up to 27 cents at 1 kHz)

	void add (const Tally& t)
	{
		hops += t.hops;
		correct += t.correct;
		octave += t.octave;
		other += t.other;
		none += t.none;
		centsSum += t.centsSum;
	}
};

/** Runs the detector hop by hop over a held tone and classifies every hop after the first
    frame-length of signal. */
template <typename T>
Tally runTone (const Mode& mode, Signal s, double f, int32_t hops)
{
	const int32_t n = mode.fftSize;
	const std::vector<double> x = makeSignal (s, f, n + hops * mode.hop);
	FrameAnalyser analyser (n, mode.grainLength);
	CPitchDetector<T> detector;
	detector.configure (T (kRate), n, mode.largeFft);
	detector.makeBlockBuffers ();
	int32_t flags = 0;
	detector.reset (flags);

	const double truePeriod = double (detector.autocorrelationRate) / f;
	Tally t;
	for (int32_t h = 0; h <= hops; ++h)
	{
		// The first frame after silence is a transient for the shifter.
		if (h == 0)
			flags |= Tamso::kTransientFrame;
		else
			flags &= ~Tamso::kTransientFrame;
		const auto a = analyser.analyse (x.data () + h * mode.hop);
		TamsoTest::detectOnFrame (detector, flags, a);
		if (h < 4)
			continue; // let the lock settle
		++t.hops;
		const int32_t p = detector.pitchPeriod;
		if (p == 0)
		{
			++t.none;
			continue;
		}
		// Within a quarter tone of the true pitch, or of one of its octaves.
		const double octaves = std::log2 (truePeriod / p);
		const double k = std::round (octaves);
		if (std::fabs (octaves - k) >= 50.0 / 1200.0)
			++t.other;
		else if (k != 0)
			++t.octave;
		else
		{
			++t.correct;
			t.centsSum += std::fabs (1200.0 * octaves);
		}
	}
	return t;
}

/** The same tone hop by hop through the harmonizer ("Natural Minor -3rd" in A, so the ratio stays
    below 1 and the analysis window keeps the shortest grain, as in the stand-in): blocks of one
    hop, each completing exactly one; the hops while the first frame fills with the tone are not
    counted. */
template <typename T>
Tally runToneThroughHarmonizer (const Mode& mode, Signal s, double f, int32_t hops, bool lockCheck)
{
	using Harmonizer = Tamso::CHarmonizer<T, 11, 5, 8, 1, 0, 0, 32, 3>;
	Harmonizer h (600, T (0.1), 25, 0.5, 1);
	h.checkLockOnFullFrame = lockCheck;
	if (mode.largeFft)
		h.flags |= Tamso::kLargeFft;
	if (mode.hop * 32 != mode.fftSize)
		h.flags |= Tamso::kHalfHop;
	h.setSampleRate (T (kRate));
	h.rateOverKey = h.autocorrelationRate / h.keyReference;
	h.setMaxBlockSize (static_cast<uint64_t> (mode.hop));
	h.flags |= Tamso::kShifterEnabled;
	h.mixRamp.jumpTo (T (1));
	h.settled = false;

	const int32_t filling = mode.fftSize / mode.hop + 4; // a frame of tone, and the lock settles
	const std::vector<double> source = makeSignal (s, f, (filling + hops) * mode.hop);
	std::vector<T> x (source.begin (), source.end ());
	const double truePeriod = double (h.autocorrelationRate) / f;
	Tally t;
	for (int32_t b = 0; b < filling + hops; ++b)
	{
		h.process (x.data () + b * mode.hop, mode.hop, false);
		if (b < filling)
			continue;
		++t.hops;
		const int32_t p = h.pitchDetector.pitchPeriod;
		if (p == 0)
		{
			++t.none;
			continue;
		}
		const double octaves = std::log2 (truePeriod / p);
		const double k = std::round (octaves);
		if (std::fabs (octaves - k) >= 50.0 / 1200.0)
			++t.other;
		else if (k != 0)
			++t.octave;
		else
		{
			++t.correct;
			t.centsSum += std::fabs (1200.0 * octaves);
		}
	}
	return t;
}

template <typename T>
void qualityTable (bool csv, const char* typeName, bool standalone, bool lockCheck)
{
	// Semitone steps from 50 Hz to 2900 Hz (the lag axis ends at 3000 Hz; Responsive's longest
	// lag is 1023, about 47 Hz).
	std::vector<double> frequencies;
	for (double f = 50.0; f <= 2900.0; f *= std::pow (2.0, 1.0 / 12.0))
		frequencies.push_back (f);
	struct Band
	{
		double lo, hi;
	};
	const Band bands[] = {{45, 70}, {70, 100}, {100, 200}, {200, 400}, {400, 800}, {800, 1600}, {1600, 3000}};

	for (const Mode& mode : kModes)
	{
		const char* analysis = standalone      ? "stand-in frames"
		                       : lockCheck ? "through the harmonizer"
		                                   : "through the harmonizer, lock not checked after the onset";
		if (!csv)
			std::printf ("\n%s, %s (N %d, acN %d, hop %d), %s: %% of steady hops\n", typeName, mode.name, mode.fftSize,
			             mode.largeFft ? 4096 : 2048, mode.hop, analysis);
		for (Signal s : {kSine, kSawtooth, kVoice})
		{
			if (!csv)
				std::printf ("  %-8s  band Hz     correct  octave   other    none   cents\n", kSignalNames[s]);
			Tally total;
			for (const Band& band : bands)
			{
				Tally t;
				for (double f : frequencies)
					if (f >= band.lo && f < band.hi)
						t.add (standalone ? runTone<T> (mode, s, f, 24)
						                  : runToneThroughHarmonizer<T> (mode, s, f, 24, lockCheck));
				total.add (t);
				const double hops = t.hops > 0 ? t.hops : 1;
				const double cents = t.correct > 0 ? t.centsSum / t.correct : 0;
				if (csv)
					std::printf ("%s,%s,%s,%s,%g,%g,%d,%d,%d,%d,%d,%.2f\n",
					             standalone ? "standalone" : lockCheck ? "harmonizer" : "harmonizer-no-lock-check",
					             typeName, mode.name, kSignalNames[s], band.lo, band.hi, t.hops, t.correct, t.octave, t.other,
					             t.none, cents);
				else
					std::printf ("            %4.0f-%-4.0f   %6.1f  %6.1f  %6.1f  %6.1f  %6.2f\n", band.lo, band.hi,
					             100.0 * t.correct / hops, 100.0 * t.octave / hops, 100.0 * t.other / hops,
					             100.0 * t.none / hops, cents);
			}
			if (!csv)
			{
				const double hops = total.hops > 0 ? total.hops : 1;
				std::printf ("            all         %6.1f  %6.1f  %6.1f  %6.1f\n", 100.0 * total.correct / hops,
				             100.0 * total.octave / hops, 100.0 * total.other / hops, 100.0 * total.none / hops);
			}
		}
	}
}

//----------------------------------------------------------------------------------------------
// Cost per hop

template <typename T>
void BM_DetectPitch (benchmark::State& state)
{
	const Mode& mode = kModes[state.range (0)];
	const int32_t n = mode.fftSize;
	const std::vector<double> x = TamsoTest::formantPulses (196.0, kRate, n);
	FrameAnalyser analyser (n, mode.grainLength);
	const auto a = analyser.analyse (x.data ());
	CPitchDetector<T> detector;
	detector.configure (T (kRate), n, mode.largeFft);
	detector.makeBlockBuffers ();
	int32_t flags = 0;
	for (auto _ : state)
	{
		TamsoTest::detectOnFrame (detector, flags, a);
		benchmark::DoNotOptimize (detector.pitchPeriod);
	}
	state.SetLabel (mode.name);
	// Realtime factor of the detector alone: seconds of audio per second of work.
	state.counters["realtime"] =
	    benchmark::Counter (double (mode.hop) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_TEMPLATE (BM_DetectPitch, float)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK_TEMPLATE (BM_DetectPitch, double)->Arg (0)->Arg (1)->Arg (2);

/** Baseline: the scalar local-maximum scan over the searched half of the lag axis. */
template <typename T, bool kVector>
void BM_LagMaxima (benchmark::State& state)
{
	const int32_t half = 1024;
	std::vector<T> r (static_cast<size_t> (half));
	for (int32_t i = 0; i < half; ++i)
		r[static_cast<size_t> (i)] = T (std::cos (2.0 * M_PI * i / 37.3) * std::exp (-i / 900.0));
	std::vector<int32_t> out (static_cast<size_t> (half));
	for (auto _ : state)
	{
		const int32_t c = kVector ? CPitchDetector<T>::findLagMaxima (r.data (), 20, half, out.data ())
		                          : CPitchDetector<T>::findLagMaximaScalar (r.data (), 20, half, out.data ());
		benchmark::DoNotOptimize (c);
	}
}
BENCHMARK_TEMPLATE (BM_LagMaxima, float, false);
BENCHMARK_TEMPLATE (BM_LagMaxima, float, true);
BENCHMARK_TEMPLATE (BM_LagMaxima, double, false);
BENCHMARK_TEMPLATE (BM_LagMaxima, double, true);

} // namespace

int main (int argc, char** argv)
{
	bool quality = false;
	bool csv = false;
	bool standalone = false;
	bool lockCheck = true;
	for (int i = 1; i < argc; ++i)
	{
		if (std::strcmp (argv[i], "--quality") == 0)
			quality = true;
		else if (std::strcmp (argv[i], "--csv") == 0)
			csv = true;
		else if (std::strcmp (argv[i], "--standalone") == 0)
			standalone = true;
		else if (std::strcmp (argv[i], "--no-lock-check") == 0)
			lockCheck = false;
	}
	if (quality)
	{
		if (csv)
			std::printf ("analysis,type,mode,signal,band_lo,band_hi,hops,correct,octave,other,none,mean_cents\n");
		qualityTable<double> (csv, "double", standalone, lockCheck);
		qualityTable<float> (csv, "float", standalone, lockCheck);
		return 0;
	}
	benchmark::Initialize (&argc, argv);
	benchmark::RunSpecifiedBenchmarks ();
	benchmark::Shutdown ();
	return 0;
}
