// The Zavoz Odurez shifter per processing mode at 48 kHz, blocks of 512, a harmonic tone: the
// "realtime" counter is audio seconds per CPU second.

#include "dsp/PitchShifter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

template <typename T>
using Zavoz = Tamso::CPitchShifter<T, 1, 11, 5, 8, 1, 0, 0, 2, 0, 4, 32, 3>;

constexpr int32_t kBlock = 512;
constexpr double kRate = 48000;

template <typename T>
void BM_Shifter (benchmark::State& state)
{
	const auto mode = static_cast<int32_t> (state.range (0));
	const double semitones = static_cast<double> (state.range (1));
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	if (mode == 1)
		s.flags |= Tamso::kLargeFft;
	else if (mode == 2)
		s.flags |= Tamso::kLargeFft | Tamso::kHalfHop;
	s.pitchRatio = static_cast<T> (std::exp2 (semitones / 12.0));
	s.setSampleRate (static_cast<T> (kRate));
	s.setMaxBlockSize (kBlock);
	s.flags |= Tamso::kShifterEnabled;
	s.mixRamp.jumpTo (1);

	// One second of a harmonic tone with vibrato, processed over and over.
	std::vector<T> source (static_cast<size_t> (kRate));
	double phase = 0;
	for (size_t i = 0; i < source.size (); ++i)
	{
		const double f0 = 220.0 * std::exp2 (0.2 / 12.0 * std::sin (2.0 * M_PI * 5.5 * double (i) / kRate));
		phase += 2.0 * M_PI * f0 / kRate;
		double v = 0;
		for (int h = 1; h <= 8; ++h)
			v += std::sin (h * phase) / h;
		source[i] = static_cast<T> (0.25 * v);
	}
	std::vector<T> block (kBlock);
	size_t at = 0;
	for (auto _ : state)
	{
		std::copy (source.begin () + static_cast<std::ptrdiff_t> (at), source.begin () + static_cast<std::ptrdiff_t> (at + kBlock),
		           block.begin ());
		s.process (block.data (), kBlock, false);
		benchmark::DoNotOptimize (block.data ());
		at = (at + kBlock) % (source.size () - kBlock);
	}
	state.counters["realtime"] =
	    benchmark::Counter (kBlock / kRate * static_cast<double> (state.iterations ()), benchmark::Counter::kIsRate);
}

void modesAndShifts (benchmark::internal::Benchmark* b)
{
	for (int64_t mode : {0, 1, 2})
		for (int64_t semitones : {-12, 0, 7, 12})
			b->Args ({mode, semitones});
	b->ArgNames ({"mode", "semitones"});
}

} // namespace

BENCHMARK_TEMPLATE (BM_Shifter, float)->Apply (modesAndShifts);
BENCHMARK_TEMPLATE (BM_Shifter, double)->Apply (modesAndShifts);

BENCHMARK_MAIN ();
