// Noise gate per mode at 48 kHz, 512-sample blocks, float and double. The input is noise at
// -30 dBFS (seed 1) against the default threshold (-105 dB), at full strength, so every
// follower works and no block is skipped as silent.
// Baselines: a plain gain loop (the least a per-sample gate can cost) and the crossover run on
// scalar lanes (what the four-lane group saves).
// Counters: ns/sample (printed with the library's "s" suffix for inverted rates) and rtf, the
// realtime factor (seconds of audio per second of CPU; printed with "/s").

#include "dsp/NoiseGate.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr int32_t kBlock = 512;

template <typename T>
std::vector<T> noise ()
{
	std::mt19937 rng (1);
	std::uniform_real_distribution<double> dist (-0.0316, 0.0316);
	std::vector<T> x (kBlock);
	for (auto& v : x)
		v = T (dist (rng));
	return x;
}

void setCounters (benchmark::State& state)
{
	const double samples = double (state.iterations ()) * kBlock;
	state.counters["ns/sample"] = benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["rtf"] = benchmark::Counter (samples / kRate, benchmark::Counter::kIsRate);
}

template <typename T, class Lanes = Tamso::VectorLanes<T>>
void BM_Gate (benchmark::State& state)
{
	const int32_t mode = static_cast<int32_t> (state.range (0));
	Tamso::CNoiseGate<T> gate;
	gate.setSampleRate (T (kRate));
	gate.setMode (mode, T (kRate));
	gate.setThreshold (T (-105));
	gate.strength.jumpTo (T (1));
	const std::vector<T> input = noise<T> ();
	std::vector<T> buffer (kBlock);
	for (auto _ : state)
	{
		// The gate works in place: each block starts from the same input.
		std::copy (input.begin (), input.end (), buffer.begin ());
		gate.template process<Lanes> (buffer.data (), kBlock, false);
		benchmark::DoNotOptimize (buffer.data ());
		benchmark::ClobberMemory ();
	}
	setCounters (state);
}

template <typename T>
void BM_GainBaseline (benchmark::State& state)
{
	const std::vector<T> input = noise<T> ();
	std::vector<T> buffer (kBlock);
	T gain = T (0.5);
	benchmark::DoNotOptimize (gain);
	for (auto _ : state)
	{
		std::copy (input.begin (), input.end (), buffer.begin ());
		for (int32_t i = 0; i < kBlock; ++i)
			buffer[size_t (i)] *= gain;
		benchmark::DoNotOptimize (buffer.data ());
		benchmark::ClobberMemory ();
	}
	setCounters (state);
}

} // namespace

BENCHMARK_TEMPLATE (BM_GainBaseline, float);
BENCHMARK_TEMPLATE (BM_GainBaseline, double);
BENCHMARK_TEMPLATE (BM_Gate, float)->ArgName ("mode")->Arg (0)->Arg (1)->Arg (2);
BENCHMARK_TEMPLATE (BM_Gate, double)->ArgName ("mode")->Arg (0)->Arg (1)->Arg (2);
BENCHMARK_TEMPLATE (BM_Gate, float, Tamso::ScalarLanes<float>)->ArgName ("mode")->Arg (2);
BENCHMARK_TEMPLATE (BM_Gate, double, Tamso::ScalarLanes<double>)->ArgName ("mode")->Arg (2);

BENCHMARK_MAIN ();
