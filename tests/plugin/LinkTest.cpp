// Processor and controller as a host joins them: the "Address" and "Clear" messages, forged or
// stray messages, latency reports through the component handler, and either side going away
// while the other lives on.

#include "PluginTestSupport.h"

#include "plugin/ParamIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::HandlerCall;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

class Link : public PluginTest
{
protected:
	/** A message made by the host context, as a plug-in would allocate it. */
	static IPtr<IMessage> message (Host::PluginInstance& plugin, const char* id)
	{
		void* obj = nullptr;
		alignas (8) TUID cid;
		alignas (8) TUID iid;
		std::memcpy (cid, IMessage::iid, sizeof (TUID));
		std::memcpy (iid, IMessage::iid, sizeof (TUID));
		if (plugin.host ().createInstance (cid, iid, &obj) != kResultTrue || !obj)
			return nullptr;
		IPtr<IMessage> m = owned (static_cast<IMessage*> (obj));
		if (id)
			m->setMessageID (id);
		return m;
	}

	/** A few blocks that exercise the paths which reach the controller. */
	static void exercise (Host::PluginInstance& plugin)
	{
		ASSERT_EQ (plugin.start (processingSetup (96000, kSample32, 2, 128)), kResultOk);
		EXPECT_EQ (plugin.setBusArrangements (SpeakerArr::kMono, SpeakerArr::kStereo), kResultTrue);
		ProcessBlock block (blockLayout (kSample32, 2, 128));
		block.fillInputs (0.25);
		for (int b = 0; b < 40; ++b)
		{
			if (b % 8 == 0)
			{
				block.inputChanges ().add (kParamLatencyNotification, (b / 8) % 2 ? 0.0 : 1.0);
				block.inputChanges ().add (kParamSrcPhase, (b / 16) % 2 ? 0.0 : 1.0);
			}
			ASSERT_EQ (block.process (*plugin.processor (), b % 5 == 4 ? 0 : 128), kResultOk);
		}
		plugin.stop ();
		EXPECT_EQ (plugin.setupProcessing (12345, kSample32, 128), kResultFalse);
		EXPECT_EQ (plugin.setupProcessing (48000, kSample64, 128), kResultOk);
	}
};

TEST_F (Link, ControllerAnnouncesItselfUntilTheProcessorAnswers)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	ASSERT_NE (plugin->toProcessor (), nullptr);
	EXPECT_EQ (plugin->creationSetComponentStateResult (), kResultOk);
	ASSERT_EQ (plugin->toProcessor ()->count ("Address"), 1u) << "setComponentState at creation announces the controller";
	const auto sent = plugin->toProcessor ()->messages ();
	int64 address = 0;
	ASSERT_NE (sent.front ()->getAttributes (), nullptr);
	EXPECT_EQ (sent.front ()->getAttributes ()->getInt ("Controller", address), kResultTrue);
	EXPECT_NE (address, 0);

	EXPECT_EQ (plugin->transferState (), kResultOk);
	EXPECT_EQ (plugin->toProcessor ()->count ("Address"), 2u) << "still unanswered";

	// The processor answers by its first bus request or processing start.
	EXPECT_EQ (plugin->setBusArrangements (SpeakerArr::kStereo, SpeakerArr::kStereo), kResultTrue);
	EXPECT_EQ (plugin->transferState (), kResultOk);
	EXPECT_EQ (plugin->toProcessor ()->count ("Address"), 2u);
	EXPECT_EQ (plugin->toController ()->messageIds ().size (), 0u) << "the processor sends nothing";
}

TEST_F (Link, ProcessingStartCompletesTheLinkToo)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	auto setup = processingSetup (48000, kSample32, 2, 64);
	setup.arrangeBuses = false;
	ASSERT_EQ (plugin->start (setup), kResultOk);
	EXPECT_EQ (plugin->transferState (), kResultOk);
	EXPECT_EQ (plugin->toProcessor ()->count ("Address"), 1u);
}

TEST_F (Link, UnconnectedPartsWorkAlone)
{
	auto plugin = newInstance ({.connect = false});
	ASSERT_TRUE (plugin);
	EXPECT_EQ (plugin->creationSetComponentStateResult (), kResultOk);
	EXPECT_EQ (plugin->controller ()->setParamNormalized (kResetParamID, 1.0), kResultOk);
	exercise (*plugin);
}

