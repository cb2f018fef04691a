// The signal chain heard through the bundle: silence detection and the silence flags the host
// sees, the all-silent shortcut, cyclic cache clearing on a scripted clock, 32- and 64-bit
// agreement, the Control sweep, the gate, and the resampling stages at the high rates.

#include "PluginTestSupport.h"

#include "plugin/ParamIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <complex>
#include <memory>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

/** The host's normalized value of a plain value, as the controller would send it. */
double normalizedOf (ParamID id, double plain)
{
	const ParamDef& d = ParamDefTable[id];
	if (d.kind == Range)
		return (plain - d.minValue) / d.range;
	if (d.kind == List)
		return d.stepCount > 0 ? plain / d.stepCount : 0.0;
	return plain;
}

/** One started plug-in with a block of its layout: parameters go with the next block. */
class Runner
{
public:
	Runner (PluginTest& test, std::unique_ptr<Host::PluginInstance> instance, int32 sampleSize, int32 channels,
	        int32 blockSize, double rate)
	: plugin (std::move (instance)), rate (rate), blockSize (blockSize), channels (channels)
	{
		Host::BlockLayout layout = blockLayout (sampleSize, channels, blockSize);
		layout.sampleRate = rate;
		block = std::make_unique<ProcessBlock> (layout);
		block->setAutoAdvance (false);
	}

	void set (ParamID id, double plain) { EXPECT_TRUE (block->inputChanges ().add (id, normalizedOf (id, plain))); }

	/** Processes `samples` of f(channel, sample index from the start of the run) in blocks and
	    returns output channel 0. */
	template <typename F>
	std::vector<double> run (int64 samples, F&& f)
	{
		std::vector<double> out;
		out.reserve (static_cast<size_t> (samples));
		for (int64 done = 0; done < samples; done += blockSize)
		{
			const auto n = static_cast<int32> (std::min<int64> (blockSize, samples - done));
			block->generateInputs (n, [&] (int32 c, int32 i) { return f (c, position + i); });
			EXPECT_EQ (block->process (*plugin->processor (), n), kResultOk);
			for (int32 i = 0; i < n; ++i)
				out.push_back (block->outputSample (0, i));
			position += n;
		}
		return out;
	}

	std::unique_ptr<Host::PluginInstance> plugin;
	std::unique_ptr<ProcessBlock> block;
	double rate;
	int32 blockSize;
	int32 channels;
	int64 position = 0;
};

double rms (const std::vector<double>& x, size_t from, size_t to)
{
	double sum = 0;
	for (size_t i = from; i < to; ++i)
		sum += x[i] * x[i];
	return std::sqrt (sum / double (to - from));
}

/** Level in dB of frequency f in x[from, to) (single-bin DFT with a Hann window). */
double levelDb (const std::vector<double>& x, size_t from, size_t to, double f, double rate)
{
	std::complex<double> sum = 0;
	double windowSum = 0;
	const double n = double (to - from);
	for (size_t i = from; i < to; ++i)
	{
		const double k = double (i - from);
		const double w = 0.5 - 0.5 * std::cos (2 * M_PI * k / n);
		sum += w * x[i] * std::polar (1.0, -2 * M_PI * f * k / rate);
		windowSum += w;
	}
	return 20 * std::log10 (2 * std::abs (sum) / windowSum + 1e-300);
}

class Chain : public PluginTest
{
protected:
	std::unique_ptr<Runner> runner (int32 sampleSize = kSample32, int32 channels = 2, int32 blockSize = 480,
	                                double rate = 48000)
	{
		auto instance = startedInstance (processingSetup (rate, sampleSize, channels, blockSize));
		if (!instance)
			return nullptr;
		return std::make_unique<Runner> (*this, std::move (instance), sampleSize, channels, blockSize, rate);
	}
};

auto tone (double frequency, double amplitude, double rate)
{
	return [=] (int32, int64 i) { return amplitude * std::sin (2 * M_PI * frequency * double (i) / rate); };
}

} // namespace

