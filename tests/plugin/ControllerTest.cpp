// The edit controller as hosts list and drive it, and the parameter conversions on both sides of
// the host boundary: the controller's (texts, plain values) and the processor's (the values a
// host delivers in blocks).

#include "PluginTestSupport.h"

#include "Parameters.h"
#include "Text.h"

#include "plugin/ParamIds.h"
#include "plugin/ValueLists.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <cmath>
#include <limits>
#include <map>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::HandlerCall;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

// Fixture for the controller-side tests: each test gets its own instance and its controller,
// created in SetUp under a pinned locale. The instance is not started, so processor work must call
// start itself. A fatal assertion in SetUp stops the test body from running, so the tests may use
// controller without checking it.
class ControllerSide : public PluginTest
{
protected:
	void SetUp () override
	{
		PluginTest::SetUp ();
		// LC_ALL is pinned to en_GB.UTF-8 before the instance exists and held until TearDown, so
		// texts such as "50.00" and "12.50" below do not depend on the machine's locale.
		locale = std::make_unique<ScopedEnvironment> ("LC_ALL", "en_GB.UTF-8");
		plugin = newInstance ();
		ASSERT_TRUE (plugin);
		controller = plugin->controller ();
		ASSERT_NE (controller, nullptr);
	}

	void TearDown () override
	{
		// Teardown runs in reverse of SetUp: the instance is released while the pinned locale
		// still holds, and only then is the locale reset.
		plugin.reset ();
		locale.reset ();
	}

	// Reads the controller's stored normalized value and converts it with the controller's own
	// conversion, so a check against a plain value tests what the controller holds, e.g. Control
	// Start at 25/52 gives 25.
	double plainOf (ParamID id) { return controller->normalizedParamToPlain (id, controller->getParamNormalized (id)); }

	std::unique_ptr<ScopedEnvironment> locale;
	std::unique_ptr<Host::PluginInstance> plugin;
	// Borrowed from plugin, which owns it; it is valid only between SetUp and the reset in
	// TearDown.
	IEditController* controller = nullptr;
};

//------------------------------------------------------------------------------------------------
struct ExpectedParameter
{
	ParamID id;
	const char* title;
	int32 flags;
	// 0 marks a continuous parameter; s marks a list or toggle with s + 1 items, e.g. 52 for
	// Control Start's 53 items and 1 for Bypass.
	int32 stepCount;
	// For lists this is item over stepCount: Control End's item 13 gives 13/52 and Custom Tonic's
	// item 8 gives 8/24. For continuous parameters it is the fraction of the range: Gate Threshold
	// 0.5 is plain 50.
	double defaultNormalized;
};

// Shorthands for the two flag bits most rows combine.
constexpr int32 kAuto = ParameterInfo::kCanAutomate;
constexpr int32 kList = ParameterInfo::kIsList;

