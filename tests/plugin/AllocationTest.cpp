// process never allocates: the allocation counter watches the whole call, plug-in code
// included, over many blocks with parameter changes.

#include "PluginTestSupport.h"

#include "plugin/ParamIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::AllocationCounter;
using Tamso::Host::ProcessBlock;
using Tamso::Host::ScopedAllocationCount;

namespace Tamso::Test {
namespace {

#define SKIP_WITHOUT_ALLOCATION_COUNTER()                                                  \
	if (!AllocationCounter::available ())                                                  \
	GTEST_SKIP () << "the allocation counter is off in this build (AddressSanitizer)"

class AllocationCounting : public PluginTest
{
};

// The counter must see allocations made inside the module, or every zero below proves nothing.
TEST_F (AllocationCounting, SeesAllocationsInsideTheModule)
{
	SKIP_WITHOUT_ALLOCATION_COUNTER ();
	{
		// Through a volatile pointer: the compiler may drop a malloc/free pair it can see whole.
		static void* volatile sink;
		ScopedAllocationCount count;
		sink = std::malloc (24);
		std::free (sink);
		EXPECT_EQ (count.allocations (), 1u);
	}
	{
		ScopedAllocationCount count;
		// The processor is a 32-byte-aligned type: creating it goes through aligned operator new
		// in the module.
		auto plugin = newInstance ({.createController = false});
		count.stop ();
		ASSERT_TRUE (plugin);
		EXPECT_GT (count.allocations (), 0u);
	}
	{
		auto plugin = newInstance ({.createController = false});
		ASSERT_TRUE (plugin);
		ScopedAllocationCount count;
		// Block buffers are made by setActive, inside the module.
		ASSERT_EQ (plugin->start (processingSetup (48000, kSample32, 2, 4096)), kResultOk);
		count.stop ();
		EXPECT_GT (count.allocations (), 0u);
	}
}

struct Load
{
	int32 sampleSize;
	int32 channels;
	bool structuralChanges; // bypass, input source and effect type change too
};

void PrintTo (const Load& l, std::ostream* os)
{
	*os << (l.sampleSize == kSample64 ? "64-bit " : "32-bit ") << (l.channels == 1 ? "mono" : "stereo")
	    << (l.structuralChanges ? " with structural changes" : "");
}

class ProcessAllocations : public AllocationCounting, public ::testing::WithParamInterface<Load>
{
};

TEST_P (ProcessAllocations, NoneOverManyBlocksWithParameterChanges)
{
	SKIP_WITHOUT_ALLOCATION_COUNTER ();
	const Load& load = GetParam ();
	constexpr int32 kMax = 512;
	auto plugin = startedInstance (processingSetup (48000, load.sampleSize, load.channels, kMax));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (load.sampleSize, load.channels, kMax));
	block.setSystemTime (3'600'000'000'000LL);
	IAudioProcessor& processor = *plugin->processor ();