//------------------------------------------------------------------------------------------------
TEST_F (Chain, OutputIsFlaggedSilentOnlyWhenItIs)
{
	auto r = runner ();
	ASSERT_TRUE (r);
	r->run (48000, tone (440, 0.3, 48000));
	// Input falls silent and the host says so: the chain's latency and tail still sound.
	bool sawSoundWithoutFlags = false;
	bool sawSilentWithFlags = false;
	for (int b = 0; b < 200; ++b)
	{
		r->block->setInputSilenceFlags (3);
		auto out = r->run (480, [] (int32, int64) { return 0.0; });
		const bool silent = std::all_of (out.begin (), out.end (), [] (double v) { return v == 0.0; });
		const uint64 flags = r->block->data ().outputs[0].silenceFlags;
		ASSERT_TRUE (silent || flags == 0) << "block " << b << " is flagged silent but sounds";
		sawSoundWithoutFlags |= !silent;
		sawSilentWithFlags |= silent && flags == 3;
	}
	EXPECT_TRUE (sawSoundWithoutFlags) << "the tail after the input stopped";
	EXPECT_TRUE (sawSilentWithFlags) << "the settled chain reports its silence";
}

TEST_F (Chain, SilenceIsJudgedOnTheChannelsTheInputSourceUses)
{
	struct Case
	{
		double source;
		double left, right;
		bool silent;
	};
	const Case cases[] = {
		{0, 0.0, 0.5, true},  // "Left": the right channel does not count
		{1, 0.5, 0.0, true},  // "Right"
		{2, 0.0, 0.5, false}, // "Avg L+R": either channel counts
		{3, 0.5, 0.0, false}, // "Sum L+R"
	};
	for (const Case& c : cases)
	{
		auto r = runner ();
		ASSERT_TRUE (r);
		r->set (kParamInputSource, c.source);
		auto out = r->run (48000 * 2, [&] (int32 ch, int64) { return ch == 0 ? c.left : c.right; });
		const bool silentAtEnd = std::all_of (out.end () - 4800, out.end (), [] (double v) { return v == 0.0; });
		EXPECT_EQ (silentAtEnd, c.silent) << "source " << c.source;
	}
}

TEST_F (Chain, SettingsChangedDuringSilenceNeedNoFade)
{
	auto r = runner ();
	ASSERT_TRUE (r);
	r->run (48000, [] (int32, int64) { return 0.0; }); // the chain settles
	r->set (kParamBypass, 1);
	r->run (480, [] (int32, int64) { return 0.0; });
	// The first block with sound is already bypassed, from its first sample on.
	r->block->generateInputs (480, [] (int32 c, int32 i) { return 0.25 + 0.001 * i + c; });
	ASSERT_EQ (r->block->process (*r->plugin->processor (), 480), kResultOk);
	for (int32 c = 0; c < 2; ++c)
		for (int32 i = 0; i < 480; ++i)
			ASSERT_EQ (r->block->outputSample (c, i), r->block->inputSample (c, i)) << c << " " << i;
}

TEST_F (Chain, CyclicClearingActsOnlyWhenTheGapBetweenBlocksGrows)
{
	// Two identical runs with the host's clock near one hour (one unit = 10 ms = one block); the
	// second has the clearing on. They differ only after a one-second pause.
	std::vector<double> outputs[2];
	for (int withClearing = 0; withClearing < 2; ++withClearing)
	{
		auto r = runner ();
		ASSERT_TRUE (r);
		r->set (kParamControlStart, 26);
		r->set (kParamControlEnd, 38);
		r->set (kParamControl, 100);
		if (withClearing)
			r->set (kParamCyclicClearCaches, 1);
		int64 clock = 3600LL * 1000000000LL;
		auto source = tone (330, 0.3, 48000);
		for (int b = 0; b < 150; ++b)
		{
			clock += (b == 100) ? 1010000000LL : 10000000LL; // a pause before block 100
			r->block->setSystemTime (clock);
			auto out = r->run (480, source);
			outputs[withClearing].insert (outputs[withClearing].end (), out.begin (), out.end ());
		}
	}
	for (size_t i = 0; i < 100 * 480; ++i)
		ASSERT_EQ (outputs[0][i], outputs[1][i]) << "steady blocks never clear (sample " << i << ")";
	bool differs = false;
	for (size_t i = 100 * 480; i < 101 * 480; ++i)
		differs |= outputs[0][i] != outputs[1][i];
	EXPECT_TRUE (differs) << "the block after the pause found the caches cleared";
}

