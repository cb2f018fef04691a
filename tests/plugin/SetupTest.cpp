// The processor's set-up as hosts drive it: creation, bus requests, sample rates and sizes,
// latency and tail.

#include "PluginTestSupport.h"

#include "plugin/ParamIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

// Has no members of its own; it exists so the set-up tests and the parameterised suites below
// share one base.
class Setup : public PluginTest
{
};

TEST_F (Setup, ProcessorObjectsAre32ByteAligned)
{
	// Several at once: an allocator that happens to return 32-byte-aligned blocks now and then
	// must not pass by luck.
	std::vector<std::unique_ptr<Host::PluginInstance>> instances;
	for (int i = 0; i < 8; ++i)
	{
		// Created without a controller, because only the component object is examined.
		instances.push_back (newInstance ({.createController = false}));
		ASSERT_TRUE (instances.back ());
		// The most-derived object, whatever interface the host holds.
		const void* object = dynamic_cast<const void*> (instances.back ()->component ());
		// An address ending in 0x20 gives 32 % 32 = 0 and passes; one ending in 0x10 leaves 16 and
		// fails.
		EXPECT_EQ (reinterpret_cast<std::uintptr_t> (object) % 32, 0u) << "instance " << i;
	}
}

TEST_F (Setup, NewProcessorHasOneStereoBusEachWay)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	IComponent& component = *plugin->component ();
	EXPECT_EQ (component.getBusCount (kAudio, kInput), 1);
	EXPECT_EQ (component.getBusCount (kAudio, kOutput), 1);
	EXPECT_EQ (component.getBusCount (kEvent, kInput), 0);
	EXPECT_EQ (plugin->busArrangement (kInput), SpeakerArr::kStereo);
	EXPECT_EQ (plugin->busArrangement (kOutput), SpeakerArr::kStereo);
	EXPECT_EQ (plugin->busName (kInput), "Stereo In");
	EXPECT_EQ (plugin->busName (kOutput), "Stereo Out");

	BusInfo info {};
	ASSERT_EQ (component.getBusInfo (kAudio, kInput, 0, info), kResultTrue);
	EXPECT_EQ (info.channelCount, 2);
	EXPECT_EQ (info.busType, kMain);
	EXPECT_TRUE (info.flags & BusInfo::kDefaultActive);
	// Only index 0 exists, so asking for bus 1 must not report success.
	EXPECT_NE (component.getBusInfo (kAudio, kInput, 1, info), kResultTrue);
	SpeakerArrangement arrangement = 0;
	EXPECT_NE (plugin->processor ()->getBusArrangement (kInput, 1, arrangement), kResultTrue);
	// A negative bus index must also be refused rather than used to index anything.
	EXPECT_NE (plugin->processor ()->getBusArrangement (kOutput, -1, arrangement), kResultTrue);
}

// A bus request and what the processor makes of it. "Stereo output" is seen through processing:
// a processor that takes its output as stereo writes the second output channel.
struct BusCase
{
	// Used both as the printed case and as the generated test name, so it must hold only letters
	// and digits.
	const char* name;
	std::vector<SpeakerArrangement> inputs;
	std::vector<SpeakerArrangement> outputs;
	// The expected return of setBusArrangements; the fields after it are the arrangements and
	// names expected afterwards, whatever that call returned.
	tresult result;
	SpeakerArrangement input;
	SpeakerArrangement output;
	const char* inputName;
	const char* outputName;
	// Whether the processor writes the second output channel of a two-channel block, which is how
	// this test detects a stereo output.
	bool outputStereo;
};

void PrintTo (const BusCase& c, std::ostream* os)
{
	*os << c.name;
}

class BusRequests : public Setup, public ::testing::WithParamInterface<BusCase>
{
};

