// What a host shows is what plays. A host that never loads the processor's state into a fresh
// controller (Ardour does not) shows the controller's registered defaults and texts; the sound
// comes from the processor. The two must name the same values: at creation, after a host's
// "reset to default", and for every normalized value the host may send, the step boundaries
// k / (s + 1) included.

#include "PluginTestSupport.h"

#include "Parameters.h"

#include "plugin/ParamIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

/** A plug-in as Ardour holds a new one: processor and controller joined, no state passed. */
Host::InstanceOptions freshAsArdour ()
{
	Host::InstanceOptions options;
	options.transferState = false;
	return options;
}

class ShownValues : public PluginTest
{
protected:
	void SetUp () override
	{
		PluginTest::SetUp ();
		locale = std::make_unique<ScopedEnvironment> ("LC_ALL", "en_GB.UTF-8");
	}

	void TearDown () override { locale.reset (); }

	std::unique_ptr<ScopedEnvironment> locale;
};

//------------------------------------------------------------------------------------------------
// Each registered parameter of a new plug-in: the plain value the processor starts with, and the
// text a host shows for the controller's value.
struct Fresh
{
	ParamID id;
	double plain;
	const char* text;
};

const Fresh kFresh[] = {
    {kPresetParamID, 0, "No Preset"},
    {kParamBypass, 0, "Off"},
    {kParamInputSource, 0, "Left"},
    {kParamGateThreshold, 50, "50.00"},
    {kParamType, 0, "Zavoz Odurez"},
    {kParamProcessMode, 0, "Responsive"},
    {kParamControlStart, 25, "-1"},
    {kParamControlEnd, 13, "-13"},
    {kParamControl, 0, "0.00"},
    {kParamHarmonyKey, 0, "A (Rel. Major: C)"},
    {kParamHarmonyScale, 0, "Natural Minor -3rd"},
    {kParamTrackMode, 0, "Linear"},
    {kParamAttackSens, 50, "50.00"},
    {kParamMix, 100, "100.00"},
    {kParamCustomTonic, 8, "-4"},
    {kParamCustomB2nd, 8, "-4"},
    {kParamCustom2nd, 8, "-4"},
    {kParamCustomB3rd, 9, "-3"},
    {kParamCustom3rd, 9, "-3"},
    {kParamCustom4th, 9, "-3"},
    {kParamCustomB5th, 8, "-4"},
    {kParamCustom5th, 8, "-4"},
    {kParamCustomB6th, 9, "-3"},
    {kParamCustom6th, 9, "-3"},
    {kParamCustomB7th, 9, "-3"},
    {kParamCustom7th, 8, "-4"},
    {kParamLanguage, 0, "English"},
    {kParamShowsTooltips, 1, "On"},
    {kParamZoom, 0, "100%"},
    {kParamKnobMode, 0, "Linear"},
    {kParamSrcPhase, 0, "Minimum Phase"},
    {kParamLatencyNotification, 0, "Off"},
    {kParamCyclicClearCaches, 0, "Off"},
};

TEST_F (ShownValues, FreshControllerHoldsWhatTheFreshProcessorPlays)
{
	auto plugin = newInstance (freshAsArdour ());
	ASSERT_TRUE (plugin);
	IEditController& controller = *plugin->controller ();
	const std::vector<double> processor = processorValues (*plugin);
	ASSERT_FALSE (processor.empty ());

	const auto parameters = Host::listParameters (controller);
	ASSERT_EQ (parameters.size (), std::size (kFresh));
	for (size_t i = 0; i < parameters.size (); ++i)
	{
		const Fresh& f = kFresh[i];
		const ParameterInfo& info = parameters[i].info;
		SCOPED_TRACE (parameters[i].title);
		ASSERT_EQ (info.id, f.id);
		if (f.id != kPresetParamID) // the preset index is not part of the state
		{
			EXPECT_EQ (processor[f.id], f.plain) << "the processor's initial value";
		}
		EXPECT_EQ (controller.getParamNormalized (f.id), info.defaultNormalizedValue) << "value and default";
		EXPECT_EQ (controller.normalizedParamToPlain (f.id, info.defaultNormalizedValue), f.plain);
		EXPECT_EQ (controller.plainParamToNormalized (f.id, f.plain), info.defaultNormalizedValue);
		EXPECT_EQ (Host::valueText (controller, f.id, info.defaultNormalizedValue), f.text);
	}
}