TEST_F (Chain, CyclicClearingStartsAtElevenUnitsOfGrowth)
{
	// One unit = 10 ms = one block near one hour on the host's clock. The gap before block 100
	// grows by 10 units (no clearing: the output is the run's without clearing) or by 11 (the
	// caches are cleared: the block after the gap differs from it).
	auto render = [&] (bool clearing, int64 growth) {
		std::vector<double> out;
		auto r = runner ();
		if (!r)
			return out;
		r->set (kParamControlStart, 26);
		r->set (kParamControlEnd, 38);
		r->set (kParamControl, 100);
		if (clearing)
			r->set (kParamCyclicClearCaches, 1);
		int64 clock = 3600LL * 1000000000LL;
		auto source = tone (330, 0.3, 48000);
		for (int b = 0; b < 102; ++b)
		{
			clock += (b == 100 ? 1 + growth : 1) * 10000000LL;
			r->block->setSystemTime (clock);
			auto block = r->run (480, source);
			out.insert (out.end (), block.begin (), block.end ());
		}
		return out;
	};
	const std::vector<double> plain = render (false, 11);
	ASSERT_EQ (plain.size (), 102u * 480u);
	for (const int64 growth : {10, 11})
	{
		const std::vector<double> out = render (true, growth);
		ASSERT_EQ (out.size (), plain.size ());
		bool differs = false;
		for (size_t i = 100 * 480; i < 101 * 480; ++i)
			differs |= out[i] != plain[i];
		EXPECT_EQ (differs, growth >= 11) << "growth of " << growth << " units";
	}
}

TEST_F (Chain, NonFiniteInputSamplesEnterTheChainAsSilence)
{
	// NaN, infinities and samples beyond 1e18 enter the chain as 0: the output is exactly that of
	// the same input with those samples set to 0 (not merely recovered by the gate), in 32 and
	// 64 bit.
	const double bad[] = {std::numeric_limits<double>::quiet_NaN (), std::numeric_limits<double>::infinity (),
	                      -std::numeric_limits<double>::infinity (), 3e18};
	const int64 at[] = {4801, 4802, 7000, 9599};
	for (const int32 sampleSize : {kSample32, kSample64})
		for (const double value : bad)
		{
			SCOPED_TRACE (testing::Message () << value << (sampleSize == kSample64 ? ", 64-bit" : ", 32-bit"));
			std::vector<double> outputs[2];
			for (int withBad = 0; withBad < 2; ++withBad)
			{
				auto r = runner (sampleSize);
				ASSERT_TRUE (r);
				auto source = tone (440, 0.3, 48000);
				outputs[withBad] = r->run (48000 / 2, [&] (int32 c, int64 i) {
					for (const int64 a : at)
						if (i == a)
							return withBad ? value : 0.0;
					return source (c, i);
				});
			}
			for (size_t i = 0; i < outputs[0].size (); ++i)
				ASSERT_EQ (outputs[1][i], outputs[0][i]) << "sample " << i;
		}
}

TEST_F (Chain, ThirtyTwoAndSixtyFourBitProcessingAgree)
{
	std::vector<double> outputs[2];
	const int32 sizes[2] = {kSample32, kSample64};
	for (int k = 0; k < 2; ++k)
	{
		auto r = runner (sizes[k]);
		ASSERT_TRUE (r);
		r->set (kParamControlStart, 26);
		r->set (kParamControlEnd, 33);
		r->set (kParamControl, 100);
		outputs[k] = r->run (48000, [] (int32, int64 i) {
			return 0.3 * std::sin (2 * M_PI * 220 * i / 48000.0) + 0.1 * std::sin (2 * M_PI * 1330 * i / 48000.0);
		});
	}
	double error = 0, signal = 0;
	for (size_t i = 4800; i < outputs[0].size (); ++i)
	{
		error += (outputs[0][i] - outputs[1][i]) * (outputs[0][i] - outputs[1][i]);
		signal += outputs[1][i] * outputs[1][i];
	}
	ASSERT_GT (signal, 0.0);
	EXPECT_LT (10 * std::log10 (error / signal), -60.0);
}