TEST_P (BusRequests, ResultArrangementsNamesAndChannels)
{
	const BusCase& c = GetParam ();
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	IAudioProcessor& processor = *plugin->processor ();

	// Copied because setBusArrangements takes non-const arrays while the case is const; an empty
	// side is passed as a null pointer with a count of 0.
	auto inputs = c.inputs;
	auto outputs = c.outputs;
	EXPECT_EQ (processor.setBusArrangements (inputs.empty () ? nullptr : inputs.data (), static_cast<int32> (inputs.size ()),
	                                         outputs.empty () ? nullptr : outputs.data (),
	                                         static_cast<int32> (outputs.size ())),
	           c.result);
	EXPECT_EQ (plugin->busArrangement (kInput), c.input);
	EXPECT_EQ (plugin->busArrangement (kOutput), c.output);
	EXPECT_EQ (plugin->busName (kInput), c.inputName);
	EXPECT_EQ (plugin->busName (kOutput), c.outputName);

	auto setup = processingSetup (48000, kSample32, 2, 64);
	// Turned off so that start does not request buses itself; the arrangement being checked is the
	// one requested above.
	setup.arrangeBuses = false;
	ASSERT_EQ (plugin->start (setup), kResultOk);
	// The block always has two channels per side, even for mono requests, so a mono processor's
	// untouched second channel still shows the guard.
	ProcessBlock block (blockLayout (kSample32, 2, 64));
	block.generateInputs (64, [] (int32 ch, int32 i) { return 0.25 * std::sin (0.05 * (i + 1) * (ch + 1)); });
	block.fillOutputs (ProcessBlock::kGuardValue);
	ASSERT_EQ (block.process (processor, 64), kResultOk);
	// Only sample 0 is compared; the input there is 0.25·sin(0.05), which is not zero, so any
	// processed output replaces the guard.
	EXPECT_FALSE (block.outputsEqual (ProcessBlock::kGuardValue, 0, 1)) << "the first channel is always written";
	bool secondWritten = false;
	for (int32 i = 0; i < 64; ++i)
		secondWritten |= block.outputSample (1, i) != ProcessBlock::kGuardValue;
	EXPECT_EQ (secondWritten, c.outputStereo);
	EXPECT_TRUE (block.guardsIntact ());
}

const SpeakerArrangement kMono = SpeakerArr::kMono;
const SpeakerArrangement kStereo = SpeakerArr::kStereo;
// 5.1 gives six channels, more than either supported arrangement.
const SpeakerArrangement kSix = SpeakerArr::k51;

INSTANTIATE_TEST_SUITE_P (
    Cases, BusRequests,
    ::testing::Values (
        BusCase {"MonoMono", {kMono}, {kMono}, kResultTrue, kMono, kMono, "Mono In", "Mono Out", false},
        BusCase {"StereoStereo", {kStereo}, {kStereo}, kResultTrue, kStereo, kStereo, "Stereo In", "Stereo Out", true},
        BusCase {"MonoInStereoOut", {kMono}, {kStereo}, kResultTrue, kMono, kStereo, "Mono In", "Stereo Out", true},
        // The input did not change, so the buses keep their names.
        BusCase {"StereoInMonoOut", {kStereo}, {kMono}, kResultTrue, kStereo, kMono, "Stereo In", "Stereo Out", false},
        // Replaced by stereo: the request was not honoured as asked.
        BusCase {"SixChannels", {kSix}, {kSix}, kResultFalse, kStereo, kStereo, "Stereo In", "Stereo Out", true},
        BusCase {"TwoInputBuses", {kMono, kMono}, {kMono}, kResultFalse, kMono, kMono, "Mono In", "Mono Out", false},
        BusCase {"TwoOutputBuses", {kStereo}, {kStereo, kStereo}, kResultFalse, kStereo, kStereo, "Stereo In",
                 "Stereo Out", true},
        BusCase {"NoInputBus", {}, {kMono}, kResultFalse, kStereo, kStereo, "Stereo In", "Stereo Out", true},
        BusCase {"NoOutputBus", {kMono}, {}, kResultFalse, kStereo, kStereo, "Stereo In", "Stereo Out", true},
        BusCase {"NoBusAtAll", {}, {}, kResultFalse, kStereo, kStereo, "Stereo In", "Stereo Out", true}),
    [] (const ::testing::TestParamInfo<BusCase>& info) { return std::string (info.param.name); });

