// The Zavoz Odurez through the DSP host, driven as the processor drives it: parameter arrays,
// rate, settings update, reset, block size, then blocks through the chain and the output fade.

#include "ShifterTestUtil.h"

#include "dsp/DSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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

	/** Control Start "0" (list 26), Control End "+12" (list 38); effectOn false: the chain
	    without the shifter. */
	explicit Host (double control, int32_t block, bool effectOn = true)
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