//------------------------------------------------------------------------------------------------
TEST_F (Chain, PitchFollowsTheControlSweep)
{
	struct Case
	{
		double control;
		double semitones;
	};
	for (int32 sampleSize : {kSample32, kSample64})
		for (Case c : {Case {0, 0}, {25, 3}, {50, 6}, {100, 12}})
		{
			auto r = runner (sampleSize);
			ASSERT_TRUE (r);
			r->set (kParamControlStart, 26); // "0"
			r->set (kParamControlEnd, 38);   // "+12"
			r->set (kParamControl, c.control);
			auto out = r->run (48000, tone (440, 0.3, 48000));
			const double expected = 440 * std::exp2 (c.semitones / 12);
			const double measured = toneFrequency (out, 24000, 48000, 48000);
			EXPECT_NEAR (1200 * std::log2 (measured / expected), 0.0, 5.0) << "Control " << c.control;
		}
}

TEST_F (Chain, GatePassesMaterialAboveItsThresholdAndGatesWhatIsBelow)
{
	struct Case
	{
		double amplitudeDb;
		bool passes;
	};
	for (Case c : {Case {-20, true}, {-40, true}, {-130, false}, {-150, false}})
	{
		auto r = runner ();
		ASSERT_TRUE (r);
		r->set (kParamControlStart, 26); // no shift, so level in equals level out
		const double amplitude = std::pow (10.0, c.amplitudeDb / 20);
		auto out = r->run (48000, tone (1000, amplitude, 48000));
		const double gainDb = 20 * std::log10 (rms (out, 24000, 48000) / (amplitude / std::sqrt (2.0)) + 1e-300);
		if (c.passes)
			EXPECT_NEAR (gainDb, 0.0, 0.3) << c.amplitudeDb << " dBFS";
		else
			EXPECT_LT (gainDb, -40.0) << c.amplitudeDb << " dBFS";
	}
}

//------------------------------------------------------------------------------------------------
struct HighRate
{
	int32 rate;
	uint32 minimumPhase, linearPhase; // the stages' share of the latency
	uint32 shifter;                   // Responsive latency at this rate
};

class HighRates : public Chain, public ::testing::WithParamInterface<HighRate>
{
};

TEST_P (HighRates, LatencyIncludesTheStagesForEitherPhase)
{
	const HighRate& h = GetParam ();
	for (int32 sampleSize : {kSample32, kSample64})
	{
		auto r = runner (sampleSize, 2, 512, h.rate);
		ASSERT_TRUE (r);
		r->set (kParamLatencyNotification, 1);
		r->run (512, [] (int32, int64) { return 0.0; });
		EXPECT_EQ (r->plugin->processor ()->getLatencySamples (), h.minimumPhase + h.shifter);
		r->set (kParamSrcPhase, 1);
		r->run (512 * 40, [] (int32, int64) { return 0.0; });
		EXPECT_EQ (r->plugin->processor ()->getLatencySamples (), h.linearPhase + h.shifter);
	}
}

TEST_P (HighRates, ToneInTheBandPassesAndContentAboveItIsRemoved)
{
	const HighRate& h = GetParam ();
	const double rate = h.rate;
	const double internalNyquist = (h.rate % 44100 == 0 ? 44100.0 : 48000.0) / 2;
	for (double srcPhase : {0.0, 1.0})
	{
		auto r = runner (kSample64, 2, 512, rate);
		ASSERT_TRUE (r);
		r->set (kParamControlStart, 26);
		r->set (kParamSrcPhase, srcPhase);
		const auto n = static_cast<int64> (rate / 4);
		auto inBand = r->run (n, tone (1000, 0.3, rate));
		EXPECT_NEAR (levelDb (inBand, size_t (n / 2), size_t (n), 1000, rate) - 20 * std::log10 (0.3), 0.0, 0.05)
			<< "phase " << srcPhase;

		auto r2 = runner (kSample64, 2, 512, rate);
		ASSERT_TRUE (r2);
		r2->set (kParamControlStart, 26);
		r2->set (kParamSrcPhase, srcPhase);
		const double above = internalNyquist * 1.3;
		auto outOfBand = r2->run (n, tone (above, 0.3, rate));
		EXPECT_LT (20 * std::log10 (rms (outOfBand, size_t (n / 2), size_t (n)) + 1e-300), -70.0)
			<< above << " Hz, phase " << srcPhase;
	}
}