// Rows in the exact order the controller lists its 33 parameters, matched by position. The
// program-change row is a list that cannot be automated. Language, Zoom, Knob Mode and SRC Phase
// are lists the host cannot automate. Shows Tooltips, Latency Notification and Cyclic Clear Caches
// are two-state parameters with neither flag.
const ExpectedParameter kExpectedParameters[] = {
    {kPresetParamID, "Factory Preset", kList | ParameterInfo::kIsProgramChange, 23, 0.0},
    {1, "Bypass", kAuto | ParameterInfo::kIsBypass, 1, 0.0},
    {2, "Input Source", kAuto | kList, 3, 0.0},
    {8, "Gate Threshold", kAuto, 0, 0.5},
    {10, "Type", kAuto | kList, 1, 0.0},
    {11, "Process Mode", kAuto | kList, 2, 0.0},
    {12, "Control Start", kAuto | kList, 52, 25.0 / 52},
    {13, "Control End", kAuto | kList, 52, 13.0 / 52},
    {14, "Control", kAuto, 0, 0.0},
    {15, "Harmony Key", kAuto | kList, 11, 0.0},
    {16, "Harmony Scale", kAuto | kList, 10, 0.0},
    {17, "Track Mode", kAuto | kList, 2, 0.0},
    {18, "Attack Sens", kAuto, 0, 0.5},
    {19, "Mix", kAuto, 0, 1.0},
    {20, "Custom Tonic", kAuto | kList, 24, 8.0 / 24},
    {21, "Custom b2nd", kAuto | kList, 24, 8.0 / 24},
    {22, "Custom 2nd", kAuto | kList, 24, 8.0 / 24},
    {23, "Custom b3rd", kAuto | kList, 24, 9.0 / 24},
    {24, "Custom 3rd", kAuto | kList, 24, 9.0 / 24},
    {25, "Custom 4th", kAuto | kList, 24, 9.0 / 24},
    {26, "Custom b5th", kAuto | kList, 24, 8.0 / 24},
    {27, "Custom 5th", kAuto | kList, 24, 8.0 / 24},
    {28, "Custom b6th", kAuto | kList, 24, 9.0 / 24},
    {29, "Custom 6th", kAuto | kList, 24, 9.0 / 24},
    {30, "Custom b7th", kAuto | kList, 24, 9.0 / 24},
    {31, "Custom 7th", kAuto | kList, 24, 8.0 / 24},
    {43, "Language", kList, 1, 0.0},
    {44, "Shows Tooltips", 0, 1, 1.0},
    {45, "Zoom", kList, 4, 0.0},
    {46, "Knob Mode", kList, 1, 0.0},
    {47, "SRC Phase", kList, 1, 0.0},
    {48, "Latency Notification", 0, 1, 0.0},
    {49, "Cyclic Clear Caches (during no input)", 0, 1, 0.0},
};

// Matching is positional, so an inserted, removed or reordered parameter fails at the first
// shifted row. Every row must also sit in the root unit with an empty short title and empty units.
TEST_F (ControllerSide, ListsThe33ParametersInTheirOrder)
{
	const auto parameters = Host::listParameters (*controller);
	ASSERT_EQ (parameters.size (), std::size (kExpectedParameters));
	for (size_t i = 0; i < parameters.size (); ++i)
	{
		const ExpectedParameter& e = kExpectedParameters[i];
		const ParameterInfo& info = parameters[i].info;
		// Labels every failure in this iteration with the expected title, so a mismatch names its
		// parameter.
		SCOPED_TRACE (e.title);
		EXPECT_EQ (info.id, e.id);
		EXPECT_EQ (parameters[i].title, e.title);
		EXPECT_EQ (info.flags, e.flags);
		EXPECT_EQ (info.stepCount, e.stepCount);
		EXPECT_DOUBLE_EQ (info.defaultNormalizedValue, e.defaultNormalized);
		EXPECT_EQ (info.unitId, kRootUnitId);
		EXPECT_EQ (Host::fromString128 (info.shortTitle), "");
		EXPECT_EQ (parameters[i].units, "");
	}
}

TEST_F (ControllerSide, RefusesWhatItDoesNotHave)
{
	ParameterInfo info {};
	// getParameterInfo takes an index, not an id: -1, 33 (one past the last of 33 rows) and a huge
	// index are all refused.
	EXPECT_NE (controller->getParameterInfo (-1, info), kResultOk);
	EXPECT_NE (controller->getParameterInfo (33, info), kResultOk);
	EXPECT_NE (controller->getParameterInfo (1 << 30, info), kResultOk);
	// These ids fall in the gaps of the id table above, or past its ends. Each must be absent from
	// the list, refused by setParamNormalized with exactly kResultFalse, and given no text.
	for (const ParamID id : {0u, 3u, 4u, 5u, 6u, 7u, 9u, 32u, 33u, 42u, 50u})
	{
		EXPECT_FALSE (Host::findParameter (*controller, id)) << "id " << id;
		EXPECT_EQ (controller->setParamNormalized (id, 0.5), kResultFalse) << "id " << id;
		String128 text {};
		EXPECT_NE (controller->getParamStringByValue (id, 0.5, text), kResultOk) << "id " << id;
	}
	// A null output buffer is refused even for a valid id, rather than written through.
	EXPECT_NE (controller->getParamStringByValue (kParamMix, 0.5, nullptr), kResultOk);
	// With null streams, getState and setState answer kNotImplemented rather than any other
	// failure code.
	EXPECT_EQ (controller->getState (nullptr), kNotImplemented);
	EXPECT_EQ (controller->setState (nullptr), kNotImplemented);
}

