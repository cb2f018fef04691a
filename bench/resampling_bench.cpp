// Cost of the high-rate chain (stages B and C around pass-through shifters) per host second, at 96
// and 768 kHz, blocks of 512, against the same chain at 48 kHz where no stage runs. The counter
// "realtime" is host seconds processed per second of processing.
#include "dsp/DSP.h"
#include "plugin/ParamIds.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

template <typename T>
void chainPerHostSecond (benchmark::State& state)
{
	using namespace Tamso;
	using Steinberg::Vst::ParamDefTable;
	const int32_t rate = static_cast<int32_t> (state.range (0));
	const bool linear = state.range (1) != 0;
	constexpr int32_t kBlock = 512;
	double params[43] = {};
	double gui[7] = {};
	for (int32_t id = 0; id < 43; ++id)
		params[id] = ParamDefTable[id].defaultValue;
	for (int32_t id = 43; id < Steinberg::Vst::kNumParams; ++id)
		gui[id - 43] = ParamDefTable[id].defaultValue;
	params[0] = 0;
	gui[Steinberg::Vst::kParamSrcPhase - 43] = linear ? 1.0 : 0.0;
	auto dsp = std::make_unique<CDSP<T>> (params, gui, std::vector<double> {});
	for (uint32_t id = 1; id < 50; ++id)
		dsp->setParameter (id);
	dsp->setSampleRate (rate);
	dsp->updateSettings ();
	dsp->reset ();
	dsp->setMaxBlockSize (kBlock);

	// One host second of noise, processed block by block per iteration.
	std::mt19937 rng (1234);
	std::uniform_real_distribution<double> dist (-0.5, 0.5);
	std::vector<T> source (static_cast<size_t> (rate));
	for (auto& v : source)
		v = static_cast<T> (dist (rng));
	std::vector<T> buffer (kBlock);
	for (auto _ : state)
	{
		for (size_t pos = 0; pos + kBlock <= source.size (); pos += kBlock)
		{
			std::copy (source.begin () + static_cast<std::ptrdiff_t> (pos), source.begin () + static_cast<std::ptrdiff_t> (pos + kBlock), buffer.begin ());
			int32_t silence = 0;
			dsp->processBlock (buffer.data (), kBlock, &silence);
			benchmark::DoNotOptimize (buffer.data ());
		}
	}
	state.counters["realtime"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK_TEMPLATE (chainPerHostSecond, float)->ArgsProduct ({{48000, 96000, 768000}, {0, 1}})->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (chainPerHostSecond, double)->ArgsProduct ({{48000, 96000, 768000}, {0, 1}})->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN ();