INSTANTIATE_TEST_SUITE_P (Rates, HighRates,
                          ::testing::Values (HighRate {88200, 8, 62, 512}, HighRate {96000, 8, 62, 512},
                                             HighRate {176400, 18, 126, 1024}, HighRate {192000, 18, 126, 1024},
                                             HighRate {352800, 38, 254, 2048}, HighRate {384000, 38, 254, 2048},
                                             HighRate {705600, 76, 510, 4096}, HighRate {768000, 76, 510, 4096}),
                          [] (const ::testing::TestParamInfo<HighRate>& info) {
	                          return std::to_string (info.param.rate);
                          });

} // namespace Tamso::Test

namespace Tamso::Test {

TEST_F (Chain, BypassNeverFlagsACopiedChannelSilent)
{
	// Source "Left" with a silent left and a live right channel: the input counts as silent, yet
	// the bypass copies the right channel out.
	auto r = runner ();
	ASSERT_TRUE (r);
	r->set (kParamInputSource, 0);
	r->set (kParamBypass, 1);
	for (int b = 0; b < 20; ++b)
	{
		r->run (480, [] (int32 c, int64 i) { return c == 0 ? 0.0 : 0.3 * std::sin (0.05 * double (i)); });
		const uint64 flags = r->block->data ().outputs[0].silenceFlags;
		bool rightSounds = false;
		for (int32 i = 0; i < 480; ++i)
			rightSounds |= r->block->outputSample (1, i) != 0.0;
		// From the third block on (the 10 ms fade out of the processed silence, then the bypass
		// fading in) the copied right channel sounds in every block.
		if (b >= 2)
		{
			ASSERT_TRUE (rightSounds) << "block " << b << ": the bypass did not copy the right channel";
		}
		if (rightSounds)
		{
			ASSERT_EQ (flags & 2, 0u) << "block " << b;
		}
	}
}

TEST_F (Chain, SampleSizeRoundTripThroughARefusedRateKeepsEveryValue)
{
	// 64-bit, then 32-bit while Bypass is switched on, then 64-bit at a refused rate, then 64-bit at
	// a good rate: the 64-bit host must have learnt the bypass it missed.
	auto plugin = startedInstance (processingSetup (48000, kSample64, 2, 480));
	ASSERT_TRUE (plugin);
	auto* processor = plugin->processor ();
	plugin->stop ();
	ASSERT_EQ (plugin->setupProcessing (48000, kSample32, 480), kResultOk);
	ASSERT_EQ (plugin->setActive (true), kResultOk);
	ASSERT_EQ (plugin->setProcessing (true), kResultOk);
	ProcessBlock block32 (blockLayout (kSample32, 2, 480));
	ASSERT_TRUE (block32.inputChanges ().add (kParamBypass, 1.0));
	ASSERT_EQ (block32.process (*processor, 480), kResultOk);
	plugin->stop ();
	EXPECT_NE (plugin->setupProcessing (22050, kSample64, 480), kResultOk);
	ASSERT_EQ (plugin->setupProcessing (48000, kSample64, 480), kResultOk);
	ASSERT_EQ (plugin->setActive (true), kResultOk);
	ASSERT_EQ (plugin->setProcessing (true), kResultOk);

	ProcessBlock block64 (blockLayout (kSample64, 2, 480));
	for (int b = 0; b < 4; ++b)
	{
		block64.generateInputs (480, [] (int32 c, int32 i) { return 0.1 * (c + 1) + 0.001 * i; });
		ASSERT_EQ (block64.process (*processor, 480), kResultOk);
	}
	for (int32 c = 0; c < 2; ++c)
		for (int32 i = 0; i < 480; ++i)
			ASSERT_EQ (block64.outputSample (c, i), block64.inputSample (c, i)) << "bypassed: " << c << " " << i;
}

} // namespace Tamso::Test