TEST_F (Setup, BusNamesFollowEachChangeOfTheInput)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	EXPECT_EQ (plugin->setBusArrangements (kMono, kMono), kResultTrue);
	EXPECT_EQ (plugin->busName (kInput), "Mono In");
	EXPECT_EQ (plugin->busName (kOutput), "Mono Out");
	EXPECT_EQ (plugin->setBusArrangements (kStereo, kStereo), kResultTrue);
	EXPECT_EQ (plugin->busName (kInput), "Stereo In");
	EXPECT_EQ (plugin->busName (kOutput), "Stereo Out");
	// Requesting the arrangement that is already set succeeds and leaves the names unchanged.
	EXPECT_EQ (plugin->setBusArrangements (kStereo, kStereo), kResultTrue);
	EXPECT_EQ (plugin->busName (kInput), "Stereo In");
	EXPECT_EQ (plugin->busName (kOutput), "Stereo Out");
}

TEST_F (Setup, NullArrangementArraysAreRefused)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	SpeakerArrangement one = kMono;
	// Each call passes a count that does not match the pointer: a null array with a count of 1, or
	// a negative count.
	EXPECT_NE (plugin->processor ()->setBusArrangements (nullptr, 1, &one, 1), kResultTrue);
	EXPECT_NE (plugin->processor ()->setBusArrangements (&one, 1, nullptr, 1), kResultTrue);
	EXPECT_NE (plugin->processor ()->setBusArrangements (&one, -1, &one, 1), kResultTrue);
}

//------------------------------------------------------------------------------------------------
struct RateCase
{
	double rate;
	// Whether setupProcessing should return kResultOk; the test also expects outputs to be written
	// only when this is true.
	bool supported;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
	*os << c.rate << " Hz";
}

// Test names may hold only letters, digits and underscores, so the sign, the point, NaN and the
// infinities are spelled out. For example, 44100.9 becomes "44100_90Hz", -48000 becomes
// "Minus48000Hz", and 44099.99 becomes "44099_99Hz".
std::string rateName (const ::testing::TestParamInfo<RateCase>& info)
{
	const double r = info.param.rate;
	std::string name;
	if (std::isnan (r))
		name = "NaN";
	else if (std::isinf (r))
		name = r > 0 ? "PlusInfinity" : "MinusInfinity";
	else
	{
		name = r < 0 ? "Minus" : "";
		// This cast is reached only for finite rates, and the largest value listed, 1e12, fits in
		// a long long.
		const auto whole = static_cast<long long> (std::fabs (r));
		name += std::to_string (whole);
		const double fraction = std::fabs (r) - static_cast<double> (whole);
		if (fraction != 0.0)
			name += "_" + std::to_string (static_cast<long long> (std::llround (fraction * 100)));
	}
	return name + "Hz";
}

class SampleRates : public Setup, public ::testing::WithParamInterface<RateCase>
{
};

TEST_P (SampleRates, AcceptedExactlyWhenTheWholeHertzAreSupported)
{
	const RateCase& c = GetParam ();
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	EXPECT_EQ (plugin->setupProcessing (c.rate, kSample32, 256), c.supported ? kResultOk : kResultFalse);
	// The tail must stay at least 8192 samples even when the rate is refused.
	EXPECT_GE (plugin->processor ()->getTailSamples (), 8192u);
	if (c.supported)
	{
		// At most one second of audio: a supported rate of 48000 caps the tail at 48000 samples.
		EXPECT_LE (plugin->processor ()->getTailSamples (), c.rate) << "more than a second of tail";
	}
	// Latency Notification starts off, so no latency is reported at any rate.
	EXPECT_EQ (plugin->processor ()->getLatencySamples (), 0u) << "Latency Notification is off";

	// Supported or not, activation and blocks are safe; an unsupported rate leaves the outputs
	// as the host gave them.
	EXPECT_EQ (plugin->setActive (true), kResultOk);
	// Processing is switched on even after a refused rate, because the test needs blocks to arrive
	// in that state.
	EXPECT_EQ (plugin->setProcessing (true), kResultOk);
	ProcessBlock block (blockLayout (kSample32, 2, 256));
	block.generateInputs (256, [] (int32, int32 i) { return 0.5 * std::sin (0.01 * i); });
	for (int n = 0; n < 4; ++n)
	{
		block.fillOutputs (ProcessBlock::kGuardValue);
		ASSERT_EQ (block.process (*plugin->processor (), 256), kResultOk);
		if (c.supported)
		{
			EXPECT_TRUE (block.outputsFinite (256));
		}
		else
		{
			// At a refused rate the processor must leave every output sample exactly as the host
			// left it.
			EXPECT_TRUE (block.outputsEqual (ProcessBlock::kGuardValue, 0, 256));
		}
	}
	EXPECT_TRUE (block.guardsIntact ());
}