TEST_F (ShownValues, HostResetToDefaultsChangesNothingThatPlays)
{
	// A host that resets every parameter to its default sends each registered default.
	auto plugin = newInstance (freshAsArdour ());
	ASSERT_TRUE (plugin);
	ASSERT_EQ (plugin->start (processingSetup (48000, kSample32, 2, 64)), kResultOk);
	const std::vector<double> before = processorValues (*plugin);
	ASSERT_FALSE (before.empty ());

	ProcessBlock block (blockLayout (kSample32, 2, 64));
	for (const Host::ParameterEntry& p : Host::listParameters (*plugin->controller ()))
		ASSERT_TRUE (block.inputChanges ().add (p.info.id, p.info.defaultNormalizedValue));
	ASSERT_EQ (block.process (*plugin->processor (), 64), kResultOk);
	const std::vector<double> after = processorValues (*plugin);
	ASSERT_EQ (after.size (), before.size ());
	for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
		EXPECT_EQ (after[id], before[id]) << "id " << id;
}

TEST_F (ShownValues, LanguageStartsFromTheLocaleOnBothSides)
{
	struct Case
	{
		const char* locale;
		double plain;
		const char* text;
	};
	for (const Case& c : {Case {"ja_JP.UTF-8", 1.0, "Japanese"}, Case {"en_US.UTF-8", 0.0, "English"}})
	{
		SCOPED_TRACE (c.locale);
		ScopedEnvironment all ("LC_ALL", c.locale);
		auto plugin = newInstance (freshAsArdour ());
		ASSERT_TRUE (plugin);
		IEditController& controller = *plugin->controller ();
		const std::vector<double> processor = processorValues (*plugin);
		ASSERT_FALSE (processor.empty ());
		EXPECT_EQ (processor[kParamLanguage], c.plain);
		const auto language = Host::findParameter (controller, kParamLanguage);
		ASSERT_TRUE (language);
		EXPECT_EQ (language->info.defaultNormalizedValue, c.plain);
		EXPECT_EQ (controller.getParamNormalized (kParamLanguage), c.plain);
		EXPECT_EQ (Host::valueText (controller, kParamLanguage, c.plain), c.text);
	}
}

//------------------------------------------------------------------------------------------------
// Every stepped parameter at the values where the item changes, just below and just above them:
// the text a host shows, and the controller's plain value for a list, name the item the
// processor stores for that value.
TEST_F (ShownValues, StepTextsAtEveryBoundaryNameTheItemThatPlays)
{
	auto plugin = newInstance (freshAsArdour ());
	ASSERT_TRUE (plugin);
	ASSERT_EQ (plugin->start (processingSetup (48000, kSample32, 2, 64)), kResultOk);
	IEditController& controller = *plugin->controller ();

	struct Probe
	{
		Host::ParameterEntry parameter;
		std::vector<double> values;
	};
	std::vector<Probe> probes;
	size_t rounds = 0;
	for (const Host::ParameterEntry& p : Host::listParameters (controller))
	{
		const int32 s = p.info.stepCount;
		if (s <= 0 || p.info.id == kPresetParamID)
			continue;
		Probe probe {p, {}};
		for (int32 k = 0; k <= s + 1; ++k)
		{
			const double v = double (k) / (s + 1);
			probe.values.push_back (v);
			probe.values.push_back (std::nextafter (v, -1.0));
			probe.values.push_back (std::nextafter (v, 2.0));
		}
		for (int32 k = 0; k <= s; ++k)
			probe.values.push_back (double (k) / s);
		probe.values.erase (std::remove_if (probe.values.begin (), probe.values.end (),
		                                    [] (double v) { return v < 0.0 || v > 1.0; }),
		                    probe.values.end ());
		rounds = std::max (rounds, probe.values.size ());
		probes.push_back (probe);
	}
	ASSERT_EQ (probes.size (), 28u) << "lists and toggles";

	// One block carries one value of every parameter; the processor's state says what it took.
	ProcessBlock block (blockLayout (kSample32, 2, 64));
	size_t checked = 0;
	for (size_t r = 0; r < rounds; ++r)
	{
		for (const Probe& probe : probes)
		{
			if (r < probe.values.size ())
			{
				ASSERT_TRUE (block.inputChanges ().add (probe.parameter.info.id, probe.values[r]));
			}
		}
		ASSERT_EQ (block.process (*plugin->processor (), 64), kResultOk);
		const std::vector<double> played = processorValues (*plugin);
		ASSERT_FALSE (played.empty ());
		for (const Probe& probe : probes)
		{
			if (r >= probe.values.size ())
				continue;
			const ParamID id = probe.parameter.info.id;
			const int32 s = probe.parameter.info.stepCount;
			const double v = probe.values[r];
			const double item = played[id];
			const std::string shown = Host::valueText (controller, id, v);
			const std::string itemText = Host::valueText (controller, id, item / s);
			EXPECT_EQ (shown, itemText) << probe.parameter.title << " at " << v << " (" << v * (s + 1)
			                            << " steps of 1/" << s + 1 << ") plays item " << item;
			if (probe.parameter.info.flags & ParameterInfo::kIsList)
			{
				EXPECT_EQ (controller.normalizedParamToPlain (id, v), item) << probe.parameter.title << " at " << v;
			}
			++checked;
		}
	}
	EXPECT_GT (checked, 1500u);
}