TEST_F (Link, HostWithoutMessagesIsServedAnyway)
{
	auto plugin = newInstance ({.transferState = false});
	ASSERT_TRUE (plugin);
	plugin->host ().setCanCreateObjects (false);
	EXPECT_EQ (plugin->transferState (), kResultOk);
	EXPECT_EQ (plugin->controller ()->setParamNormalized (kResetParamID, 1.0), kResultOk);
	exercise (*plugin);
}

// Any peer may send anything: a forged address must never be taken for a controller (the
// processor would write into it at the next bus request).
struct StrayMessage
{
	const char* name;
	const char* id;
	enum
	{
		None,
		Int,
		Float,
		String,
	} attribute;
	int64 value;
};

void PrintTo (const StrayMessage& c, std::ostream* os)
{
	*os << c.name;
}

class StrayMessages : public Link, public ::testing::WithParamInterface<StrayMessage>
{
};

TEST_P (StrayMessages, AreHarmless)
{
	const StrayMessage& c = GetParam ();
	auto plugin = newInstance ({.transferState = false});
	ASSERT_TRUE (plugin);
	IPtr<IMessage> m = message (*plugin, c.id);
	ASSERT_TRUE (m);
	IAttributeList* attributes = m->getAttributes ();
	ASSERT_NE (attributes, nullptr);
	int64 value = c.value;
	if (value == -1) // the processor's own address: a live object, but no controller
		value = static_cast<int64> (reinterpret_cast<intptr_t> (dynamic_cast<void*> (plugin->component ())));
	switch (c.attribute)
	{
		case StrayMessage::Int: attributes->setInt ("Controller", value); break;
		case StrayMessage::Float: attributes->setFloat ("Controller", static_cast<double> (value)); break;
		case StrayMessage::String: attributes->setString ("Controller", u"12345"); break;
		default: break;
	}
	plugin->componentConnection ()->notify (m);
	exercise (*plugin);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, StrayMessages,
    ::testing::Values (StrayMessage {"AddressOfNothing", "Address", StrayMessage::Int, 0x12345678},
                       StrayMessage {"AddressZero", "Address", StrayMessage::Int, 0},
                       StrayMessage {"AddressOfTheProcessor", "Address", StrayMessage::Int, -1},
                       StrayMessage {"AddressWithoutAttribute", "Address", StrayMessage::None, 0},
                       StrayMessage {"AddressAsFloat", "Address", StrayMessage::Float, 0x12345678},
                       StrayMessage {"AddressAsString", "Address", StrayMessage::String, 0},
                       StrayMessage {"AddressWithSuffix", "Addresses", StrayMessage::Int, 0x12345678},
                       StrayMessage {"ClearWithSuffix", "Clear!", StrayMessage::None, 0},
                       StrayMessage {"Clear", "Clear", StrayMessage::None, 0},
                       StrayMessage {"EmptyId", "", StrayMessage::None, 0},
                       StrayMessage {"NoId", nullptr, StrayMessage::None, 0}),
    [] (const ::testing::TestParamInfo<StrayMessage>& info) { return std::string (info.param.name); });

TEST_F (Link, NullMessageIsAnInvalidArgument)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	EXPECT_EQ (plugin->componentConnection ()->notify (nullptr), kInvalidArgument);
}

// A controller learnt from one instance must not be taken over by the processor of another.
TEST_F (Link, AddressOfAnotherInstancesControllerStaysWithIt)
{
	auto first = newInstance ();
	auto second = newInstance ({.transferState = false});
	ASSERT_TRUE (first && second);
	const auto sent = first->toProcessor ()->messages ();
	ASSERT_FALSE (sent.empty ());
	// Replayed to the second processor: a live controller of this module, so it may be taken, but
	// both instances must go on working, and closing the first must not leave the second dangling.
	second->componentConnection ()->notify (sent.front ());
	exercise (*second);
	first.reset ();
	exercise (*second);
}

//------------------------------------------------------------------------------------------------
// "Setting": a menu setting the user chose in the editor, sent by the controller so that hosts
// which drop the edit do not lose it. It names one of the seven settings and its normalized
// value; anything else is refused and changes nothing.

