// Blocks as hosts deliver them: every block size, both sample sizes, mono and stereo, in place,
// and the malformed blocks real hosts send (no samples, no buses, missing channels).

#include "PluginTestSupport.h"

#include "plugin/ParamIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <immintrin.h>

#include <cmath>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

constexpr double kGuard = ProcessBlock::kGuardValue;

struct Format
{
	int32 sampleSize;
	int32 channels;
	bool inPlace;
};

void PrintTo (const Format& f, std::ostream* os)
{
	*os << (f.sampleSize == kSample64 ? "64-bit " : "32-bit ") << (f.channels == 1 ? "mono" : "stereo")
	    << (f.inPlace ? " in place" : "");
}

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
	return std::string (info.param.sampleSize == kSample64 ? "Double" : "Float")
	       + (info.param.channels == 1 ? "Mono" : "Stereo") + (info.param.inPlace ? "InPlace" : "");
}

double testSignal (int32 channel, int64 i)
{
	return 0.4 * std::sin (0.031 * static_cast<double> (i) * (1 + channel)) + 0.05 * std::sin (0.0007 * static_cast<double> (i));
}

class BlockSizes : public PluginTest, public ::testing::WithParamInterface<Format>
{
};

TEST_P (BlockSizes, EverySizeUpToTheMaximumPassesAudio)
{
	const Format& f = GetParam ();
	constexpr int32 kMax = 512;
	auto plugin = startedInstance (processingSetup (48000, f.sampleSize, f.channels, kMax));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (f.sampleSize, f.channels, kMax, f.inPlace));

	int64 position = 0;
	bool heardSomething = false;
	// Sizes 1..max in an order that mixes small and large blocks.
	for (int32 k = 0; k < kMax; ++k)
	{
		const int32 n = (k * 97) % kMax + 1;
		block.fillOutputs (kGuard);
		block.generateInputs (n, [&] (int32 c, int32 i) { return testSignal (c, position + i); });
		ASSERT_EQ (block.process (*plugin->processor (), n), kResultOk) << "block of " << n;
		ASSERT_TRUE (block.outputsFinite (n)) << "block of " << n;
		if (!f.inPlace)
		{
			ASSERT_TRUE (block.outputsEqual (kGuard, n, kMax)) << "wrote beyond a block of " << n;
		}
		for (int32 c = 0; c < f.channels; ++c)
			for (int32 i = 0; i < n; ++i)
				heardSomething |= block.outputSample (c, i) != 0.0;
		position += n;
	}
	EXPECT_TRUE (block.guardsIntact ());
	EXPECT_TRUE (heardSomething) << "about 2.7 s of signal went in, nothing came out";
}

INSTANTIATE_TEST_SUITE_P (Formats, BlockSizes,
                          ::testing::Values (Format {kSample32, 1, false}, Format {kSample32, 2, false},
                                             Format {kSample64, 1, false}, Format {kSample64, 2, false},
                                             Format {kSample32, 2, true}, Format {kSample64, 1, true}),
                          formatName);

//------------------------------------------------------------------------------------------------
// Malformed blocks. Each case damages the prepared process data; none may crash, write outside
// the buffers or produce anything but finite samples where it writes at all.
struct DamageCase
{
	const char* name;
	int32 numSamples;
	void (*damage) (ProcessData& data);
	bool outputsUntouched; // the block must leave every output sample alone
};

void PrintTo (const DamageCase& c, std::ostream* os)
{
	*os << c.name;
}

class MalformedBlocks : public PluginTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P (MalformedBlocks, NeverCrashOrWriteOutOfBounds)
{
	const DamageCase& c = GetParam ();
	for (const int32 size : {kSample32, kSample64})
	{
		SCOPED_TRACE (size == kSample64 ? "64-bit" : "32-bit");
		auto plugin = startedInstance (processingSetup (48000, size, 2, 256));
		ASSERT_TRUE (plugin);
		// Room for a block longer than the maximum.
		ProcessBlock block (blockLayout (size, 2, 1024));
		block.generateInputs (1024, [] (int32 ch, int32 i) { return testSignal (ch, i); });
		for (int round = 0; round < 3; ++round)
		{
			block.fillOutputs (kGuard);
			ProcessData& data = block.prepare (c.numSamples);
			c.damage (data);
			ASSERT_EQ (plugin->processor ()->process (data), kResultOk);
			ASSERT_TRUE (block.guardsIntact ());
			if (c.outputsUntouched)
			{
				EXPECT_TRUE (block.outputsEqual (kGuard, 0, 1024));
			}
			else
			{
				for (int32 ch = 0; ch < 2; ++ch)
					for (int32 i = 0; i < 1024; ++i)
					{
						const double v = block.outputSample (ch, i);
						ASSERT_TRUE (v == kGuard || std::isfinite (v)) << "channel " << ch << " sample " << i;
					}
			}
		}
		// A good block afterwards is processed normally.
		block.fillOutputs (kGuard);
		ASSERT_EQ (block.process (*plugin->processor (), 256), kResultOk);
		EXPECT_TRUE (block.outputsFinite (256));
	}
}