// VST3 names its editor view type "editor". Null, empty, a differently cased name and the name
// with a trailing space all yield no view.
TEST_F (ControllerSide, OffersAViewOnlyForTheEditorName)
{
	EXPECT_EQ (controller->createView (nullptr), nullptr);
	EXPECT_EQ (controller->createView (""), nullptr);
	EXPECT_EQ (controller->createView ("Editor"), nullptr);
	EXPECT_EQ (controller->createView ("editor "), nullptr);
}

// The preset parameter is also published as one program list whose id is that parameter's id.
// Out-of-range program, list and unit indices are refused: -1 and one past the end in each case.
TEST_F (ControllerSide, PublishesTheFactoryProgramList)
{
	auto units = plugin->controllerAs<IUnitInfo> ();
	ASSERT_TRUE (units);
	ASSERT_EQ (units->getProgramListCount (), 1);
	ProgramListInfo list {};
	ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
	EXPECT_EQ (list.id, static_cast<ProgramListID> (kPresetParamID));
	EXPECT_EQ (Host::fromString128 (list.name), "Factory Preset");
	// 24 programs, one per item of the preset parameter (stepCount 23). The first 8 have names and
	// every later one reads "Empty".
	ASSERT_EQ (list.programCount, 24);
	const char* names[] = {"No Preset", "Half Down", "Bend Up 1oct", "Up & Down 4oct",
	                       "Harmony -3rd", "Harmony +3rd Mix", "Arabic Scale -3rd", "Flat Pitch"};
	for (int32 k = 0; k < 24; ++k)
	{
		String128 name {};
		ASSERT_EQ (units->getProgramName (list.id, k, name), kResultOk) << k;
		EXPECT_EQ (Host::fromString128 (name), k < 8 ? names[k] : "Empty") << k;
	}
	String128 name {};
	EXPECT_NE (units->getProgramName (list.id, 24, name), kResultOk);
	EXPECT_NE (units->getProgramName (list.id, -1, name), kResultOk);
	EXPECT_NE (units->getProgramListInfo (1, list), kResultOk);
	UnitInfo unit {};
	EXPECT_NE (units->getUnitInfo (-1, unit), kResultOk);
	EXPECT_NE (units->getUnitInfo (units->getUnitCount (), unit), kResultOk);
}

//------------------------------------------------------------------------------------------------
// Texts: what a host shows for a value, and the value it gets back for a text.
struct TextCase
{
	ParamID id;
	double normalized;
	const char* text;
	// False for texts that are not checked on the way back: the toggles' "On" and "Off", and
	// "Empty", which programs 8 to 23 all show.
	bool parses; // getParamValueByString gives the value back
};

// Gives gtest a readable description of a case for failure messages instead of a byte dump.
void PrintTo (const TextCase& c, std::ostream* os)
{
	*os << "id " << c.id << " at " << c.normalized << " reads \"" << c.text << "\"";
}

class ParameterTexts : public ControllerSide, public ::testing::WithParamInterface<TextCase>
{
};

// Converts the value to text, then parses that text back. The 1e-12 tolerance allows for values
// like 25/52 that pass through division.
TEST_P (ParameterTexts, ValueToTextAndBack)
{
	const TextCase& c = GetParam ();
	EXPECT_EQ (Host::valueText (*controller, c.id, c.normalized), c.text);
	if (c.parses)
	{
		String128 wide {};
		Host::toString128 (c.text, wide);
		ParamValue value = -1;
		ASSERT_EQ (controller->getParamValueByString (c.id, wide, value), kResultOk);
		EXPECT_NEAR (value, c.normalized, 1e-12);
	}
}