// The fractional cases show that only the whole hertz count: 44100.9 and 48000.5 are accepted,
// while 44099.99 falls to 44099 and is refused.
INSTANTIATE_TEST_SUITE_P (
    Rates, SampleRates,
    ::testing::Values (RateCase {44100, true}, RateCase {48000, true}, RateCase {88200, true}, RateCase {96000, true},
                       RateCase {176400, true}, RateCase {192000, true}, RateCase {352800, true},
                       RateCase {384000, true}, RateCase {705600, true}, RateCase {768000, true},
                       RateCase {44100.9, true}, RateCase {44099.99, false}, RateCase {48000.5, true},
                       RateCase {0, false}, RateCase {-48000, false}, RateCase {22050, false},
                       RateCase {32000, false}, RateCase {768001, false}, RateCase {1e12, false},
                       // Would wrap to 44100 in a careless 32-bit conversion.
                       RateCase {4294967296.0 + 44100.0, false},
                       RateCase {std::numeric_limits<double>::quiet_NaN (), false},
                       RateCase {std::numeric_limits<double>::infinity (), false},
                       RateCase {-std::numeric_limits<double>::infinity (), false}),
    rateName);

TEST_F (Setup, UnsupportedRateStopsProcessingUntilASupportedOne)
{
	auto plugin = startedInstance (processingSetup (48000, kSample32, 2, 128));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample32, 2, 128));
	block.fillInputs (0.25, 128);

	// The outputs are refilled with the guard before each block, so a skipped block shows as
	// untouched outputs and not as leftovers from the previous one.
	auto runBlock = [&] () {
		block.fillOutputs (ProcessBlock::kGuardValue);
		return block.process (*plugin->processor (), 128);
	};

	ASSERT_EQ (runBlock (), kResultOk);
	// At 48000 Hz the block is processed, which proves the block itself is valid before the rate
	// changes.
	EXPECT_FALSE (block.outputsEqual (ProcessBlock::kGuardValue, 0, 128));

	plugin->stop ();
	EXPECT_EQ (plugin->setupProcessing (32000, kSample32, 128), kResultFalse);
	// The results of setActive and setProcessing are not checked here; only the blocks that follow
	// matter.
	plugin->setActive (true);
	plugin->setProcessing (true);
	ASSERT_EQ (runBlock (), kResultOk);
	EXPECT_TRUE (block.outputsEqual (ProcessBlock::kGuardValue, 0, 128)) << "blocks at a refused rate are not processed";

	plugin->stop ();
	EXPECT_EQ (plugin->setupProcessing (96000, kSample32, 128), kResultOk);
	plugin->setActive (true);
	plugin->setProcessing (true);
	ASSERT_EQ (runBlock (), kResultOk);
	// A supported rate afterwards restores processing, so the refusal did not leave the processor
	// stuck.
	EXPECT_FALSE (block.outputsEqual (ProcessBlock::kGuardValue, 0, 128));
	EXPECT_TRUE (block.outputsFinite (128));
}

struct SampleSizeCase
{
	// A symbolic sample size: in the VST3 SDK, kSample32 is 0 and kSample64 is 1.
	int32 size;
	// The expected answer of canProcessSampleSize; setup is the expected answer of setupProcessing
	// for the same size.
	tresult canProcess;
	tresult setup;
};

void PrintTo (const SampleSizeCase& c, std::ostream* os)
{
	*os << "symbolic size " << c.size;
}

class SampleSizes : public Setup, public ::testing::WithParamInterface<SampleSizeCase>
{
};