/** A "Setting" message for id with value (attributes left out where asked). */
IPtr<IMessage> settingMessage (Host::PluginInstance& plugin, const char* messageId, int64 id, double value,
                               bool withId = true, bool withValue = true)
{
	void* obj = nullptr;
	alignas (8) TUID cid;
	std::memcpy (cid, IMessage::iid, sizeof (TUID));
	if (plugin.host ().createInstance (cid, cid, &obj) != kResultTrue || !obj)
		return nullptr;
	IPtr<IMessage> m = owned (static_cast<IMessage*> (obj));
	m->setMessageID (messageId);
	if (withId)
		m->getAttributes ()->setInt ("Id", id);
	if (withValue)
		m->getAttributes ()->setFloat ("Value", value);
	return m;
}

TEST_F (Link, SettingMessagesNameOnlyTheMenuSettings)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	const std::vector<double> before = processorValues (*plugin);
	ASSERT_FALSE (before.empty ());
	const double nan = std::nan ("");
	const struct
	{
		const char* name;
		const char* messageId;
		int64 id;
		double value;
		bool withId, withValue;
	} refused[] = {
		{"an effect parameter", "Setting", kParamMix, 1.0, true, true},
		{"Bypass", "Setting", kParamBypass, 1.0, true, true},
		{"below the settings", "Setting", kParamLanguage - 1, 1.0, true, true},
		{"above the settings", "Setting", kParamCyclicClearCaches + 1, 1.0, true, true},
		{"the preset", "Setting", kPresetParamID, 1.0, true, true},
		{"the reset", "Setting", kResetParamID, 1.0, true, true},
		{"a negative id", "Setting", -1, 1.0, true, true},
		{"a huge id", "Setting", int64 (1) << 40 | kParamZoom, 1.0, true, true},
		{"not a number", "Setting", kParamZoom, nan, true, true},
		{"no id", "Setting", kParamZoom, 1.0, false, true},
		{"no value", "Setting", kParamZoom, 1.0, true, false},
		{"a longer message id", "Settings", kParamZoom, 1.0, true, true},
	};
	for (const auto& c : refused)
	{
		SCOPED_TRACE (c.name);
		IPtr<IMessage> m = settingMessage (*plugin, c.messageId, c.id, c.value, c.withId, c.withValue);
		ASSERT_TRUE (m);
		EXPECT_NE (plugin->componentConnection ()->notify (m), kResultOk);
		EXPECT_EQ (processorValues (*plugin), before);
	}

	// Values outside 0..1 are taken as the nearest end, as a host's are.
	const struct
	{
		ParamID id;
		double value, plain;
	} accepted[] = {{kParamZoom, 0.5, 2.0},  {kParamZoom, 7.0, 4.0},         {kParamZoom, -1.0, 0.0},
	                {kParamLanguage, 1e300, 1.0}, {kParamShowsTooltips, -0.5, 0.0}, {kParamLatencyNotification, 0.6, 1.0}};
	for (const auto& c : accepted)
	{
		SCOPED_TRACE (std::to_string (c.id) + " = " + std::to_string (c.value));
		IPtr<IMessage> m = settingMessage (*plugin, "Setting", c.id, c.value);
		ASSERT_TRUE (m);
		EXPECT_EQ (plugin->componentConnection ()->notify (m), kResultOk);
		EXPECT_EQ (processorValues (*plugin)[c.id], c.plain);
	}
	exercise (*plugin);
}