	int64 position = 0;
	auto runBlock = [&] (int b) {
		const int32 n = b % 7 == 0 ? kMax : 64 + (b * 37) % (kMax - 64);
		block.generateInputs (n, [&] (int32 c, int32 i) {
			return 0.3 * std::sin (0.02 * static_cast<double> (position + i) * (1 + c));
		});
		{
			auto& changes = block.inputChanges ();
			changes.add (kParamControl, (b % 100) / 99.0);
			changes.add (kParamMix, 0.5 + 0.5 * std::sin (0.1 * b));
			changes.add (kParamGateThreshold, (b % 10) / 9.0, n / 2);
			changes.add (kParamControlStart, (b % 53) / 52.0);
			changes.add (kParamControlEnd, ((b * 7) % 53) / 52.0);
			changes.add (kParamAttackSens, (b % 5) / 4.0);
			changes.add (kParamHarmonyKey, (b % 12) / 11.0);
			changes.add (kParamHarmonyScale, (b % 11) / 10.0);
			changes.add (kParamTrackMode, (b % 3) / 2.0);
			changes.add (kParamCustomTonic + static_cast<ParamID> (b % 12), (b % 25) / 24.0);
			if (load.structuralChanges && b % 16 == 0)
			{
				changes.add (kParamBypass, (b / 16) % 3 == 2 ? 1.0 : 0.0);
				changes.add (kParamInputSource, ((b / 16) % 4) / 3.0);
				changes.add (kParamType, ((b / 32) % 2) * 1.0);
			}
		}
		if (b % 50 == 0)
			block.setSystemTime (block.context ().systemTime + 1'000'000'000LL); // a pause
		EXPECT_EQ (block.process (processor, n), kResultOk);
		position += n;
	};

	// The first blocks may settle things that the set-up left for them.
	for (int b = 0; b < 32; ++b)
		runBlock (b);

	ScopedAllocationCount count;
	for (int b = 32; b < 400; ++b)
		runBlock (b);
	// Blocks without samples, as hosts send them to flush parameter changes.
	for (int b = 0; b < 16; ++b)
	{
		block.inputChanges ().add (kParamControl, b / 15.0);
		EXPECT_EQ (block.process (processor, 0), kResultOk);
	}
	count.stop ();
	EXPECT_EQ (count.allocations (), 0u) << "first allocation: " << AllocationCounter::firstSize () << " bytes";
	EXPECT_TRUE (block.outputsFinite (64));
}

INSTANTIATE_TEST_SUITE_P (Loads, ProcessAllocations,
                          ::testing::Values (Load {kSample32, 2, false}, Load {kSample64, 2, false},
                                             Load {kSample32, 1, true}, Load {kSample64, 2, true}),
                          [] (const ::testing::TestParamInfo<Load>& info) {
	                          return std::string (info.param.sampleSize == kSample64 ? "Double" : "Float")
	                                 + (info.param.channels == 1 ? "Mono" : "Stereo")
	                                 + (info.param.structuralChanges ? "StructuralChanges" : "");
                          });

// A change of "Process Mode" reconfigures the active shifter at the silent point of the output
// fade, on the audio thread.
TEST_F (AllocationCounting, ProcessModeChangesDoNotAllocateInProcess)
{
	SKIP_WITHOUT_ALLOCATION_COUNTER ();
	for (const int32 size : {kSample32, kSample64})
	{
		SCOPED_TRACE (size == kSample64 ? "64-bit" : "32-bit");
		auto plugin = startedInstance (processingSetup (48000, size, 2, 256));
		ASSERT_TRUE (plugin);
		ProcessBlock block (blockLayout (size, 2, 256));
		block.generateInputs (256, [] (int32, int32 i) { return 0.3 * std::sin (0.05 * i); });
		for (int b = 0; b < 8; ++b)
			block.process (*plugin->processor (), 256);

		ScopedAllocationCount count;
		for (int b = 0; b < 60; ++b)
		{
			if (b % 10 == 0)
				block.inputChanges ().add (kParamProcessMode, ((b / 10) % 3) / 2.0);
			EXPECT_EQ (block.process (*plugin->processor (), 256), kResultOk);
		}
		count.stop ();
		EXPECT_EQ (count.allocations (), 0u) << "first allocation: " << AllocationCounter::firstSize () << " bytes";
	}
}

// Menu settings the controller sends while audio runs ("Setting") are taken at the start of the
// next block, on the audio thread: latency notification and the resampling filters' phase (a
// reconfiguration at the silent point of the fade, at 96 kHz where the stages run).
TEST_F (AllocationCounting, SettingsFromTheControllerDoNotAllocateInProcess)
{
	SKIP_WITHOUT_ALLOCATION_COUNTER ();
	auto plugin = startedInstance (processingSetup (96000, kSample32, 2, 256));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample32, 2, 256));
	block.generateInputs (256, [] (int32, int32 i) { return 0.3 * std::sin (0.05 * i); });
	for (int b = 0; b < 8; ++b)
		block.process (*plugin->processor (), 256);

	auto setting = [&plugin] (ParamID id, double value) {
		void* obj = nullptr;
		alignas (8) TUID iid;
		std::memcpy (iid, IMessage::iid, sizeof (TUID));
		if (plugin->host ().createInstance (iid, iid, &obj) != kResultTrue || !obj)
			return IPtr<IMessage> ();
		IPtr<IMessage> m = owned (static_cast<IMessage*> (obj));
		m->setMessageID ("Setting");
		m->getAttributes ()->setInt ("Id", id);
		m->getAttributes ()->setFloat ("Value", value);
		return m;
	};
	size_t allocations = 0;
	for (int b = 0; b < 120; ++b)
	{
		if (b % 10 == 0)
		{
			IPtr<IMessage> m = (b / 10) % 2 ? setting (kParamSrcPhase, (b / 20) % 2) : setting (kParamLatencyNotification, (b / 20) % 2);
			ASSERT_TRUE (m);
			ASSERT_EQ (plugin->componentConnection ()->notify (m), kResultOk);
		}
		ScopedAllocationCount count;
		EXPECT_EQ (block.process (*plugin->processor (), 256), kResultOk);
		count.stop ();
		allocations += count.allocations ();
	}
	EXPECT_EQ (allocations, 0u);
	EXPECT_EQ (processorValues (*plugin)[kParamSrcPhase], 1.0);
	EXPECT_EQ (processorValues (*plugin)[kParamLatencyNotification], 1.0);
}

} // namespace
} // namespace Tamso::Test