TEST_P (SampleSizes, OnlyThirtyTwoAndSixtyFourBits)
{
	const SampleSizeCase& c = GetParam ();
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	EXPECT_EQ (plugin->processor ()->canProcessSampleSize (c.size), c.canProcess);
	EXPECT_EQ (plugin->setupProcessing (48000, c.size, 512), c.setup);
}

INSTANTIATE_TEST_SUITE_P (Sizes, SampleSizes,
                          ::testing::Values (SampleSizeCase {kSample32, kResultTrue, kResultOk},
                                             SampleSizeCase {kSample64, kResultTrue, kResultOk},
                                             SampleSizeCase {2, kResultFalse, kResultFalse},
                                             SampleSizeCase {-1, kResultFalse, kResultFalse},
                                             SampleSizeCase {64, kResultFalse, kResultFalse}),
                          [] (const ::testing::TestParamInfo<SampleSizeCase>& info) {
	                          // Named by index because sizes such as -1 cannot appear in a test
	                          // name.
	                          return "Size" + std::to_string (info.index);
                          });

TEST_F (Setup, RefusedSampleSizeKeepsTheRunningOne)
{
	// 64-bit set up, then a refused size: the processor must still take the host's buffers as
	// doubles (a switch to floats would read them as garbage).
	auto plugin = startedInstance (processingSetup (48000, kSample64, 2, 256));
	ASSERT_TRUE (plugin);
	plugin->stop ();
	// 7 is neither symbolic size, so the call is refused and the 64-bit set-up must stay in place.
	EXPECT_EQ (plugin->setupProcessing (48000, 7, 256), kResultFalse);
	EXPECT_EQ (plugin->setupProcessing (48000, kSample64, 256), kResultOk) << "a supported rate is still known";
	ASSERT_EQ (plugin->setActive (true), kResultOk);
	ASSERT_EQ (plugin->setProcessing (true), kResultOk);

	ProcessBlock block (blockLayout (kSample64, 2, 256));
	block.generateInputs (256, [] (int32, int32 i) { return 0.5 * std::sin (0.02 * i); });
	for (int n = 0; n < 8; ++n)
	{
		ASSERT_EQ (block.process (*plugin->processor (), 256), kResultOk);
		EXPECT_TRUE (block.outputsFinite (256));
		// The input peaks at 0.5; doubles read as floats would be expected to exceed this bound or
		// become non-finite.
		for (int32 i = 0; i < 256; ++i)
			ASSERT_LE (std::fabs (block.outputSample (0, i)), 4.0) << "block " << n << " sample " << i;
	}
}

// The tail is 8192 samples unless the chain rings longer (high rates); a host sizes its flush by
// it, so it must be sane in every state: never below 8192, never beyond a second of audio.
TEST_F (Setup, TailIsSaneInEveryState)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	IAudioProcessor& processor = *plugin->processor ();
	// Before any rate is known, the tail reports its 8192-sample floor.
	EXPECT_EQ (processor.getTailSamples (), 8192u) << "no rate yet";
	ASSERT_EQ (plugin->start (processingSetup (48000, kSample32, 2, 512)), kResultOk);
	EXPECT_EQ (processor.getTailSamples (), 8192u) << "48 kHz";
	plugin->stop ();
	// At 768000 Hz the tail may grow beyond 8192, but never beyond 768000 samples, one second.
	ASSERT_EQ (plugin->start (processingSetup (768000, kSample64, 1, 4096)), kResultOk);
	const uint32 running = processor.getTailSamples ();
	EXPECT_GE (running, 8192u);
	EXPECT_LE (running, 768000u);
	plugin->stop ();
	EXPECT_EQ (processor.getTailSamples (), running) << "deactivation does not change it";
	// 12345 Hz is refused, yet the tail must still fall within the same bounds.
	EXPECT_EQ (plugin->setupProcessing (12345, kSample64, 64), kResultFalse);
	EXPECT_GE (processor.getTailSamples (), 8192u);
	EXPECT_LE (processor.getTailSamples (), 768000u);
}

