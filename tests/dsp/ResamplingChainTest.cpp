// The resampling stages inside the DSP host, driven as the processor drives it.
#include "dsp/DSP.h"
#include "plugin/ParamIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

using namespace Tamso;
using Steinberg::Vst::ParamDefTable;

namespace {

template <typename T>
struct Host
{
	double params[43] = {};
	double gui[7] = {};
	std::unique_ptr<CDSP<T>> dsp;
	int32_t maxBlock;

	Host (int32_t rate, bool minimumPhase, int32_t maxBlockSize) : maxBlock (maxBlockSize)
	{
		for (int32_t id = 0; id < 43; ++id)
			params[id] = ParamDefTable[id].defaultValue;
		for (int32_t id = 43; id < Steinberg::Vst::kNumParams; ++id)
			gui[id - 43] = ParamDefTable[id].defaultValue;
		params[0] = 0.0;
		// The stages alone: no gate, no shifter ahead of them.
		params[Steinberg::Vst::kParamGateType] = 0.0;
		params[Steinberg::Vst::kParamEffectOn] = 0.0;
		gui[Steinberg::Vst::kParamSrcPhase - 43] = minimumPhase ? 0.0 : 1.0;
		dsp = std::make_unique<CDSP<T>> (params, gui, std::vector<double> {});
		for (uint32_t id = 1; id < 50; ++id)
			dsp->setParameter (id);
		dsp->setSampleRate (rate);
		dsp->updateSettings ();
		dsp->reset ();
		dsp->setMaxBlockSize (static_cast<uint64_t> (maxBlockSize));
	}

	// The processor's stage latency (the shifters are off here).
	uint32_t latency () const
	{
		float samples = static_cast<float> (dsp->hostRate) * dsp->latencySeconds;
		if (dsp->settings[kSettingSrcPhase].currentValue != 0.0)
			samples = std::round (samples);
		return samples > 0.0f ? static_cast<uint32_t> (samples) : 0u;
	}

	void process (std::vector<T>& x)
	{
		for (size_t pos = 0; pos < x.size (); pos += static_cast<size_t> (maxBlock))
		{
			const int32_t n = static_cast<int32_t> (std::min<size_t> (static_cast<size_t> (maxBlock), x.size () - pos));
			int32_t silence = 0;
			dsp->processBlock (x.data () + pos, n, &silence);
		}
	}
};

// Amplitude of the hz component of x[from..from+n) (n covering whole periods).
template <typename T>
double toneAmplitude (const std::vector<T>& x, size_t from, size_t n, double hz, double rate)
{
	double c = 0, s = 0;
	for (size_t i = 0; i < n; ++i)
	{
		const double a = 2.0 * M_PI * hz * double (i + from) / rate;
		c += double (x[from + i]) * std::cos (a);
		s += double (x[from + i]) * std::sin (a);
	}
	return 2.0 * std::hypot (c, s) / double (n);
}

const int32_t kHighRates[] = {88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000};

} // namespace

class ResamplingChain : public ::testing::TestWithParam<std::tuple<int32_t, bool>>
{
};