// List items sit at k/stepCount: Control Start 26/52 is item 26 and reads "0". Zoom 0.25 is item 1
// of 5 and reads "125%". Process Mode 0.5 is item 1 of 3 and reads "Stable". Continuous parameters
// show two decimals of their 0..100 range, so Gate Threshold 0.125 reads "12.50".
INSTANTIATE_TEST_SUITE_P (
    Cases, ParameterTexts,
    ::testing::Values (TextCase {kParamControlStart, 25.0 / 52, "-1", true}, TextCase {kParamControlStart, 26.0 / 52, "0", true},
                       TextCase {kParamControlStart, 0.0, "-48", true}, TextCase {kParamControlStart, 1.0 / 52, "-36", true},
                       TextCase {kParamControlStart, 51.0 / 52, "+36", true}, TextCase {kParamControlStart, 1.0, "+48", true},
                       TextCase {kParamControlEnd, 38.0 / 52, "+12", true}, TextCase {kParamControlEnd, 2.0 / 52, "-24", true},
                       TextCase {kParamCustomTonic, 0.0, "-12", true}, TextCase {kParamCustomTonic, 1.0, "+12", true},
                       TextCase {kParamCustom7th, 0.5, "0", true}, TextCase {kParamType, 0.0, "Zavoz Odurez", true},
                       TextCase {kParamType, 1.0, "Harmonizer", true}, TextCase {kParamInputSource, 2.0 / 3, "Avg L+R", true},
                       TextCase {kParamHarmonyScale, 1.0, "Custom Scale", true},
                       TextCase {kParamHarmonyKey, 1.0, "G# (Rel. Major: B)", true},
                       TextCase {kParamProcessMode, 0.5, "Stable", true}, TextCase {kParamZoom, 1.0, "200%", true},
                       TextCase {kParamZoom, 0.25, "125%", true}, TextCase {kParamSrcPhase, 1.0, "Linear Phase", true},
                       TextCase {kParamLanguage, 1.0, "Japanese", true}, TextCase {kParamKnobMode, 1.0, "Circular", true},
                       TextCase {kParamGateThreshold, 0.5, "50.00", true}, TextCase {kParamGateThreshold, 0.125, "12.50", true},
                       TextCase {kParamMix, 1.0, "100.00", true}, TextCase {kParamControl, 0.0, "0.00", true},
                       TextCase {kParamBypass, 1.0, "On", false}, TextCase {kParamBypass, 0.0, "Off", false},
                       TextCase {kParamShowsTooltips, 1.0, "On", false},
                       TextCase {kPresetParamID, 0.0, "No Preset", true}, TextCase {kPresetParamID, 1.0 / 23, "Half Down", true},
                       TextCase {kPresetParamID, 7.0 / 23, "Flat Pitch", true}, TextCase {kPresetParamID, 8.0 / 23, "Empty", false},
                       TextCase {kPresetParamID, 1.0, "Empty", false}),
    [] (const ::testing::TestParamInfo<TextCase>& info) { return "Case" + std::to_string (info.index); });

// Every listed parameter is asked for the text of values outside 0..1, including NaN and ±1e300.
// The return value is ignored; only the text's length is checked, which must leave room in the
// 128-unit buffer.
TEST_F (ControllerSide, TextsOfValuesOutsideTheRangeAreSafe)
{
	for (const auto& e : kExpectedParameters)
		for (const double v : {-0.5, 1.5, std::numeric_limits<double>::quiet_NaN (), -1e300, 1e300})
		{
			String128 text {};
			controller->getParamStringByValue (e.id, v, text);
			EXPECT_LT (Host::fromString128 (text).size (), 128u);
		}
	// A list outside its range reads as its nearest item.
	EXPECT_EQ (Host::valueText (*controller, kParamControlStart, -0.5), "-48");
	EXPECT_EQ (Host::valueText (*controller, kParamControlStart, 1.5), "+48");
}

// A text that matches no item is refused for a plain list, a two-item list and the program list
// alike.
TEST_F (ControllerSide, UnknownTextsAreRefused)
{
	for (const ParamID id : {ParamID (kParamControlStart), ParamID (kParamType), ParamID (kPresetParamID)})
	{
		String128 wide {};
		Host::toString128 ("no such value", wide);
		ParamValue value = -1;
		EXPECT_NE (controller->getParamValueByString (id, wide, value), kResultOk) << "id " << id;
	}
}

//------------------------------------------------------------------------------------------------
// Plain values on the controller's side.
struct PlainCase
{
	ParamID id;
	double normalized;
	double plain;
};