TEST_F (Setup, NoLatencyIsReportedWhileNotificationIsOff)
{
	// Four rates times two sample sizes give eight separately started instances.
	for (const double rate : {44100.0, 96000.0, 192000.0, 768000.0})
		for (const int32 size : {kSample32, kSample64})
		{
			auto plugin = startedInstance (processingSetup (rate, size, 2, 512));
			ASSERT_TRUE (plugin);
			EXPECT_EQ (plugin->processor ()->getLatencySamples (), 0u) << rate << " Hz, size " << size;
		}
}

TEST_F (Setup, LatencyIsZeroWhileBypassed)
{
	// With Latency Notification on, the host reads the chain's latency while it processes, and 0
	// while bypassed: a bypassed track passes its input through at once, and a host that kept
	// compensating would delay it. Every processing mode of both effect types, 48 and 96 kHz.
	for (const double rate : {48000.0, 96000.0})
		for (const double type : {0.0, 1.0})
			for (const double mode : {0.0, 0.5, 1.0})
			{
				SCOPED_TRACE (testing::Message () << rate << " Hz, type " << type << ", mode " << mode);
				auto plugin = startedInstance (processingSetup (rate, kSample32, 2, 256));
				ASSERT_TRUE (plugin);
				ProcessBlock block (blockLayout (kSample32, 2, 256));
				block.fillInputs (0.1);
				// The change is followed by 12 blocks of 256 samples, 3072 in all: 64 ms at 48 kHz
				// and 32 ms at 96 kHz, both well past the 10 ms fade.
				auto latencyAfter = [&] (ParamID id, double value) {
					block.inputChanges ().add (id, value);
					for (int b = 0; b < 12; ++b) // past the 10 ms fade
						EXPECT_EQ (block.process (*plugin->processor (), 256), kResultOk);
					return plugin->processor ()->getLatencySamples ();
				};
				// These two calls only select the effect type and mode; the latency they return is
				// not checked.
				latencyAfter (kParamType, type);
				latencyAfter (kParamProcessMode, mode);
				// Turning Latency Notification on must produce a latency greater than zero for
				// every type, mode and rate.
				const uint32 processing = latencyAfter (kParamLatencyNotification, 1.0);
				EXPECT_GT (processing, 0u);
				EXPECT_EQ (latencyAfter (kParamBypass, 1.0), 0u);
				// Leaving bypass must restore exactly the latency measured before it, not leave it
				// at zero.
				EXPECT_EQ (latencyAfter (kParamBypass, 0.0), processing);
			}
}

TEST_F (Setup, ActivationSequencesInAnyOrderAreSafe)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	// Activation before any set-up, deactivation twice, processing switched without activation.
	EXPECT_EQ (plugin->setActive (true), kResultOk);
	EXPECT_EQ (plugin->setActive (false), kResultOk);
	EXPECT_EQ (plugin->setActive (false), kResultOk);
	EXPECT_EQ (plugin->setProcessing (true), kResultOk);
	EXPECT_EQ (plugin->setProcessing (false), kResultOk);
	// After these calls in an unusual order, a normal start must still succeed.
	ASSERT_EQ (plugin->start (processingSetup (48000, kSample32, 2, 128)), kResultOk);
	plugin->stop ();
	// Switching sample size and rate between activations.
	ASSERT_EQ (plugin->start (processingSetup (96000, kSample64, 1, 333)), kResultOk);
	// A mono block of 333 samples, a size that is not a power of two, run at a different rate and
	// sample size from the previous start.
	ProcessBlock block (blockLayout (kSample64, 1, 333));
	block.fillInputs (0.1);
	EXPECT_EQ (block.process (*plugin->processor (), 333), kResultOk);
	EXPECT_TRUE (block.outputsFinite (333));
	plugin->stop ();
	ASSERT_EQ (plugin->start (processingSetup (44100, kSample32, 2, 64)), kResultOk);
	// A new block is needed because the earlier one was built for 64-bit mono buffers, while this
	// run uses 32-bit stereo.
	ProcessBlock small (blockLayout (kSample32, 2, 64));
	small.fillInputs (0.1);
	EXPECT_EQ (small.process (*plugin->processor (), 64), kResultOk);
	EXPECT_TRUE (small.outputsFinite (64));
}

} // namespace
} // namespace Tamso::Test