template <typename T>
void checkChain (int32_t rate, bool minimumPhase)
{
	const uint32_t expectedMin[] = {8, 8, 18, 18, 38, 38, 76, 76};
	const uint32_t expectedLin[] = {62, 62, 126, 126, 254, 254, 510, 510};
	const size_t r = static_cast<size_t> (std::find (std::begin (kHighRates), std::end (kHighRates), rate) - std::begin (kHighRates));
	Host<T> host (rate, minimumPhase, 512);
	EXPECT_EQ (host.latency (), minimumPhase ? expectedMin[r] : expectedLin[r]) << rate;
	EXPECT_EQ (host.dsp->internalRate, rate % 44100 == 0 ? 44100 : 48000);

	// A tone well inside the band passes within 0.05 dB.
	for (double hz : {1000.0, 10000.0})
	{
		Host<T> h (rate, minimumPhase, 512);
		const size_t total = static_cast<size_t> (rate / 5); // 200 ms
		std::vector<T> x (total);
		for (size_t i = 0; i < total; ++i)
			x[i] = static_cast<T> (0.5 * std::sin (2.0 * M_PI * hz * double (i) / rate));
		h.process (x);
		const size_t n = static_cast<size_t> (rate / 100); // 10 ms = whole periods of both tones
		const double gainDb = 20.0 * std::log10 (toneAmplitude (x, total - n, n, hz, rate) / 0.5);
		EXPECT_NEAR (gainDb, 0.0, 0.05) << rate << " Hz " << hz;
	}

	// Content above the internal band is removed (input 0 dB, output below -70 dB).
	{
		Host<T> h (rate, minimumPhase, 512);
		const double hz = 0.5 * h.dsp->internalRate * 1.3;
		const size_t total = static_cast<size_t> (rate / 10);
		std::vector<T> x (total);
		for (size_t i = 0; i < total; ++i)
			x[i] = static_cast<T> (std::sin (2.0 * M_PI * hz * double (i) / rate));
		h.process (x);
		double peak = 0;
		for (size_t i = total / 2; i < total; ++i)
			peak = std::max (peak, std::fabs (double (x[i])));
		EXPECT_LT (20.0 * std::log10 (peak), -70.0) << rate << " Hz " << hz;
	}

	// An impulse comes out at the reported latency (linear phase), on and off the grid. The reported
	// latency is that of the two FIR filters; stage C's post filter (a minimum-phase Butterworth at
	// 42336 Hz) delays the peak by a few more samples at the higher rates, so the exact position is
	// checked with the post filter switched off and the shift it adds is bounded separately.
	if (!minimumPhase)
		for (size_t at : {1024u, 1027u})
		{
			for (bool postFilter : {false, true})
			{
				Host<T> h (rate, false, 100);
				if (!postFilter)
					h.dsp->stageC.flags &= ~kStagePostFilter;
				std::vector<T> x (4096, T (0));
				x[at] = T (1);
				h.process (x);
				const size_t peak = static_cast<size_t> (std::max_element (x.begin (), x.end (), [] (T a, T b) { return std::fabs (a) < std::fabs (b); }) - x.begin ());
				const size_t expected = at + h.latency ();
				if (!postFilter)
					EXPECT_EQ (peak, expected) << rate;
				else
				{
					// Group delay of the analog prototype at DC, sqrt 2 / (2 pi fc), in samples.
					const double corner = std::min (42336.0, 0.48 * rate);
					const double delay = std::sqrt (2.0) * rate / (2.0 * M_PI * corner);
					EXPECT_GE (peak, expected) << rate;
					EXPECT_LE (double (peak - expected), std::ceil (delay)) << rate;
					::testing::Test::RecordProperty ("postFilterPeakShift" + std::to_string (rate), static_cast<int> (peak - expected));
				}
			}
		}
}

TEST_P (ResamplingChain, LatencyTonePassbandStopbandAndImpulseDouble) { checkChain<double> (std::get<0> (GetParam ()), std::get<1> (GetParam ())); }
TEST_P (ResamplingChain, LatencyTonePassbandStopbandAndImpulseFloat) { checkChain<float> (std::get<0> (GetParam ()), std::get<1> (GetParam ())); }

INSTANTIATE_TEST_SUITE_P (RatesAndPhases, ResamplingChain, ::testing::Combine (::testing::ValuesIn (kHighRates), ::testing::Bool ()),
                          [] (const auto& info) {
	                          return std::to_string (std::get<0> (info.param)) + (std::get<1> (info.param) ? "Minimum" : "Linear");
                          });

TEST (ResamplingChain, LowRatesHaveNoActiveStageAndNoLatency)
{
	for (int32_t rate : {44100, 48000})
	{
		Host<double> h (rate, false, 256);
		EXPECT_EQ (h.dsp->latencySeconds, 0.0f);
		EXPECT_EQ (h.dsp->internalRate, rate);
		EXPECT_EQ (h.dsp->upsampledRate, rate);
		std::vector<double> x (256);
		for (size_t i = 0; i < x.size (); ++i)
			x[i] = std::sin (0.1 * double (i));
		const auto copy = x;
		h.process (x);
		EXPECT_EQ (x, copy);
	}
}

TEST (ResamplingChain, SrcPhaseChangeReconfiguresWithoutReallocatingAndFlagsTheLatency)
{
	Host<double> h (96000, true, 512);
	EXPECT_EQ (h.latency (), 8u);
	h.dsp->flags &= ~kDspLatencyChanged;
	const void* taps = h.dsp->stageC.filter.taps.data ();
	const void* tail = h.dsp->stageC.filter.tail.data ();
	h.gui[Steinberg::Vst::kParamSrcPhase - 43] = 1.0;
	h.dsp->setParameter (Steinberg::Vst::kParamSrcPhase);
	h.dsp->updateSettings ();
	EXPECT_EQ (h.latency (), 62u);
	EXPECT_TRUE (h.dsp->flags & kDspLatencyChanged);
	EXPECT_EQ (h.dsp->stageC.filter.taps.data (), taps);
	EXPECT_EQ (h.dsp->stageC.filter.tail.data (), tail);
}