void PrintTo (const PlainCase& c, std::ostream* os)
{
	*os << "id " << c.id << " at " << c.normalized << " is " << c.plain;
}

class ControllerPlainValues : public ControllerSide, public ::testing::WithParamInterface<PlainCase>
{
};

// Checks the controller's conversion alone, with no processor involved.
TEST_P (ControllerPlainValues, NormalizedToPlain)
{
	const PlainCase& c = GetParam ();
	EXPECT_NEAR (controller->normalizedParamToPlain (c.id, c.normalized), c.plain, 1e-9);
}

// Item boundaries lie at k/(s+1), and a value exactly on a boundary belongs to the lower item.
// Control Start's boundary 25/53 (about 0.4717) reads 24, while 25/52 reads 25. SRC Phase's
// boundary is 0.5, so 0.5 reads 0 and 0.5000001 reads 1. Zoom 0.5 lies inside item 2 of 5.
INSTANTIATE_TEST_SUITE_P (
    Cases, ControllerPlainValues,
    ::testing::Values (PlainCase {kParamControlStart, 0.0, 0}, PlainCase {kParamControlStart, 1.0, 52},
                       PlainCase {kParamControlStart, 25.0 / 52, 25},
                       // At k / (s + 1) the controller gives the item the processor plays, k - 1.
                       PlainCase {kParamControlStart, 25.0 / 53, 24}, PlainCase {kParamZoom, 0.5, 2},
                       PlainCase {kParamSrcPhase, 0.5, 0}, PlainCase {kParamSrcPhase, 0.5000001, 1}, PlainCase {kParamGateThreshold, 0.25, 25},
                       PlainCase {kParamMix, 1.0, 100}, PlainCase {kParamControl, 0.0, 0},
                       PlainCase {kParamBypass, 1.0, 1}, PlainCase {kPresetParamID, 1.0 / 23, 1},
                       PlainCase {kPresetParamID, 1.0, 23}),
    [] (const ::testing::TestParamInfo<PlainCase>& info) { return "Case" + std::to_string (info.index); });

//------------------------------------------------------------------------------------------------
// The processor's side: a value delivered in a block, read back as the plain value it stored.
struct DeliveredCase
{
	const char* name;
	ParamID id;
	double normalized;
	double plain;
};

void PrintTo (const DeliveredCase& c, std::ostream* os)
{
	*os << c.name;
}

// Derives from PluginTest, not ControllerSide: each case starts its own processor, with neither
// the locale pin nor a controller.
class DeliveredValues : public PluginTest, public ::testing::WithParamInterface<DeliveredCase>
{
};

// One change is delivered in one 64-sample block and read back through processorValues, indexed by
// parameter id. EXPECT_EQ demands the exact stored plain value.
TEST_P (DeliveredValues, BecomeThesePlainValues)
{
	const DeliveredCase& c = GetParam ();
	auto plugin = startedInstance (processingSetup (48000, kSample32, 2, 64));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample32, 2, 64));
	block.inputChanges ().add (c.id, c.normalized);
	ASSERT_EQ (block.process (*plugin->processor (), 64), kResultOk);
	const std::vector<double> values = processorValues (*plugin);
	ASSERT_FALSE (values.empty ());
	EXPECT_EQ (values[c.id], c.plain);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN ();