void nothing (ProcessData&) {}

/** Takes channel c of a bus out, whatever the sample size. */
void nullChannel (const ProcessData& d, AudioBusBuffers& bus, int32 c)
{
	if (d.symbolicSampleSize == kSample64)
		bus.channelBuffers64[c] = nullptr;
	else
		bus.channelBuffers32[c] = nullptr;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, MalformedBlocks,
    ::testing::Values (
        DamageCase {"ZeroSamples", 0, nothing, true},
        DamageCase {"NegativeSamples", -5, nothing, true},
        DamageCase {"ZeroSamplesWithoutBuffers", 0,
                    [] (ProcessData& d) {
	                    d.numInputs = d.numOutputs = 0;
	                    d.inputs = d.outputs = nullptr;
                    },
                    true},
        DamageCase {"NoInputBus", 128,
                    [] (ProcessData& d) {
	                    d.numInputs = 0;
	                    d.inputs = nullptr;
                    },
                    true},
        DamageCase {"NoOutputBus", 128,
                    [] (ProcessData& d) {
	                    d.numOutputs = 0;
	                    d.outputs = nullptr;
                    },
                    true},
        DamageCase {"BusCountsWithoutArrays", 128,
                    [] (ProcessData& d) {
	                    d.inputs = nullptr;
	                    d.outputs = nullptr;
                    },
                    true},
        DamageCase {"NoParameterChangesOrContext", 128,
                    [] (ProcessData& d) {
	                    d.inputParameterChanges = nullptr;
	                    d.outputParameterChanges = nullptr;
	                    d.processContext = nullptr;
                    },
                    false},
        DamageCase {"NullInputChannelArray", 128, [] (ProcessData& d) { d.inputs[0].channelBuffers32 = nullptr; }, false},
        DamageCase {"NullOutputChannelArray", 128, [] (ProcessData& d) { d.outputs[0].channelBuffers32 = nullptr; },
                    true},
        DamageCase {"NullFirstInputChannel", 128, [] (ProcessData& d) { nullChannel (d, d.inputs[0], 0); },
                    false},
        DamageCase {"NullSecondInputChannel", 128, [] (ProcessData& d) { nullChannel (d, d.inputs[0], 1); },
                    false},
        DamageCase {"NullFirstOutputChannel", 128, [] (ProcessData& d) { nullChannel (d, d.outputs[0], 0); },
                    false},
        DamageCase {"NullSecondOutputChannel", 128,
                    [] (ProcessData& d) { nullChannel (d, d.outputs[0], 1); }, false},
        DamageCase {"OneInputChannelForStereo", 128, [] (ProcessData& d) { d.inputs[0].numChannels = 1; }, false},
        DamageCase {"OneOutputChannelForStereo", 128, [] (ProcessData& d) { d.outputs[0].numChannels = 1; }, false},
        DamageCase {"NoChannels", 128,
                    [] (ProcessData& d) {
	                    d.inputs[0].numChannels = 0;
	                    d.outputs[0].numChannels = 0;
                    },
                    false},
        DamageCase {"LongerThanTheMaximum", 1000, nothing, false},
        DamageCase {"AllInputsFlaggedSilent", 128, [] (ProcessData& d) { d.inputs[0].silenceFlags = 3; }, false}),
    [] (const ::testing::TestParamInfo<DamageCase>& info) { return std::string (info.param.name); });

class Blocks : public PluginTest
{
};

// A host that ignores the stereo arrangement and hands over one channel per side: there is no
// second channel pointer to read (AddressSanitizer sees it if one is read).
TEST_F (Blocks, OneChannelBuffersUnderAStereoArrangement)
{
	auto plugin = startedInstance (processingSetup (48000, kSample32, 2, 256));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample32, 1, 256));
	block.generateInputs (256, [] (int32 c, int32 i) { return testSignal (c, i); });
	for (int round = 0; round < 4; ++round)
	{
		ASSERT_EQ (block.process (*plugin->processor (), 256), kResultOk);
		EXPECT_TRUE (block.outputsFinite (256));
		EXPECT_TRUE (block.guardsIntact ());
	}
}

TEST_F (Blocks, LongBlockIsProcessedWhole)
{
	auto plugin = startedInstance (processingSetup (48000, kSample64, 2, 100));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample64, 2, 1000));
	block.generateInputs (1000, [] (int32 c, int32 i) { return testSignal (c, i); });
	for (int round = 0; round < 3; ++round)
	{
		block.fillOutputs (kGuard);
		ASSERT_EQ (block.process (*plugin->processor (), 1000), kResultOk);
		EXPECT_TRUE (block.outputsFinite (1000)) << "every sample of the block written, none left at the sentinel";
		EXPECT_TRUE (block.guardsIntact ());
	}
}