// While audio runs, a setting and a state are taken at the next block, in the order they came:
// what the host saves in between is the newer of the two.
TEST_F (Link, SettingAndStateWhileProcessingApplyInTheirOrder)
{
	auto plugin = startedInstance (processingSetup (48000, kSample32, 2, 256));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample32, 2, 256));
	block.fillInputs (0.1);
	ASSERT_EQ (block.process (*plugin->processor (), 256), kResultOk);
	std::vector<double> values = processorValues (*plugin);
	ASSERT_FALSE (values.empty ());
	values[kParamZoom] = 3.0;
	values[kParamSrcPhase] = 1.0;
	const std::vector<char> state = makeState (values);
	auto send = [&] (ParamID id, double normalized) {
		IPtr<IMessage> m = settingMessage (*plugin, "Setting", id, normalized);
		ASSERT_TRUE (m);
		ASSERT_EQ (plugin->componentConnection ()->notify (m), kResultOk);
	};

	// Setting, then state: the state wins.
	send (kParamZoom, 0.25);
	EXPECT_EQ (processorValues (*plugin)[kParamZoom], 1.0) << "saved before the block";
	ASSERT_EQ (plugin->setState (state), kResultOk);
	EXPECT_EQ (processorValues (*plugin)[kParamZoom], 3.0);
	ASSERT_EQ (block.process (*plugin->processor (), 256), kResultOk);
	EXPECT_EQ (processorValues (*plugin)[kParamZoom], 3.0);
	EXPECT_EQ (processorValues (*plugin)[kParamSrcPhase], 1.0);

	// State, then setting: the setting wins.
	values[kParamZoom] = 2.0;
	ASSERT_EQ (plugin->setState (makeState (values)), kResultOk);
	send (kParamZoom, 1.0);
	send (kParamSrcPhase, 0.0);
	EXPECT_EQ (processorValues (*plugin)[kParamZoom], 4.0);
	EXPECT_EQ (processorValues (*plugin)[kParamSrcPhase], 0.0);
	ASSERT_EQ (block.process (*plugin->processor (), 256), kResultOk);
	EXPECT_EQ (processorValues (*plugin)[kParamZoom], 4.0);
	EXPECT_EQ (processorValues (*plugin)[kParamSrcPhase], 0.0);
}

// Once a block has taken a setting, nothing of it is left to hand over: a later change of that
// setting while processing is stopped is what the host saves and the processor plays, also when
// processing resumes and after a reset, whichever way the change comes. "Latency Notification"
// shows what is played in the latency the host reads.
TEST_F (Link, ASettingTakenByABlockGivesWayToLaterChangesWhileStopped)
{
	const struct
	{
		const char* name;
		void (*change) (Host::PluginInstance& plugin, ProcessBlock& block);
	} laterChanges[] = {
		{"chosen again",
		 [] (Host::PluginInstance& plugin, ProcessBlock&) {
			 IPtr<IMessage> m = settingMessage (plugin, "Setting", kParamLatencyNotification, 0.0);
			 ASSERT_TRUE (m);
			 ASSERT_EQ (plugin.componentConnection ()->notify (m), kResultOk);
		 }},
		{"the host's edit in a block of no samples",
		 [] (Host::PluginInstance& plugin, ProcessBlock& block) {
			 block.inputChanges ().add (kParamLatencyNotification, 0.0);
			 ASSERT_EQ (block.process (*plugin.processor (), 0), kResultOk);
		 }},
		{"a loaded state",
		 [] (Host::PluginInstance& plugin, ProcessBlock&) {
			 std::vector<double> values = processorValues (plugin);
			 ASSERT_FALSE (values.empty ());
			 values[kParamLatencyNotification] = 0.0;
			 ASSERT_EQ (plugin.setState (makeState (values)), kResultOk);
		 }},
	};
	for (const auto& c : laterChanges)
	{
		SCOPED_TRACE (c.name);
		auto plugin = startedInstance (processingSetup (48000, kSample32, 2, 256));
		ASSERT_TRUE (plugin);
		IAudioProcessor& processor = *plugin->processor ();
		ProcessBlock block (blockLayout (kSample32, 2, 256));
		block.fillInputs (0.1);
		auto play = [&] (int blocks) {
			for (int b = 0; b < blocks; ++b)
				ASSERT_EQ (block.process (processor, 256), kResultOk);
		};
		play (1);
		IPtr<IMessage> m = settingMessage (*plugin, "Setting", kParamLatencyNotification, 1.0);
		ASSERT_TRUE (m);
		ASSERT_EQ (plugin->componentConnection ()->notify (m), kResultOk);
		play (4);
		ASSERT_EQ (processorValues (*plugin)[kParamLatencyNotification], 1.0);
		ASSERT_GT (processor.getLatencySamples (), 0u) << "the block took the setting";

		ASSERT_EQ (plugin->setProcessing (false), kResultOk);
		c.change (*plugin, block);
		auto expectLatest = [&] (const char* when) {
			EXPECT_EQ (processorValues (*plugin)[kParamLatencyNotification], 0.0) << "saved " << when;
			EXPECT_EQ (processor.getLatencySamples (), 0u) << "played " << when;
		};
		expectLatest ("while stopped");
		ASSERT_EQ (plugin->setProcessing (true), kResultOk);
		play (4);
		expectLatest ("after more blocks");
		const size_t clears = plugin->toProcessor ()->count ("Clear");
		ASSERT_EQ (plugin->controller ()->setParamNormalized (kResetParamID, 1.0), kResultOk);
		ASSERT_EQ (plugin->toProcessor ()->count ("Clear"), clears + 1);
		play (4);
		expectLatest ("after a reset");
	}
}