// The processor uses the same boundary rule as the controller: ListBoundary gives 24 and
// ToggleHalf gives 0. Continuous values clamp, so Mix 2.0 gives 100 and Control -1.0 gives 0. A
// NaN leaves Mix at its default of 100. Ids marked not available keep their defaults (2, 1, 0, 8,
// 0) whatever value arrives.
INSTANTIATE_TEST_SUITE_P (
    Cases, DeliveredValues,
    ::testing::Values (DeliveredCase {"ListZero", kParamControlStart, 0.0, 0}, DeliveredCase {"ListOne", kParamControlStart, 1.0, 52},
                       DeliveredCase {"ListStep", kParamControlStart, 25.0 / 52, 25},
                       DeliveredCase {"ListTiny", kParamControlStart, 1e-6, 0},
                       DeliveredCase {"ListBoundary", kParamControlStart, 25.0 / 53, 24},
                       DeliveredCase {"ThreeItemsHalf", kParamProcessMode, 0.5, 1},
                       DeliveredCase {"TwoItemsHalf", kParamType, 0.5, 0},
                       DeliveredCase {"ToggleHalf", kParamBypass, 0.5, 0}, DeliveredCase {"ToggleAboveHalf", kParamBypass, 0.51, 1},
                       DeliveredCase {"MenuListHalf", kParamZoom, 0.5, 2},
                       DeliveredCase {"MenuToggleHalf", kParamSrcPhase, 0.5, 0},
                       DeliveredCase {"MenuToggleOn", kParamLatencyNotification, 1.0, 1},
                       DeliveredCase {"RangeZero", kParamGateThreshold, 0.0, 0},
                       DeliveredCase {"RangeOne", kParamGateThreshold, 1.0, 100},
                       DeliveredCase {"RangeQuarter", kParamMix, 0.25, 25},
                       DeliveredCase {"RangeAboveOne", kParamMix, 2.0, 100},
                       DeliveredCase {"RangeBelowZero", kParamControl, -1.0, 0},
                       DeliveredCase {"RangeNaNIgnored", kParamMix, kNaN, 100},
                       DeliveredCase {"NotAvailableGateType", kParamGateType, 0.0, 2},
                       DeliveredCase {"NotAvailableEffectOn", kParamEffectOn, 0.0, 1},
                       DeliveredCase {"NotAvailableSrc", kParamSrc, 1.0, 0},
                       DeliveredCase {"NotAvailableCustomDefault", kParamCustomDefault, 0.0, 8},
                       DeliveredCase {"NotAvailableReserve", kParamReserve01, 1.0, 0}),
    [] (const ::testing::TestParamInfo<DeliveredCase>& info) { return std::string (info.param.name); });

//------------------------------------------------------------------------------------------------
// Factory programs: chosen in the controller (which reports the values to the host) or delivered
// to the processor as the program-change parameter; both sides load the same row.
class FactoryPrograms : public ControllerSide, public ::testing::WithParamInterface<int32>
{
};

// Choosing program n in the controller must set the controller to row n of FactoryPresetTable and
// report each changed value to the host through the handler. Forwarding that program change and
// those edits to the processor in one block must leave the processor with the same row.
TEST_P (FactoryPrograms, BothSidesLoadTheSameValues)
{
	const int32 n = GetParam ();
	Host::ComponentHandler& handler = plugin->handler ();
	// Drops handler calls recorded so far, so the counts below come only from this program choice.
	handler.clear ();
	// n / 23.0 is item n of the preset parameter's 24 items.
	ASSERT_EQ (controller->setParamNormalized (kPresetParamID, n / 23.0), kResultOk);

	// The controller holds the row for every parameter it has.
	for (ParamID id = kParamBypass; id <= static_cast<ParamID> (kParamCustomDefault); ++id)
	{
		// kParamInput and ids marked not available are skipped here. In the processor check below
		// they are expected at their defaults instead.
		if (id == kParamInput || ParamDefTable[id].notAvailable)
			continue;
		EXPECT_NEAR (plainOf (id), FactoryPresetTable[n][id], 1e-9) << "id " << id;
	}
	// It reported each value to the host, bracketed, and only values of parameters it has.
	const auto edits = handler.calls (HandlerCall::PerformEdit);
	EXPECT_FALSE (edits.empty ());
	// Every beginEdit is matched by an endEdit.
	EXPECT_EQ (handler.count (HandlerCall::BeginEdit), handler.count (HandlerCall::EndEdit));
	for (const HandlerCall& edit : edits)
	{
		EXPECT_TRUE (Host::findParameter (*controller, edit.id)) << "reported id " << edit.id << " is not a parameter";
		EXPECT_EQ (edit.value, controller->getParamNormalized (edit.id)) << "id " << edit.id;
	}

	// The host forwards the program change and the reported values; the processor agrees.
	ASSERT_EQ (plugin->start (processingSetup (48000, kSample32, 2, 64)), kResultOk);
	ProcessBlock block (blockLayout (kSample32, 2, 64));
	// The program change goes in first and the reported edits after it, all in the same 64-sample
	// block.
	block.inputChanges ().add (kPresetParamID, n / 23.0);
	for (const HandlerCall& edit : edits)
		block.inputChanges ().add (edit.id, edit.value);
	ASSERT_EQ (block.process (*plugin->processor (), 64), kResultOk);
	const std::vector<double> values = processorValues (*plugin);
	ASSERT_FALSE (values.empty ());
	for (ParamID id = kParamBypass; id <= static_cast<ParamID> (kParamCustomDefault); ++id)
	{
		const ParamDef& d = ParamDefTable[id];
		const double expected = d.notAvailable || id == kParamInput ? d.defaultValue : FactoryPresetTable[n][id];
		EXPECT_EQ (values[id], expected) << "id " << id;
	}
}