TEST_F (Blocks, BlocksBeforeSetUpOrActivationAreHarmless)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample32, 2, 128));
	block.fillInputs (0.5);
	block.fillOutputs (kGuard);
	EXPECT_EQ (block.process (*plugin->processor (), 128), kResultOk);
	EXPECT_TRUE (block.outputsEqual (kGuard, 0, 128)) << "no sample rate yet: the block is not processed";

	// Set up but never activated: no block buffers exist.
	ASSERT_EQ (plugin->setupProcessing (48000, kSample32, 128), kResultOk);
	EXPECT_EQ (block.process (*plugin->processor (), 128), kResultOk);
	EXPECT_TRUE (block.guardsIntact ());
	for (int32 c = 0; c < 2; ++c)
		for (int32 i = 0; i < 128; ++i)
		{
			const double v = block.outputSample (c, i);
			EXPECT_TRUE (v == kGuard || std::isfinite (v));
		}

	// Deactivated again after running.
	ASSERT_EQ (plugin->start (processingSetup (48000, kSample32, 2, 128)), kResultOk);
	EXPECT_EQ (block.process (*plugin->processor (), 128), kResultOk);
	plugin->stop ();
	EXPECT_EQ (block.process (*plugin->processor (), 128), kResultOk);
	EXPECT_TRUE (block.guardsIntact ());
}

//------------------------------------------------------------------------------------------------
// Parameter changes reach the processor at the block that carries them. In bypass the input
// reaches the output unchanged once the 10 ms fade has run; a processed stereo block carries
// the same samples on both output channels. Left and right inputs differ, so the two are told
// apart by the second output channel.
class Bypass : public PluginTest, public ::testing::WithParamInterface<int32>
{
protected:
	static constexpr int32 kBlock = 256;

	void SetUp () override
	{
		PluginTest::SetUp ();
		plugin = startedInstance (processingSetup (48000, GetParam (), 2, kBlock));
		ASSERT_TRUE (plugin);
		block = std::make_unique<ProcessBlock> (blockLayout (GetParam (), 2, kBlock));
	}

	/** Runs blocks (a bypass change with the first) and reports whether the last one passed the
	    input through unchanged. */
	bool runAndCheckBypassed (int blocks)
	{
		for (int b = 0; b < blocks; ++b)
		{
			block->generateInputs (kBlock, [&] (int32 c, int32 i) { return testSignal (c, position + i); });
			EXPECT_EQ (block->process (*plugin->processor (), kBlock), kResultOk);
			position += kBlock;
		}
		bool bypassed = true;
		for (int32 c = 0; c < 2; ++c)
			for (int32 i = 0; i < kBlock; ++i)
				bypassed &= block->outputSample (c, i) == block->inputSample (c, i);
		return bypassed;
	}

	bool secondChannelCopiesFirst ()
	{
		for (int32 i = 0; i < kBlock; ++i)
			if (block->outputSample (1, i) != block->outputSample (0, i))
				return false;
		return true;
	}

	std::unique_ptr<Host::PluginInstance> plugin;
	std::unique_ptr<ProcessBlock> block;
	int64 position = 0;
};

TEST_P (Bypass, PassesTheInputThroughAfterTheFade)
{
	EXPECT_FALSE (runAndCheckBypassed (4));
	EXPECT_TRUE (secondChannelCopiesFirst ());

	ASSERT_TRUE (block->inputChanges ().add (kParamBypass, 1.0));
	EXPECT_TRUE (runAndCheckBypassed (8)) << "about 40 ms after the change";

	ASSERT_TRUE (block->inputChanges ().add (kParamBypass, 0.0));
	EXPECT_FALSE (runAndCheckBypassed (8));
	EXPECT_TRUE (secondChannelCopiesFirst ());
}

TEST_P (Bypass, OnlyTheLastPointOfAQueueCounts)
{
	// On, on, off: stays processed.
	int32 offset = 0;
	for (const double v : {1.0, 1.0, 0.0})
		ASSERT_TRUE (block->inputChanges ().add (kParamBypass, v, offset += 20));
	EXPECT_FALSE (runAndCheckBypassed (8));
	// Off, off, on: bypassed.
	offset = 0;
	for (const double v : {0.0, 0.0, 1.0})
		ASSERT_TRUE (block->inputChanges ().add (kParamBypass, v, offset += 20));
	EXPECT_TRUE (runAndCheckBypassed (8));
}

TEST_P (Bypass, ChangesInBlocksWithoutAudioAreKept)
{
	// Hosts flush parameter changes with blocks of no samples.
	ASSERT_TRUE (block->inputChanges ().add (kParamBypass, 1.0));
	ASSERT_EQ (block->process (*plugin->processor (), 0), kResultOk);
	EXPECT_TRUE (runAndCheckBypassed (1)) << "a flushed change applies without a fade";
}