//------------------------------------------------------------------------------------------------
// Where the item shows in the sound: a plug-in given a boundary value, and another given the
// value of the text the host shows for it, report the same latency or play the same pitch.
class Boundaries : public ShownValues
{
protected:
	struct Player
	{
		std::unique_ptr<Host::PluginInstance> plugin;
		std::unique_ptr<ProcessBlock> block;

		std::vector<double> run (int64 samples, double frequency, double rate)
		{
			std::vector<double> out;
			const int32 n = block->layout ().capacity;
			for (int64 done = 0; done < samples; done += n)
			{
				block->generateInputs (n, [&] (int32, int32 i) {
					return frequency > 0 ? 0.3 * std::sin (2 * M_PI * frequency * double (done + i) / rate) : 0.0;
				});
				EXPECT_EQ (block->process (*plugin->processor (), n), kResultOk);
				for (int32 i = 0; i < n; ++i)
					out.push_back (block->outputSample (0, i));
			}
			return out;
		}
	};

	Player player (double rate, ParamID id, double normalized)
	{
		Player p;
		p.plugin = newInstance (freshAsArdour ());
		if (!p.plugin || p.plugin->start (processingSetup (rate, kSample32, 2, 512)) != kResultOk)
		{
			ADD_FAILURE () << "cannot start the plug-in at " << rate << " Hz";
			p.plugin.reset ();
			return p;
		}
		Host::BlockLayout layout = blockLayout (kSample32, 2, 512);
		layout.sampleRate = rate;
		p.block = std::make_unique<ProcessBlock> (layout);
		p.block->inputChanges ().add (kParamLatencyNotification, 1.0);
		p.block->inputChanges ().add (id, normalized);
		return p;
	}

	/** The normalized value the controller of a new plug-in gives for a text. */
	double valueOfText (ParamID id, const std::string& text)
	{
		auto plugin = newInstance (freshAsArdour ());
		if (!plugin)
			return -1;
		const auto parameter = Host::findParameter (*plugin->controller (), id);
		double normalized = -1;
		if (!parameter || !Host::normalizedFromText (*plugin->controller (), *parameter, text, normalized))
			ADD_FAILURE () << "the controller does not take its own text \"" << text << "\"";
		return normalized;
	}

	std::string shownText (ParamID id, double normalized)
	{
		auto plugin = newInstance (freshAsArdour ());
		return plugin ? Host::valueText (*plugin->controller (), id, normalized) : std::string ();
	}
};

TEST_F (Boundaries, ShownModeAndPhaseHaveTheLatencyThatIsReported)
{
	struct Case
	{
		ParamID id;
		double normalized;
		double rate;
		const char* shown; // and played
		const char* other; // the item the other rounding gives, whose latency differs
	};
	const Case cases[] = {
	    {kParamProcessMode, 1.0 / 3, 48000, "Responsive", "Stable"},
	    {kParamProcessMode, 2.0 / 3, 48000, "Stable", "Maximum"},
	    {kParamSrcPhase, 0.5, 96000, "Minimum Phase", "Linear Phase"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::string (c.shown) + " at " + std::to_string (c.normalized));
		EXPECT_EQ (shownText (c.id, c.normalized), c.shown);
		uint32 latency[3] {};
		const double values[3] = {c.normalized, valueOfText (c.id, c.shown), valueOfText (c.id, c.other)};
		for (int i = 0; i < 3; ++i)
		{
			Player p = player (c.rate, c.id, values[i]);
			ASSERT_TRUE (p.plugin);
			p.run (512 * 40, 0, c.rate); // the setting is applied at the fade's silent point
			latency[i] = p.plugin->processor ()->getLatencySamples ();
		}
		EXPECT_NE (latency[1], latency[2]) << "the case cannot tell the two items apart";
		EXPECT_EQ (latency[0], latency[1]) << "reported for the boundary value vs. for the shown item";
	}
}

TEST_F (Boundaries, ShownControlStartIsThePitchThatPlays)
{
	// A 440 Hz tone at "Control" 0 comes out shifted by "Control Start".
	for (const int32 k : {26, 27, 38})
	{
		const double v = double (k) / 53;
		const std::string shown = shownText (kParamControlStart, v);
		SCOPED_TRACE ("\"Control Start\" at " + std::to_string (k) + "/53 shows " + shown);
		ASSERT_FALSE (shown.empty ());
		Player p = player (48000, kParamControlStart, v);
		ASSERT_TRUE (p.plugin);
		const auto out = p.run (48000, 440, 48000);
		const double measured = toneFrequency (out, 24000, 48000, 48000);
		const double expected = 440 * std::exp2 (std::stod (shown) / 12);
		EXPECT_NEAR (1200 * std::log2 (measured / expected), 0.0, 5.0) << "measured " << measured << " Hz";
	}
}

} // namespace
} // namespace Tamso::Test
