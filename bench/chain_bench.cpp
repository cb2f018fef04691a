// Whole-chain cost at 48 kHz for both sample types: input selection, the chain in place, the
// output ramp; block 512, a tone with noise, fixed seed. Reports samples per second, from which
// the realtime factor is samples/s / 48000.

#include "dsp/DSP.h"
#include "plugin/ParamIds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace Vst = Steinberg::Vst;

// Holds the parameter and GUI-setting values beside the CDSP built from them; both arrays are
// filled with defaults before dsp is constructed.
template <typename T>
struct Chain
{
	double paramValues[Vst::kNumPluginParams];
	double guiSettingValues[Vst::kNumGuiSettings];
	std::unique_ptr<Tamso::CDSP<T>> dsp;

	Chain (int32_t rate, int32_t blockSize, double effectType)
	{
		for (int32_t id = 0; id < Vst::kNumPluginParams; ++id)
			paramValues[id] = Vst::ParamDefTable[id].defaultValue;
		// GUI settings follow the plugin parameters in ParamDefTable, so setting i reads entry
		// kNumPluginParams + i.
		for (int32_t i = 0; i < Vst::kNumGuiSettings; ++i)
			guiSettingValues[i] = Vst::ParamDefTable[Vst::kNumPluginParams + i].defaultValue;
		paramValues[Vst::kParamType] = effectType;
		dsp = std::make_unique<Tamso::CDSP<T>> (paramValues, guiSettingValues, std::vector<double> {});
		dsp->applyAllParameters ();
		dsp->setSampleRate (rate);
		dsp->updateSettings ();
		dsp->reset ();
		dsp->setMaxBlockSize (static_cast<uint64_t> (blockSize));
	}
};

template <typename T>
void chainAt (benchmark::State& state, int32_t rate, double effectType)
{
	constexpr int32_t kBlock = 512;
	Chain<T> chain (rate, kBlock, effectType);
	// 64 blocks of input per channel (32768 samples, about 0.68 s at 48 kHz) are cycled through
	// below, while out holds one block.
	std::vector<T> left (kBlock * 64), right (kBlock * 64), out (kBlock);
	std::mt19937 rng (1234);
	std::normal_distribution<double> noise (0.0, 0.01);
	for (size_t i = 0; i < left.size (); ++i)
	{
		// A 0.3 sine at 220 Hz plus Gaussian noise of deviation 0.01, drawn in double from seed
		// 1234, so both sample types see the same values up to rounding; right copies left.
		left[i] = static_cast<T> (0.3 * std::sin (2.0 * M_PI * 220.0 * double (i) / rate) + noise (rng));
		right[i] = left[i];
	}
	size_t position = 0;
	int32_t silence = 0;
	for (auto _ : state)
	{
		const T* in[2] = {left.data () + position, right.data () + position};
		T* outs[1] = {out.data ()};
		// out receives the selected input, is the buffer the chain works on in place, and is the
		// one the ramp finishes.
		chain.dsp->selectInput (out.data (), in, kBlock, true);
		// Zeroed before each call so no block starts from what the previous processBlock left in
		// it.
		silence = 0;
		chain.dsp->processBlock (out.data (), kBlock, &silence);
		chain.dsp->applyOutputRampMono (outs, kBlock);
		benchmark::DoNotOptimize (out.data ());
		// Wraps at left.size () - kBlock = 32256 so a block never reads past the end: 63 blocks
		// start at 0 through 31744, then back to 0.
		position = (position + kBlock) % (left.size () - kBlock);
	}
	state.SetItemsProcessed (state.iterations () * kBlock);
	// Audio seconds per measured second: e.g. 1000 iterations are 512000 samples, 10.67 s of
	// audio.
	state.counters["realtime"] = benchmark::Counter (double (state.iterations ()) * kBlock / rate,
	                                                 benchmark::Counter::kIsRate);
}

void ChainZavozFloat48k (benchmark::State& s) { chainAt<float> (s, 48000, 0.0); }
void ChainZavozDouble48k (benchmark::State& s) { chainAt<double> (s, 48000, 0.0); }
void ChainHarmonizerFloat48k (benchmark::State& s) { chainAt<float> (s, 48000, 1.0); }
void ChainHarmonizerDouble48k (benchmark::State& s) { chainAt<double> (s, 48000, 1.0); }

} // namespace

BENCHMARK (ChainZavozFloat48k);
BENCHMARK (ChainZavozDouble48k);
BENCHMARK (ChainHarmonizerFloat48k);
BENCHMARK (ChainHarmonizerDouble48k);
BENCHMARK_MAIN ();