TEST_P (Bypass, FadesRampBothChannelsAlike)
{
	// The same signal on both inputs: whatever path a block takes (processed and copied, or
	// passed through), both output channels must carry the same samples, also while the 10 ms
	// fades of a bypass switch and of a settings change made during the bypass run; a channel
	// left out of a fade would jump where the other ramps.
	auto same = [] (int32, int64 i) { return 0.25 * std::sin (0.031 * double (i)) + 0.1 * std::sin (0.0071 * double (i)); };
	bool faded = false;
	auto run = [&] (int blocks) {
		for (int b = 0; b < blocks; ++b)
		{
			block->generateInputs (kBlock, [&] (int32 c, int32 i) { return same (c, position + i); });
			ASSERT_EQ (block->process (*plugin->processor (), kBlock), kResultOk);
			position += kBlock;
			for (int32 i = 0; i < kBlock; ++i)
			{
				ASSERT_EQ (block->outputSample (1, i), block->outputSample (0, i)) << "sample " << position - kBlock + i;
				faded |= std::fabs (block->inputSample (0, i)) > 0.05
				         && std::fabs (block->outputSample (0, i)) < 0.5 * std::fabs (block->inputSample (0, i));
			}
		}
	};
	run (4);
	ASSERT_TRUE (block->inputChanges ().add (kParamBypass, 1.0));
	run (8);
	ASSERT_TRUE (faded) << "the switch into bypass faded";
	faded = false;
	ASSERT_TRUE (block->inputChanges ().add (kParamProcessMode, 0.5)); // "Stable", while bypassed
	run (8);
	ASSERT_TRUE (faded) << "the settings change faded the bypassed output";
	ASSERT_TRUE (block->inputChanges ().add (kParamBypass, 0.0));
	run (8);
}

INSTANTIATE_TEST_SUITE_P (SampleSizes, Bypass, ::testing::Values (kSample32, kSample64),
                          [] (const ::testing::TestParamInfo<int32>& info) {
	                          return std::string (info.param == kSample64 ? "Double" : "Float");
                          });

TEST_F (Blocks, UnknownAndOutOfRangeParameterChangesAreHarmless)
{
	auto plugin = startedInstance (processingSetup (48000, kSample32, 2, 128));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample32, 2, 128));
	block.fillInputs (0.25);
	const ParamID ids[] = {kParamFactoryPreset, kPresetParamID, kResetParamID, 50, 1000, 0xFFFFFFFF,
	                       kParamControlStart, kParamMix, kParamLatencyNotification};
	const double values[] = {-1.0, 2.0, 1e300, -0.0, std::nan (""), INFINITY, 0.5};
	for (const double v : values)
	{
		for (const ParamID id : ids)
			ASSERT_TRUE (block.inputChanges ().add (id, v));
		ASSERT_EQ (block.process (*plugin->processor (), 128), kResultOk);
		EXPECT_TRUE (block.outputsFinite (128)) << "value " << v;
		EXPECT_TRUE (block.guardsIntact ());
	}
}

//------------------------------------------------------------------------------------------------
// The floating-point control word is the host's: the processor may switch flush-to-zero on
// around its own work but must hand the modes back as it found them (flush-to-zero,
// denormals-are-zero, rounding, exception masks). The six status flags below them only record
// what arithmetic happened and are not compared.
class ControlWord : public PluginTest, public ::testing::WithParamInterface<unsigned>
{
};

TEST_P (ControlWord, ModesAreTheSameAfterProcess)
{
	constexpr unsigned kModeBits = 0xFFC0u;
	auto plugin = startedInstance (processingSetup (48000, kSample32, 2, 128));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample32, 2, 128));
	block.generateInputs (128, [] (int32 c, int32 i) { return testSignal (c, i); });

	const unsigned saved = _mm_getcsr ();
	const unsigned wanted = (saved & ~0x8040u) | GetParam ();
	_mm_setcsr (wanted);
	unsigned after[3];
	for (unsigned& word : after)
	{
		block.process (*plugin->processor (), 128);
		word = _mm_getcsr ();
	}
	_mm_setcsr (saved);
	for (const unsigned word : after)
		EXPECT_EQ (word & kModeBits, wanted & kModeBits);
}

// Flush-to-zero (0x8000) and denormals-are-zero (0x0040), off and on.
INSTANTIATE_TEST_SUITE_P (Modes, ControlWord, ::testing::Values (0u, 0x8000u, 0x0040u, 0x8040u),
                          [] (const ::testing::TestParamInfo<unsigned>& info) { return "Mode" + std::to_string (info.param); });

} // namespace
} // namespace Tamso::Test