// Range excludes its end, so n runs over 1..7: the named programs after "No Preset".
INSTANTIATE_TEST_SUITE_P (Presets, FactoryPrograms, ::testing::Range (1, 8));

// Program values with no preset behind them: 0 ("No Preset"), 0.01 (24 × 0.01 = 0.24, still item
// 0), 8/23 (the first "Empty") and 1 (the last). None may report an edit, move Mix or change any
// processor value.
TEST_F (ControllerSide, ProgramsWithoutAPresetChangeNothing)
{
	Host::ComponentHandler& handler = plugin->handler ();
	ASSERT_EQ (plugin->start (processingSetup (48000, kSample32, 2, 64)), kResultOk);
	// Captured after start and before any block, as the reference that every later comparison must
	// match exactly.
	const std::vector<double> before = processorValues (*plugin);
	for (const double v : {0.0, 0.01, 8.0 / 23, 1.0})
	{
		handler.clear ();
		EXPECT_EQ (controller->setParamNormalized (kPresetParamID, v), kResultOk);
		EXPECT_EQ (handler.count (HandlerCall::PerformEdit), 0u) << "program value " << v;
		EXPECT_NEAR (plainOf (kParamMix), before[kParamMix], 1e-9);

		ProcessBlock block (blockLayout (kSample32, 2, 64));
		block.inputChanges ().add (kPresetParamID, v);
		ASSERT_EQ (block.process (*plugin->processor (), 64), kResultOk);
		EXPECT_EQ (processorValues (*plugin), before) << "program value " << v;
	}
}

// Setting kResetParamID sends exactly one "Clear" message to the processor, stores no value and is
// not listed as a parameter.
TEST_F (ControllerSide, ResetSendsClearAndStoresNothing)
{
	ASSERT_NE (plugin->toProcessor (), nullptr);
	// Empties the message log first, so the count of 1 belongs to this call.
	plugin->toProcessor ()->clear ();
	EXPECT_EQ (controller->setParamNormalized (kResetParamID, 0.7), kResultOk);
	EXPECT_EQ (plugin->toProcessor ()->count ("Clear"), 1u);
	EXPECT_FALSE (Host::findParameter (*controller, kResetParamID));

	// Also while the processor runs, and before it has a rate.
	ASSERT_EQ (plugin->start (processingSetup (48000, kSample64, 1, 32)), kResultOk);
	ProcessBlock block (blockLayout (kSample64, 1, 32));
	// A constant nonzero input, so each block runs the chain on sound while the clears arrive
	// between blocks.
	block.fillInputs (0.25);
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ (controller->setParamNormalized (kResetParamID, 1.0), kResultOk);
		ASSERT_EQ (block.process (*plugin->processor (), 32), kResultOk);
		EXPECT_TRUE (block.outputsFinite (32));
	}
	// A fresh instance that has never been started, and so has no sample rate, still accepts the
	// reset.
	auto fresh = newInstance ();
	ASSERT_TRUE (fresh);
	EXPECT_EQ (fresh->controller ()->setParamNormalized (kResetParamID, 1.0), kResultOk);
}

TEST_F (ControllerSide, NaNIsNotStored)
{
	const double before = controller->getParamNormalized (kParamMix);
	// The return value is not checked; only the stored value is, and it must be unchanged.
	controller->setParamNormalized (kParamMix, std::numeric_limits<double>::quiet_NaN ());
	EXPECT_EQ (controller->getParamNormalized (kParamMix), before);
}

} // namespace
} // namespace Tamso::Test