TEST (ResamplingChain, ChainSettlesAfterTheTailsAndHook1KeepsItsBookkeeping)
{
	Host<float> h (192000, false, 256);
	std::vector<float> x (256, 0.5f);
	int32_t silence = 0;
	h.dsp->processBlock (x.data (), 256, &silence);
	EXPECT_FALSE (h.dsp->fx.hooks[1].settled);
	EXPECT_FALSE (silence & kChainSettled);
	int32_t blocks = 0;
	silence = kLeftSilent | kRightSilent;
	std::vector<float> z (256, 0.0f);
	h.dsp->processBlock (z.data (), 256, &silence); // hook 1 settles here (tail 0) and clears the bit
	EXPECT_TRUE (h.dsp->fx.hooks[1].settled);
	while (!(silence & kChainSettled) && blocks < 10)
	{
		z.assign (256, 0.0f);
		h.dsp->processBlock (z.data (), 256, &silence);
		++blocks;
	}
	EXPECT_TRUE (silence & kChainSettled);
	EXPECT_LE (blocks, 3);
	for (float v : z)
		EXPECT_EQ (v, 0.0f);
}

namespace {

template <typename T>
std::vector<double> resumeAfterSettling (int32_t rate, bool signalBefore)
{
	double params[43];
	double gui[7];
	for (int32_t id = 0; id < 43; ++id)
		params[id] = ParamDefTable[id].defaultValue;
	for (int32_t id = 43; id < Steinberg::Vst::kNumParams; ++id)
		gui[id - 43] = ParamDefTable[id].defaultValue;
	params[Steinberg::Vst::kParamGateType] = 0.0;
	params[Steinberg::Vst::kParamEffectOn] = 0.0;
	CDSP<T> dsp (params, gui, std::vector<double> {});
	dsp.applyAllParameters ();
	dsp.setSampleRate (rate);
	dsp.updateSettings ();
	dsp.reset ();
	dsp.setMaxBlockSize (64);

	std::vector<double> out;
	std::vector<T> block (64);
	int64_t position = 0;
	auto run = [&] (int32_t n, bool sound, bool keep) {
		for (int32_t i = 0; i < n; ++i)
			block[static_cast<size_t> (i)] =
				sound ? static_cast<T> (0.8 * std::sin (2 * M_PI * 3000.0 * double (position + i) / rate)) : T (0);
		int32_t silence = sound ? 0 : (kLeftSilent | kRightSilent);
		dsp.processBlock (block.data (), n, &silence);
		if (keep)
			out.insert (out.end (), block.begin (), block.begin () + n);
		position += n;
	};
	// Odd block lengths throughout, so that the blocks skipped while settled move the grid.
	for (int32_t k = 0; k < 100; ++k)
		run (37 + (k % 3) * 6, signalBefore, false);
	for (int32_t k = 0; k < 200; ++k)
		run (41 + (k % 5), false, false);
	for (int32_t k = 0; k < 40; ++k)
		run (33 + (k % 4) * 7, true, true);
	return out;
}

} // namespace

TEST (ResamplingChainSettling, NothingOfTheSignalBeforeASettledPauseComesBack)
{
	// After the chain has settled, what went before the pause must not matter.
	for (int32_t rate : {88200, 96000, 192000})
	{
		const auto withFloat = resumeAfterSettling<float> (rate, true);
		const auto cleanFloat = resumeAfterSettling<float> (rate, false);
		const auto withDouble = resumeAfterSettling<double> (rate, true);
		const auto cleanDouble = resumeAfterSettling<double> (rate, false);
		for (size_t i = 0; i < withFloat.size (); ++i)
			ASSERT_NEAR (withFloat[i], cleanFloat[i], 1e-6) << rate << " Hz float, sample " << i;
		for (size_t i = 0; i < withDouble.size (); ++i)
			ASSERT_NEAR (withDouble[i], cleanDouble[i], 1e-12) << rate << " Hz double, sample " << i;
	}
}