//------------------------------------------------------------------------------------------------
// Latency: whenever the value a host reads changes, the host has been told by
// restartComponent(kLatencyChanged) since it last read it.
TEST_F (Link, EveryLatencyChangeIsReported)
{
	for (const double rate : {48000.0, 96000.0, 192000.0, 768000.0})
		for (const int32 size : {kSample32, kSample64})
		{
			SCOPED_TRACE (std::to_string (rate) + " Hz, " + (size == kSample64 ? "64" : "32") + "-bit");
			auto plugin = startedInstance (processingSetup (rate, size, 2, 256));
			ASSERT_TRUE (plugin);
			Host::ComponentHandler& handler = plugin->handler ();
			ProcessBlock block (blockLayout (size, 2, 256));
			block.fillInputs (0.1);
			uint32 seen = plugin->processor ()->getLatencySamples ();
			handler.clear ();
			// Every change but the effect type must move the latency (the phase of the resampling
			// stages only where they run, above 48 kHz); every move must be reported.
			const bool stagesRun = rate > 48000.0;
			// Past the 10 ms fade out and in at every rate (60 blocks of 256 at 768 kHz).
			const auto blocksPerChange = static_cast<int> (std::ceil (rate * 0.02 / 256.0));
			const struct
			{
				ParamID id;
				double value;
				bool moves;
			} changes[] = {{kParamLatencyNotification, 1.0, true}, {kParamSrcPhase, 1.0, stagesRun},
			               {kParamBypass, 1.0, true},              {kParamBypass, 0.0, true},
			               {kParamProcessMode, 0.5, true},         {kParamType, 1.0, false}, // "Stable"
			               {kParamProcessMode, 0.0, true},         {kParamSrcPhase, 0.0, stagesRun},
			               {kParamLatencyNotification, 0.0, true}};
			for (const auto& change : changes)
			{
				block.inputChanges ().add (change.id, change.value);
				for (int b = 0; b < blocksPerChange; ++b)
					ASSERT_EQ (block.process (*plugin->processor (), 256), kResultOk);
				const uint32 now = plugin->processor ()->getLatencySamples ();
				if (change.moves)
				{
					EXPECT_NE (now, seen) << "id " << change.id << " = " << change.value << " left the latency at " << now;
				}
				if (now != seen)
				{
					EXPECT_TRUE (handler.restartFlags () & kLatencyChanged)
					    << "latency went from " << seen << " to " << now << " after id " << change.id;
				}
				seen = now;
				handler.clear ();
			}
			EXPECT_EQ (handler.dropped (), 0u);
		}
}

//------------------------------------------------------------------------------------------------
// Either side may be closed first; the other must not reach into it afterwards.
TEST_F (Link, ProcessorOutlivesItsController)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	ASSERT_EQ (plugin->setBusArrangements (SpeakerArr::kStereo, SpeakerArr::kStereo), kResultTrue);
	plugin->releaseController ();
	EXPECT_EQ (plugin->controller (), nullptr);
	exercise (*plugin);
	std::vector<char> bytes;
	EXPECT_EQ (plugin->getState (bytes), kResultOk);
	EXPECT_EQ (plugin->setState (bytes), kResultOk);
}

TEST_F (Link, ControllerOutlivesItsProcessor)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	ASSERT_EQ (plugin->start (processingSetup (48000, kSample32, 2, 64)), kResultOk);
	std::vector<char> bytes;
	ASSERT_EQ (plugin->getState (bytes), kResultOk);
	plugin->releaseProcessor ();
	IEditController& controller = *plugin->controller ();
	EXPECT_EQ (plugin->setComponentState (bytes), kResultOk);
	EXPECT_EQ (controller.setParamNormalized (kResetParamID, 1.0), kResultOk);
	EXPECT_EQ (controller.setParamNormalized (kPresetParamID, 3.0 / 23), kResultOk);
	EXPECT_EQ (controller.setParamNormalized (kParamMix, 0.5), kResultOk);
}

} // namespace
} // namespace Tamso::Test
