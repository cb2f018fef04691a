// The editor's settings menu and about panel as a user reaches them: a right click on the bare
// panel, the choices and what the host, the controller and the processor get from each, and the
// about panel's lines, its close corner and its life across closing the editor.

#include "EditorTestSupport.h"
#include "MessageRelay.h"
#include "Parameters.h"
#include "Text.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::EditorSession;
using Tamso::Host::HandlerCall;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

const std::vector<std::string> kEnglishTitles = {
	"Factory Presets", "Language",  "Shows Tooltips", "Zoom",  "Knob Mode",
	"SRC Phase",       "Latency Notification", "Cyclic Clear Caches (during no input)", "Reset", "About"};
const std::vector<std::string> kJapaneseTitles = {
	"ファクトリープリセット", "言語",         "ツールチップを表示", "拡大", "ノブ操作モード", "SRCの位相", "レイテンシーを通知",
	"定期的なキャッシュ消去 (無入力時)", "リセット", "このプラグインについて"};

constexpr int kPresets = 0, kLanguageMenu = 1, kTooltipsMenu = 2, kZoomMenu = 3, kKnobModeMenu = 4, kSrcPhaseMenu = 5,
              kLatencyMenu = 6, kCyclicMenu = 7, kReset = 8, kAbout = 9;

constexpr Rect kBypassRect {183, 42, 212, 57};
constexpr Rect kMixKnob {431, 94, 476, 139};
constexpr double kBareX = 150, kBareY = 20;

std::vector<std::string> titlesOf (const ProbePopupLevel& level)
{
	std::vector<std::string> out;
	for (int32 i = 0; i < level.count && i < ProbePopupLevel::kMaxItems; ++i)
		out.push_back (level.titles[i]);
	return out;
}

class SettingsMenu : public EditorTestBase
{
public:
	void SetUp () override
	{
		EditorTestBase::SetUp ();
		if (!controller)
			return;
		for (const Host::ParameterEntry& p : Host::listParameters (*controller))
			registered.insert (p.info.id);
	}

	/** Right click on the bare panel; the levels of the popup that opened. */
	std::vector<ProbePopupLevel> openMenu (double x = kBareX, double y = kBareY, int32 buttons = kRight)
	{
		editor->click (x, y, buttons);
		return editor->popupLevels ();
	}

	static void centre (const ProbePopupLevel& level, int index, double& x, double& y)
	{
		x = (level.itemRects[index][0] + level.itemRects[index][2]) / 2;
		y = (level.itemRects[index][1] + level.itemRects[index][3]) / 2;
	}

	/** Moves the pointer onto entry index of level (which opens its submenu). */
	bool hover (int level, int index)
	{
		const auto levels = editor->popupLevels ();
		if (level >= static_cast<int> (levels.size ()) || index >= levels[static_cast<size_t> (level)].count)
			return false;
		double x, y;
		centre (levels[static_cast<size_t> (level)], index, x, y);
		editor->mouseMove (x, y);
		return true;
	}

	bool clickEntry (int level, int index)
	{
		const auto levels = editor->popupLevels ();
		if (level >= static_cast<int> (levels.size ()) || index >= levels[static_cast<size_t> (level)].count)
			return false;
		double x, y;
		centre (levels[static_cast<size_t> (level)], index, x, y);
		editor->mouseMove (x, y);
		editor->click (x, y);
		return true;
	}

	/** Opens the menu and the submenu of main entry `entry`; its level (empty count when it failed). */
	ProbePopupLevel submenu (int entry)
	{
		openMenu ();
		if (!hover (0, entry))
		{
			ADD_FAILURE () << "the settings menu did not open";
			return ProbePopupLevel {};
		}
		const auto levels = editor->popupLevels ();
		if (levels.size () != 2)
		{
			ADD_FAILURE () << "entry " << entry << " opened no submenu";
			return ProbePopupLevel {};
		}
		return levels[1];
	}

	/** Chooses item `item` of the submenu of main entry `entry`. */
	void choose (int entry, int item)
	{
		submenu (entry);
		EXPECT_TRUE (clickEntry (1, item));
		EXPECT_EQ (editor->frameState ().popupLevels, 0) << "the menu closes with the choice";
	}

	/** Chooses a plain entry of the main menu. */
	void chooseMain (int entry)
	{
		openMenu ();
		EXPECT_TRUE (clickEntry (0, entry));
		EXPECT_EQ (editor->frameState ().popupLevels, 0);
	}

	/** No beginEdit or endEdit for an id the host does not know (−1 included). */
	::testing::AssertionResult gesturesOnlyForRegisteredIds ()
	{
		for (const HandlerCall& c : editCalls (handler ()))
			if ((c.kind == HandlerCall::BeginEdit || c.kind == HandlerCall::EndEdit) && !registered.count (c.id))
				return ::testing::AssertionFailure () << "gesture of unregistered id " << c.id << ": "
				                                      << describe (editCalls (handler ()));
		return ::testing::AssertionSuccess ();
	}

	std::set<ParamID> registered;
};

//------------------------------------------------------------------------------------------------
// Structure

TEST_F (SettingsMenu, StructureAndTitlesInBothLanguages)
{
	auto units = plugin->controllerAs<IUnitInfo> ();
	ASSERT_TRUE (units);
	std::vector<std::string> presets;
	for (int32 k = 1; k <= 7; ++k)
	{
		String128 name {};
		ASSERT_EQ (units->getProgramName (kPresetParamID, k, name), kResultOk);
		presets.push_back (Host::fromString128 (name));
	}
	const struct
	{
		ParamValue language;
		const std::vector<std::string>& titles;
		std::vector<std::string> knobModes, srcPhases;
	} languages[] = {
		{0.0, kEnglishTitles, {"Linear", "Circular"}, {"Minimum Phase", "Linear Phase"}},
		{1.0, kJapaneseTitles, {"Linear: 垂直", "Circular: 円形"}, {"Minimum Phase: 最小位相", "Linear Phase: 線形位相"}},
	};
	for (const auto& l : languages)
	{
		SCOPED_TRACE (l.language ? "Japanese" : "English");
		controller->setParamNormalized (kParamLanguage, l.language);
		ASSERT_TRUE (open ());
		const auto levels = openMenu ();
		ASSERT_EQ (levels.size (), 1u);
		EXPECT_EQ (titlesOf (levels[0]), l.titles);
		EXPECT_EQ (levels[0].checked, -1) << "the main menu marks nothing";
		for (int i = 0; i < 10; ++i)
			EXPECT_EQ (levels[0].submenu[i], i < 8 ? 1 : 0) << "entry " << i;

		const std::vector<std::vector<std::string>> items = {
			presets,
			{"English", "日本語"},
			{"Off", "On"},
			{"100%", "125%", "150%", "175%", "200%"},
			l.knobModes,
			l.srcPhases,
			{"Off", "On"},
			{"Off", "On"},
		};
		for (int entry = 0; entry < 8; ++entry)
		{
			SCOPED_TRACE (kEnglishTitles[static_cast<size_t> (entry)]);
			ASSERT_TRUE (hover (0, entry));
			const auto open = editor->popupLevels ();
			ASSERT_EQ (open.size (), 2u);
			EXPECT_EQ (titlesOf (open[1]), items[static_cast<size_t> (entry)]);
			for (int32 k = 0; k < open[1].count; ++k)
				EXPECT_EQ (open[1].submenu[k], 0);
			if (entry == kPresets)
			{
				EXPECT_EQ (open[1].checked, -1) << "no preset is marked";
			}
		}
		editor->key (0, kKeyEscape);
		EXPECT_EQ (editor->frameState ().popupLevels, 0);
		EXPECT_TRUE (editCalls (handler ()).empty ()) << "looking through the menu sends nothing";
		editor.reset ();
	}
}

// Each settings submenu marks the item of its setting's value when the editor opens; toggles
// count as on only above one half.
TEST_F (SettingsMenu, CheckMarksShowTheSettingsValues)
{
	const struct
	{
		const char* name;
		ParamValue values[7];  // ids 43..49
		int32 checked[7];     // the marked item of submenus 1..7
	} cases[] = {
		{"defaults", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
		{"set", {1, 1, 0.5, 1, 1, 1, 1}, {1, 1, 2, 1, 1, 1, 1}},
		{"one half", {0, 0.5, 0.75, 0, 0, 0.5, 0.5}, {0, 0, 3, 0, 0, 0, 0}},
		{"just above one half", {0, 0.51, 0.25, 0, 0, 0.51, 0.51}, {0, 1, 1, 0, 0, 1, 1}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		for (int i = 0; i < 7; ++i)
			controller->setParamNormalized (kParamLanguage + i, c.values[i]);
		ASSERT_TRUE (open ());
		for (int i = 0; i < 7; ++i)
		{
			const ProbePopupLevel level = submenu (1 + i);
			EXPECT_EQ (level.checked, c.checked[i]) << "submenu " << kEnglishTitles[static_cast<size_t> (1 + i)];
			editor->key (0, kKeyEscape);
		}
		editor.reset ();
	}
}

//------------------------------------------------------------------------------------------------
// Choices

struct SettingChoice
{
	const char* name;
	int entry;
	int item;
	ParamID id;
	ParamValue value;
};

const SettingChoice kSettingChoices[] = {
	{"Japanese", kLanguageMenu, 1, kParamLanguage, 1.0},
	{"tooltips on", kTooltipsMenu, 1, kParamShowsTooltips, 1.0},
	{"zoom 125 %", kZoomMenu, 1, kParamZoom, 0.25},
	{"zoom 200 %", kZoomMenu, 4, kParamZoom, 1.0},
	{"circular knob mode", kKnobModeMenu, 1, kParamKnobMode, 1.0},
	{"linear SRC phase", kSrcPhaseMenu, 1, kParamSrcPhase, 1.0},
	{"latency notification on", kLatencyMenu, 1, kParamLatencyNotification, 1.0},
	{"cyclic clearing on", kCyclicMenu, 1, kParamCyclicClearCaches, 1.0},
};

TEST_F (SettingsMenu, SettingChoicesReachTheHostAsOneGestureOfTheirId)
{
	for (const SettingChoice& c : kSettingChoices)
	{
		SCOPED_TRACE (c.name);
		plugin = preparedInstance ();
		ASSERT_TRUE (plugin);
		controller = plugin->controller ();
		ASSERT_TRUE (open ());
		handler ().clear ();
		choose (c.entry, c.item);
		const auto calls = editCalls (handler ());
		ASSERT_EQ (calls.size (), 3u) << "beginEdit, one performEdit, endEdit: " << describe (calls);
		EXPECT_TRUE (isGesture (calls, c.id));
		EXPECT_EQ (calls[1].value, c.value);
		EXPECT_EQ (controller->getParamNormalized (c.id), c.value);
		// The submenu marks the new item.
		EXPECT_EQ (submenu (c.entry).checked, c.item);
		editor->key (0, kKeyEscape);
		editor.reset ();
	}
}

TEST_F (SettingsMenu, ChoosingTheCurrentItemSendsNothing)
{
	controller->setParamNormalized (kParamZoom, 0.5);
	controller->setParamNormalized (kParamSrcPhase, 1.0);
	controller->setParamNormalized (kParamShowsTooltips, 1.0);
	ASSERT_TRUE (open ());
	editor->plugFrame ().resizes.clear ();
	const struct
	{
		int entry, item;
	} current[] = {{kLanguageMenu, 0}, {kTooltipsMenu, 1}, {kZoomMenu, 2}, {kKnobModeMenu, 0},
	               {kSrcPhaseMenu, 1}, {kLatencyMenu, 0}, {kCyclicMenu, 0}};
	const size_t views = editor->views ().size ();
	for (const auto& c : current)
	{
		SCOPED_TRACE (kEnglishTitles[static_cast<size_t> (c.entry)]);
		handler ().clear ();
		EXPECT_EQ (submenu (c.entry).checked, c.item);
		ASSERT_TRUE (clickEntry (1, c.item));
		EXPECT_TRUE (handler ().calls ().empty ()) << describe (handler ().calls ());
		EXPECT_EQ (editor->frameState ().popupLevels, 0);
	}
	EXPECT_TRUE (editor->plugFrame ().resizes.empty ());
	EXPECT_EQ (editor->zoom (), 1.5);
	EXPECT_EQ (editor->views ().size (), views);
}

// A preset is chosen through the program-change parameter: the host hears no edit of it, but every
// value of the preset, each in its own gesture, and only for parameters it knows. The values are
// the ones the processor plays for that preset.
TEST_F (SettingsMenu, FactoryPresetsReportTheirValuesButNoProgramChangeEdit)
{
	for (int k = 0; k < 7; ++k)
	{
		SCOPED_TRACE ("preset " + std::to_string (k + 1));
		auto withEditor = startedInstance (processingSetup (48000, kSample32, 2, 256));
		auto reference = startedInstance (processingSetup (48000, kSample32, 2, 256));
		ASSERT_TRUE (withEditor && reference);
		plugin = std::move (withEditor);
		controller = plugin->controller ();
		ASSERT_TRUE (open ());
		handler ().clear ();
		choose (kPresets, k);

		const auto calls = editCalls (handler ());
		EXPECT_TRUE (gesturesOnlyForRegisteredIds ());
		std::set<ParamID> reported;
		ProcessBlock block (blockLayout (kSample32, 2, 256));
		for (size_t i = 0; i < calls.size (); i += 3)
		{
			ASSERT_LE (i + 3, calls.size ()) << describe (calls);
			const std::vector<HandlerCall> gesture (calls.begin () + static_cast<long> (i), calls.begin () + static_cast<long> (i + 3));
			const ParamID id = gesture[1].id;
			EXPECT_TRUE (isGesture (gesture, id));
			EXPECT_NE (id, kPresetParamID);
			EXPECT_TRUE (registered.count (id)) << id;
			EXPECT_EQ (gesture[1].value, controller->getParamNormalized (id)) << "id " << id;
			reported.insert (id);
			block.inputChanges ().add (id, gesture[1].value);
		}
		std::set<ParamID> expected = {kParamBypass, kParamInputSource, kParamGateThreshold};
		for (ParamID id = kParamType; id <= kParamCustom7th; ++id)
			expected.insert (id);
		EXPECT_EQ (reported, expected);
		EXPECT_NEAR (controller->getParamNormalized (kPresetParamID), (k + 1) / 23.0, 1e-12);

		// What the host heard, played, equals the preset the processor loads itself.
		ASSERT_EQ (block.process (*plugin->processor (), 256), kResultOk);
		ProcessBlock direct (blockLayout (kSample32, 2, 256));
		direct.inputChanges ().add (kPresetParamID, (k + 1) / 23.0);
		ASSERT_EQ (direct.process (*reference->processor (), 256), kResultOk);
		const auto heard = processorValues (*plugin), loaded = processorValues (*reference);
		ASSERT_FALSE (heard.empty () || loaded.empty ());
		for (ParamID id = kParamBypass; id <= kParamCustom7th; ++id)
			EXPECT_NEAR (heard[id], loaded[id], 1e-9) << "id " << id;

		// The editor shows the preset.
		EXPECT_NEAR (viewOf (*editor, "CKnob", kParamMix).value, controller->getParamNormalized (kParamMix), 1e-6);
		EXPECT_EQ (viewOf (*editor, "COptionMenu", kParamType).value,
		           static_cast<float> (controller->normalizedParamToPlain (kParamType, controller->getParamNormalized (kParamType))));
		editor.reset ();
		plugin.reset ();
	}
}

TEST_F (SettingsMenu, ResetSendsTheClearMessageAndAboutShowsThePanel)
{
	ASSERT_TRUE (open ());
	const size_t clears = plugin->toProcessor ()->count ("Clear");
	handler ().clear ();
	chooseMain (kReset);
	auto calls = editCalls (handler ());
	ASSERT_EQ (calls.size (), 1u) << describe (calls);
	EXPECT_EQ (calls[0].kind, HandlerCall::PerformEdit);
	EXPECT_EQ (calls[0].id, kResetParamID);
	EXPECT_EQ (calls[0].value, 1.0);
	EXPECT_EQ (plugin->toProcessor ()->count ("Clear"), clears + 1) << "\"Clear\" went to the processor";

	handler ().clear ();
	chooseMain (kAbout);
	EXPECT_TRUE (handler ().calls ().empty ()) << describe (handler ().calls ());
	const auto views = editor->views ();
	const int about = indexOf (views, "CAbout");
	ASSERT_GE (about, 0);
	EXPECT_FALSE (views[static_cast<size_t> (about)].flags & ProbeView::kTransparent);
	EXPECT_TRUE (views[static_cast<size_t> (about)].flags & ProbeView::kMouseEnabled);
	EXPECT_EQ (plugin->toProcessor ()->count ("Clear"), clears + 1);
}

// Zoom: one request to the host's window with the new size, the frame at the new zoom and clicks
// that land where the user sees the controls.
TEST_F (SettingsMenu, ZoomTo150PercentResizesOnceAndHitsTheControls)
{
	ASSERT_TRUE (open ());
	editor->plugFrame ().resizes.clear ();
	handler ().clear ();
	choose (kZoomMenu, 2);
	ASSERT_EQ (editor->plugFrame ().resizes.size (), 1u);
	const ViewRect asked = editor->plugFrame ().resizes[0];
	EXPECT_EQ (asked.left, 0);
	EXPECT_EQ (asked.top, 0);
	EXPECT_EQ (asked.right, 780);
	EXPECT_EQ (asked.bottom, 465);
	ViewRect r;
	ASSERT_EQ (editor->view ()->getSize (&r), kResultOk);
	EXPECT_EQ (r.getWidth (), 780);
	EXPECT_EQ (r.getHeight (), 465);
	const ProbeFrame f = editor->frameState ();
	EXPECT_EQ (f.zoom, 1.5);
	EXPECT_EQ (f.width, 780);
	EXPECT_EQ (f.height, 465);
	editor->advance (100);
	EXPECT_NE (editor->pixel (779, 464), 0u);

	handler ().clear ();
	editor->click (kBypassRect.centreX (), kBypassRect.centreY ());
	EXPECT_TRUE (isGesture (editCalls (handler ()), kParamBypass));
	handler ().clear ();
	editor->drag (kMixKnob.centreX (), kMixKnob.centreY (), kMixKnob.centreX (), kMixKnob.centreY () + 20);
	EXPECT_TRUE (isGesture (editCalls (handler ()), kParamMix));
	const auto levels = openMenu (40, 30);
	ASSERT_EQ (levels.size (), 1u);
	EXPECT_EQ (levels[0].rect[0], 40);
	EXPECT_EQ (levels[0].rect[1], 30);
	editor->key (0, kKeyEscape);

	// And back to 100 %.
	choose (kZoomMenu, 0);
	ASSERT_EQ (editor->plugFrame ().resizes.size (), 2u);
	EXPECT_EQ (editor->plugFrame ().resizes[1].getWidth (), 520);
	EXPECT_EQ (editor->plugFrame ().resizes[1].getHeight (), 310);
	ASSERT_EQ (editor->view ()->getSize (&r), kResultOk);
	EXPECT_EQ (r.getWidth (), 520);
	EXPECT_EQ (r.getHeight (), 310);
	EXPECT_EQ (editor->zoom (), 1.0);
}

// While the editor asks the host for its new size (a zoom), the host may confirm that size or the
// current one with onSize before resizeView returns; any other size is refused then too.
TEST_F (SettingsMenu, WhileAZoomIsAskedForOnSizeTakesTheAskedOrTheCurrentSizeOnly)
{
	ASSERT_TRUE (open ());
	std::vector<std::pair<ViewRect, tresult>> answers;
	editor->plugFrame ().duringResize = [&] (IPlugView* view, const ViewRect& asked) {
		// Other sizes (the 125 % one among them), the current one, then the one asked for.
		for (ViewRect r : {ViewRect {0, 0, 1000, 600}, ViewRect {0, 0, 650, 387}, ViewRect {0, 0, 520, 311},
		                   ViewRect {0, 0, 520, 310}, ViewRect {10, 20, 10 + 780, 20 + 465}, asked, ViewRect {0, 0, 520, 310}})
			answers.emplace_back (r, view->onSize (&r));
	};
	choose (kZoomMenu, 2);
	const tresult expected[] = {kResultFalse, kResultFalse, kResultFalse, kResultTrue, kResultTrue, kResultTrue, kResultFalse};
	ASSERT_EQ (answers.size (), std::size (expected));
	for (size_t i = 0; i < answers.size (); ++i)
	{
		const ViewRect& r = answers[i].first;
		EXPECT_EQ (answers[i].second, expected[i]) << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom;
	}
	ViewRect size;
	ASSERT_EQ (editor->view ()->getSize (&size), kResultOk);
	EXPECT_EQ (size.getWidth (), 780);
	EXPECT_EQ (size.getHeight (), 465);
	EXPECT_EQ (editor->zoom (), 1.5);
	// Once the request is over, only the new size is the editor's.
	editor->plugFrame ().duringResize = nullptr;
	for (ViewRect r : {ViewRect {0, 0, 520, 310}, ViewRect {0, 0, 780, 465}})
		EXPECT_EQ (editor->view ()->onSize (&r), r.getWidth () == 780 ? kResultTrue : kResultFalse);
}

TEST_F (SettingsMenu, ChoosingALanguageRelabelsTheMenuAndTheTooltipsAtOnce)
{
	ASSERT_TRUE (open ());
	const size_t views = editor->views ().size ();
	choose (kLanguageMenu, 1);
	auto menuTip = [this] () {
		const auto v = editor->views ();
		return std::string (v[static_cast<size_t> (indexOf (v, "CMenu"))].tooltip);
	};
	EXPECT_EQ (menuTip (), "右クリック: メニューの表示");
	EXPECT_STREQ (viewOf (*editor, "CKnob", kParamMix).tooltip, "ダイレクト音とエフェクト音のミックスバランスを調節します。");
	EXPECT_STREQ (viewOf (*editor, "CTextEdit", kParamMix).tooltip, "ダイレクト音とエフェクト音のミックスバランスを調節します。");
	EXPECT_EQ (std::string (viewOf (*editor, "COptionMenu", kParamInputSource).tooltip).rfind ("インプットソースを選択します。", 0), 0u)
	    << "the input-source control was rebuilt in the new language";
	EXPECT_EQ (editor->views ().size (), views);
	auto levels = openMenu ();
	ASSERT_EQ (levels.size (), 1u);
	EXPECT_EQ (titlesOf (levels[0]), kJapaneseTitles);
	ASSERT_TRUE (hover (0, kKnobModeMenu));
	EXPECT_EQ (titlesOf (editor->popupLevels ()[1]), (std::vector<std::string> {"Linear: 垂直", "Circular: 円形"}));
	editor->key (0, kKeyEscape);

	choose (kLanguageMenu, 0);
	EXPECT_EQ (menuTip (), "Right-click: Opens the menu");
	EXPECT_STREQ (viewOf (*editor, "CKnob", kParamMix).tooltip, "Adjusts the mix balance between the dry and effect signals.");
	levels = openMenu ();
	ASSERT_EQ (levels.size (), 1u);
	EXPECT_EQ (titlesOf (levels[0]), kEnglishTitles);
	ASSERT_TRUE (hover (0, kSrcPhaseMenu));
	EXPECT_EQ (titlesOf (editor->popupLevels ()[1]), (std::vector<std::string> {"Minimum Phase", "Linear Phase"}));
	editor->key (0, kKeyEscape);
}

TEST_F (SettingsMenu, TooltipChoiceSwitchesTheFramesTooltips)
{
	ASSERT_TRUE (open ());
	EXPECT_FALSE (editor->frameState ().tooltipsEnabled);
	choose (kTooltipsMenu, 1);
	EXPECT_TRUE (editor->frameState ().tooltipsEnabled);
	EXPECT_EQ (editor->frameState ().tooltipDelay, 1000u);
	editor->mouseMove (kMixKnob.centreX (), kMixKnob.centreY ());
	editor->advance (1100);
	EXPECT_STRNE (editor->frameState ().shownTooltip, "");
	choose (kTooltipsMenu, 0);
	EXPECT_FALSE (editor->frameState ().tooltipsEnabled);
	EXPECT_STREQ (editor->frameState ().shownTooltip, "");
}

// "Knob Mode" is only stored: the knobs keep following the controller's knob mode (linear).
TEST_F (SettingsMenu, KnobModeChoiceLeavesTheKnobsAlone)
{
	ASSERT_TRUE (open ());
	choose (kKnobModeMenu, 1);
	controller->setParamNormalized (kParamMix, 0.25);
	handler ().clear ();
	editor->click (kMixKnob.centreX (), kMixKnob.top + 2);
	for (const HandlerCall& c : editCalls (handler ()))
		EXPECT_NE (c.kind, HandlerCall::PerformEdit) << "a press set the knob as in circular mode";
}

// Latency notification and SRC phase, chosen in the menu, in a host that passes the edits it
// hears on to the processor (the performEdit value goes into a block): the processor plays the
// new setting, and the host hears that the latency changed.
TEST_F (SettingsMenu, LatencySettingsReachTheProcessorAndTheHostHearsOfTheNewLatency)
{
	plugin = startedInstance (processingSetup (96000, kSample32, 2, 256));
	ASSERT_TRUE (plugin);
	controller = plugin->controller ();
	ASSERT_TRUE (open ());
	ProcessBlock block (blockLayout (kSample32, 2, 256));
	block.fillInputs (0.1);
	IAudioProcessor& processor = *plugin->processor ();
	EXPECT_EQ (processor.getLatencySamples (), 0u) << "notification is off";

	// The host delivers what it heard and plays on.
	auto deliver = [&] (ParamID id) {
		const auto calls = editCalls (handler ());
		ASSERT_TRUE (isGesture (calls, id));
		ASSERT_EQ (calls.size (), 3u) << describe (calls);
		block.inputChanges ().add (id, calls[1].value);
		for (int b = 0; b < 60; ++b)
			ASSERT_EQ (block.process (processor, 256), kResultOk);
	};

	handler ().clear ();
	choose (kLatencyMenu, 1);
	deliver (kParamLatencyNotification);
	const uint32 minimumPhase = processor.getLatencySamples ();
	EXPECT_GT (minimumPhase, 0u);
	EXPECT_TRUE (handler ().restartFlags () & kLatencyChanged);

	handler ().clear ();
	choose (kSrcPhaseMenu, 1);
	deliver (kParamSrcPhase);
	EXPECT_EQ (processor.getLatencySamples (), minimumPhase + 62 - 8) << "the 96 kHz stages with linear phase";
	EXPECT_TRUE (handler ().restartFlags () & kLatencyChanged);

	handler ().clear ();
	choose (kLatencyMenu, 0);
	deliver (kParamLatencyNotification);
	EXPECT_EQ (processor.getLatencySamples (), 0u);
	EXPECT_TRUE (handler ().restartFlags () & kLatencyChanged);
}

// The menu is no parameter control: whatever is chosen, no gesture of −1 or of an id the host
// does not know.
TEST_F (SettingsMenu, NoChoiceBracketsAnUnknownId)
{
	ASSERT_TRUE (open ());
	handler ().clear ();
	for (const SettingChoice& c : kSettingChoices)
	{
		choose (c.entry, c.item);
		if (c.id == kParamZoom)
			choose (kZoomMenu, 0);
		if (c.id == kParamLanguage)
			choose (kLanguageMenu, 0);
	}
	choose (kPresets, 3);
	chooseMain (kReset);
	chooseMain (kAbout);
	EXPECT_TRUE (gesturesOnlyForRegisteredIds ());
	for (const HandlerCall& c : editCalls (handler ()))
		EXPECT_NE (c.id, static_cast<ParamID> (-1));
}

//------------------------------------------------------------------------------------------------
// Routing of the right click

TEST_F (SettingsMenu, RightClickOnTheBarePanelOpensTheMenuWhereThePointerIs)
{
	const struct
	{
		const char* name;
		double x, y;
		int32 buttons;
		bool opens;
	} cases[] = {
		{"right button", kBareX, kBareY, kRight, true},
		{"right button with shift", 10, 60, kRight | kShiftKey, true},
		{"right button with control", 200, 70, kRight | kControlKey, true},
		{"right button with alt", kBareX, kBareY, kRight | kAltKey, true},
		{"left button", kBareX, kBareY, kLeft, false},
		{"middle button", kBareX, kBareY, kMiddle, false},
		{"right and left buttons", kBareX, kBareY, kRight | kLeft, false},
		{"right and middle buttons", kBareX, kBareY, kRight | kMiddle, false},
		{"right button on the Mix knob", kMixKnob.centreX (), kMixKnob.centreY (), kRight, false},
		{"right button on the bypass button", kBypassRect.centreX (), kBypassRect.centreY (), kRight, false},
		{"right button on the Mix field", 454, 155, kRight, false},
		{"right button on the gate slider", 406, 192, kRight, false},
		{"right button on the effect-type menu", 323, 50, kRight, false},
	};
	ASSERT_TRUE (open ());
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		handler ().clear ();
		const auto levels = openMenu (c.x, c.y, c.buttons);
		const bool settings = !levels.empty () && titlesOf (levels[0]) == kEnglishTitles;
		EXPECT_EQ (settings, c.opens);
		if (c.opens && settings)
		{
			EXPECT_EQ (levels[0].rect[0], c.x) << "the menu opens at the pointer";
			EXPECT_EQ (levels[0].rect[1], c.y);
		}
		EXPECT_TRUE (editCalls (handler ()).empty ()) << describe (editCalls (handler ()));
		editor->key (0, kKeyEscape);
		EXPECT_EQ (editor->frameState ().popupLevels, 0);
	}
}

//------------------------------------------------------------------------------------------------
// About panel

/** The about panel's picture and labels: the views above the CAbout view. */
struct AboutContents
{
	int pictures = 0;
	std::vector<ProbeView> labels;
};

AboutContents aboutContents (const EditorSession& editor)
{
	AboutContents out;
	const auto views = editor.views ();
	const int about = indexOf (views, "CAbout");
	for (size_t i = static_cast<size_t> (about + 1); about >= 0 && i < views.size (); ++i)
	{
		if (std::string (views[i].className) == "CTabView" && sameRect (views[i], {0, 0, 520, 310}))
			++out.pictures;
		else if (std::string (views[i].className) == "CTextLabel")
			out.labels.push_back (views[i]);
	}
	return out;
}

bool startsWith (const std::string& s, const std::string& prefix)
{
	return s.rfind (prefix, 0) == 0;
}

bool endsWith (const std::string& s, const std::string& suffix)
{
	return s.size () >= suffix.size () && s.compare (s.size () - suffix.size (), suffix.size (), suffix) == 0;
}

bool contains (const std::string& s, const std::string& part)
{
	return s.find (part) != std::string::npos;
}

TEST_F (SettingsMenu, AboutPanelShowsItsLinesInBothLanguagesAtEveryZoom)
{
	std::vector<std::string> english;
	for (const ParamValue zoom : {0.0, 1.0})
		for (const int language : {0, 1})
		{
			SCOPED_TRACE (std::string (language ? "Japanese" : "English") + " at zoom " + std::to_string (zoom));
			controller->setParamNormalized (kParamLanguage, language);
			controller->setParamNormalized (kParamZoom, zoom);
			ASSERT_TRUE (open ());
			chooseMain (kAbout);
			const AboutContents about = aboutContents (*editor);
			EXPECT_EQ (about.pictures, 1);
			ASSERT_EQ (about.labels.size (), 7u) << "every notice stands on one line";
			std::vector<std::string> lines;
			for (size_t n = 0; n < about.labels.size (); ++n)
			{
				const ProbeView& label = about.labels[n];
				lines.push_back (label.text);
				EXPECT_EQ (label.rect[0], 20) << label.text;
				EXPECT_EQ (label.rect[1], 70 + 20.0 * n) << label.text;
				EXPECT_EQ (label.rect[3], 90 + 20.0 * n) << label.text;
				EXPECT_GT (label.rect[2], 20) << label.text;
				EXPECT_LE (label.rect[2], 520) << "the line runs off the panel: " << label.text;
			}
			EXPECT_EQ (lines[0], "version: 1.0.2.11");
			EXPECT_TRUE (contains (lines[1], "Brindle Moth")) << lines[1];
			EXPECT_EQ (lines[2], "VST is a trademark of Steinberg Media Technologies GmbH.");
			EXPECT_TRUE (startsWith (lines[3], "\"FFTW")) << lines[3];
			EXPECT_FALSE (contains (lines[3], "OTFFT")) << "the credit names the FFT library that is linked";
			EXPECT_TRUE (contains (lines[5], "GNU GPL")) << lines[5];
			EXPECT_TRUE (contains (lines[6], "LICENSE")) << lines[6];
			if (language == 0)
			{
				EXPECT_TRUE (endsWith (lines[3], " is used to perform FFT.")) << lines[3];
				EXPECT_EQ (lines[4], "\"SLEEF\" is used.");
				EXPECT_TRUE (contains (lines[5], "version 3 or later")) << lines[5];
				EXPECT_TRUE (contains (lines[6], "no warranty")) << lines[6];
				english = lines;
			}
			else
			{
				EXPECT_TRUE (endsWith (lines[3], "を FFT の演算で使用しています。")) << lines[3];
				EXPECT_EQ (lines[4], "\"SLEEF\" を使用しています。");
				ASSERT_EQ (english.size (), 7u);
				for (size_t n = 0; n < 3; ++n)
					EXPECT_EQ (lines[n], english[n]) << "lines 0 to 2 are the same in both languages";
				EXPECT_EQ (lines[3].substr (0, lines[3].find ("\" ") + 1), english[3].substr (0, english[3].find ("\" ") + 1));
			}
			editor.reset ();
		}
}

TEST_F (SettingsMenu, AboutPanelClosesOnlyByALeftClickInItsCorner)
{
	const struct
	{
		const char* name;
		double x, y;
		int32 buttons;
		bool closes;
	} clicks[] = {
		{"left of the corner", 400, 10, kLeft, false},
		{"below the corner", 500, 40, kLeft, false},
		{"just left of the corner", 494, 10, kLeft, false},
		{"right button in the corner", 500, 10, kRight, false},
		{"left and right buttons in the corner", 500, 10, kLeft | kRight, false},
		{"on the bypass button", kBypassRect.centreX (), kBypassRect.centreY (), kLeft, false},
		{"on the Mix knob", kMixKnob.centreX (), kMixKnob.centreY (), kLeft, false},
		{"left button in the corner with shift", 500, 10, kLeft | kShiftKey, true},
		{"left button in the corner", 500, 10, kLeft, true},
		{"corner's inner edge", 495.5, 24.5, kLeft, true},
	};
	for (const ParamValue zoom : {0.0, 1.0})
		for (const auto& c : clicks)
		{
			SCOPED_TRACE (std::string (c.name) + " at zoom " + std::to_string (zoom));
			controller->setParamNormalized (kParamZoom, zoom);
			ASSERT_TRUE (open ());
			chooseMain (kAbout);
			ASSERT_EQ (aboutContents (*editor).labels.size (), 7u);
			handler ().clear ();
			editor->click (c.x, c.y, c.buttons);
			EXPECT_TRUE (handler ().calls ().empty ()) << "a click on the about panel reached the editor: "
			                                          << describe (handler ().calls ());
			EXPECT_EQ (editor->frameState ().popupLevels, 0);
			const AboutContents after = aboutContents (*editor);
			const auto views = editor->views ();
			const ProbeView& about = views[static_cast<size_t> (indexOf (views, "CAbout"))];
			if (c.closes)
			{
				EXPECT_EQ (after.pictures, 0);
				EXPECT_TRUE (after.labels.empty ());
				EXPECT_TRUE (about.flags & ProbeView::kTransparent);
				EXPECT_FALSE (about.flags & ProbeView::kMouseEnabled);
				// The controls take clicks again.
				editor->click (kBypassRect.centreX (), kBypassRect.centreY ());
				EXPECT_TRUE (isGesture (editCalls (handler ()), kParamBypass));
			}
			else
			{
				EXPECT_EQ (after.pictures, 1);
				EXPECT_EQ (after.labels.size (), 7u);
			}
			editor.reset ();
		}
}

TEST_F (SettingsMenu, AboutPanelOpensAgainInTheOtherLanguage)
{
	ASSERT_TRUE (open ());
	chooseMain (kAbout);
	auto about = aboutContents (*editor);
	ASSERT_EQ (about.labels.size (), 7u);
	EXPECT_STREQ (about.labels[4].text, "\"SLEEF\" is used.");
	editor->click (500, 10);
	ASSERT_TRUE (aboutContents (*editor).labels.empty ());
	const size_t views = editor->views ().size ();

	choose (kLanguageMenu, 1);
	chooseMain (kAbout);
	about = aboutContents (*editor);
	ASSERT_EQ (about.labels.size (), 7u);
	EXPECT_STREQ (about.labels[4].text, "\"SLEEF\" を使用しています。");
	EXPECT_EQ (about.pictures, 1);
	editor->click (500, 10);
	EXPECT_EQ (editor->views ().size (), views) << "closing left nothing behind";
}

//------------------------------------------------------------------------------------------------
// Closing the editor with the menu open or the about panel shown

TEST_F (SettingsMenu, ClosingTheEditorWithTheMenuOpenOrTheAboutShownSendsNothing)
{
	const struct
	{
		const char* name;
		void (*setUp) (SettingsMenu& t);
	} cases[] = {
		{"main menu open", [] (SettingsMenu& t) { t.openMenu (); }},
		{"zoom submenu open",
		 [] (SettingsMenu& t) {
			 t.openMenu ();
			 t.hover (0, kZoomMenu);
		 }},
		{"preset submenu open with an item under the pointer",
		 [] (SettingsMenu& t) {
			 t.openMenu ();
			 t.hover (0, kPresets);
			 t.hover (1, 2);
		 }},
		{"about panel shown", [] (SettingsMenu& t) { t.chooseMain (kAbout); }},
	};
	size_t freshViews = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		ASSERT_TRUE (open ());
		if (!freshViews)
			freshViews = editor->views ().size ();
		c.setUp (*this);
		handler ().clear ();
		plugin->toProcessor ()->clear ();
		editor->close ();
		EXPECT_TRUE (handler ().calls ().empty ()) << describe (handler ().calls ());
		EXPECT_TRUE (plugin->toProcessor ()->messageIds ().empty ());
		editor.reset ();

		// The next editor starts without a menu or a panel.
		ASSERT_TRUE (open ());
		EXPECT_EQ (editor->frameState ().popupLevels, 0);
		EXPECT_EQ (editor->views ().size (), freshViews);
		EXPECT_EQ (aboutContents (*editor).pictures, 0);
		const auto levels = openMenu ();
		ASSERT_EQ (levels.size (), 1u);
		editor->key (0, kKeyEscape);
		editor.reset ();
	}
}

//------------------------------------------------------------------------------------------------
// Hosts that drop the editor's edits of the settings (Ardour lists, saves and passes on only the
// parameters it can automate) and hosts that pass every edit on

/** The host's control list, Ardour's way: the automatable (and read-only) parameters. */
void forwardLikeArdour (Host::PluginInstance& plugin)
{
	plugin.handler ().forwardEdits (Host::automatableOrReadOnlyIds (*plugin.controller ()));
}

/** Blocks of a tone, with the edits the host forwards going into the first block. */
void play (Host::PluginInstance& plugin, ProcessBlock& block, int blocks)
{
	for (int b = 0; b < blocks; ++b)
	{
		plugin.handler ().deliverEdits (block.inputChanges ());
		block.generateInputs (256, [b] (int32, int32 i) { return 0.3 * std::sin (0.05 * (256 * b + i)); });
		ASSERT_EQ (block.process (*plugin.processor (), 256), kResultOk);
	}
}

// Every setting chosen in the menu is what the processor plays and saves, though the host hears
// the edit and drops it, even when the host saves before any block ran; a new instance loaded
// from that state (the component state only, as Ardour loads it) opens its editor with it.
TEST_F (SettingsMenu, EveryChoiceReachesTheProcessorAndItsStateInAHostThatDropsTheEdit)
{
	// Processor and controller start from one state: the table's defaults (tooltips on), English.
	std::vector<double> start = defaultValues ();
	start[kParamLanguage] = 0.0;
	const std::vector<char> startState = makeState (start);
	const SettingChoice choices[] = {
		{"Japanese", kLanguageMenu, 1, kParamLanguage, 1.0},
		{"tooltips off", kTooltipsMenu, 0, kParamShowsTooltips, 0.0},
		{"zoom 125 %", kZoomMenu, 1, kParamZoom, 0.25},
		{"zoom 200 %", kZoomMenu, 4, kParamZoom, 1.0},
		{"circular knob mode", kKnobModeMenu, 1, kParamKnobMode, 1.0},
		{"linear SRC phase", kSrcPhaseMenu, 1, kParamSrcPhase, 1.0},
		{"latency notification on", kLatencyMenu, 1, kParamLatencyNotification, 1.0},
		{"cyclic clearing on", kCyclicMenu, 1, kParamCyclicClearCaches, 1.0},
	};
	for (bool started : {true, false})
		for (const SettingChoice& c : choices)
		{
			SCOPED_TRACE (std::string (c.name) + (started ? ", processing" : ", not processing"));
			plugin = newInstance ();
			ASSERT_TRUE (plugin);
			if (started)
				ASSERT_EQ (plugin->start (processingSetup (96000, kSample32, 2, 256)), kResultOk);
			else
				plugin->setupProcessing (96000, kSample32, 256);
			ASSERT_EQ (plugin->setState (startState), kResultOk);
			ASSERT_EQ (plugin->setComponentState (startState), kResultOk);
			controller = plugin->controller ();
			forwardLikeArdour (*plugin);
			ASSERT_TRUE (open ());
			handler ().clear ();
			choose (c.entry, c.item);
			EXPECT_TRUE (isGesture (editCalls (handler ()), c.id));
			EXPECT_EQ (handler ().pendingEdits (), 0u) << "the host dropped the edit";

			// Saved before a block ran, and after blocks.
			const double chosen = c.item;
			EXPECT_EQ (processorValues (*plugin)[c.id], chosen);
			if (started)
			{
				ProcessBlock block (blockLayout (kSample32, 2, 256));
				play (*plugin, block, 4);
				EXPECT_EQ (processorValues (*plugin)[c.id], chosen);
			}
			std::vector<char> saved;
			ASSERT_EQ (plugin->getState (saved), kResultOk);
			editor.reset ();
			plugin.reset ();

			// Loaded into a new instance: the processor's state and the controller's values from
			// it, the editor at the setting.
			plugin = newInstance ();
			ASSERT_TRUE (plugin);
			controller = plugin->controller ();
			ASSERT_EQ (plugin->setState (saved), kResultOk);
			ASSERT_EQ (plugin->setComponentState (saved), kResultOk);
			EXPECT_EQ (processorValues (*plugin)[c.id], chosen);
			EXPECT_EQ (controller->getParamNormalized (c.id), c.value);
			ASSERT_TRUE (open ());
			EXPECT_EQ (submenu (c.entry).checked, c.item);
			editor->key (0, kKeyEscape);
			if (c.id == kParamZoom)
			{
				EXPECT_EQ (editor->zoom (), 1.0 + c.value);
				ViewRect r;
				ASSERT_EQ (editor->view ()->getSize (&r), kResultOk);
				EXPECT_EQ (r.getWidth (), static_cast<int32> ((1.0 + c.value) * 520));
			}
			if (c.id == kParamLanguage)
			{
				const auto levels = openMenu ();
				ASSERT_EQ (levels.size (), 1u);
				EXPECT_EQ (titlesOf (levels[0]), kJapaneseTitles);
				editor->key (0, kKeyEscape);
			}
			if (c.id == kParamShowsTooltips)
			{
				EXPECT_FALSE (editor->frameState ().tooltipsEnabled);
			}
			editor.reset ();
		}
}

// "Latency Notification" and "SRC Phase" chosen in the menu change the latency the processor
// reports though the host drops their edits, and the host hears kLatencyChanged each time, also
// when it does not process at the moment.
TEST_F (SettingsMenu, LatencySettingsChangeTheReportedLatencyInAHostThatDropsTheEdit)
{
	plugin = startedInstance (processingSetup (96000, kSample32, 2, 256));
	ASSERT_TRUE (plugin);
	controller = plugin->controller ();
	forwardLikeArdour (*plugin);
	ASSERT_TRUE (open ());
	ProcessBlock block (blockLayout (kSample32, 2, 256));
	IAudioProcessor& processor = *plugin->processor ();
	play (*plugin, block, 4);
	EXPECT_EQ (processor.getLatencySamples (), 0u) << "notification is off";

	handler ().clear ();
	choose (kLatencyMenu, 1);
	play (*plugin, block, 60);
	const uint32 minimumPhase = processor.getLatencySamples ();
	EXPECT_GT (minimumPhase, 0u);
	EXPECT_EQ (handler ().count (HandlerCall::RestartComponent), 1u);
	EXPECT_TRUE (handler ().restartFlags () & kLatencyChanged);

	handler ().clear ();
	choose (kSrcPhaseMenu, 1);
	play (*plugin, block, 60);
	EXPECT_EQ (processor.getLatencySamples (), minimumPhase + 62 - 8) << "the 96 kHz stages with linear phase";
	EXPECT_TRUE (handler ().restartFlags () & kLatencyChanged);

	handler ().clear ();
	choose (kLatencyMenu, 0);
	play (*plugin, block, 4);
	EXPECT_EQ (processor.getLatencySamples (), 0u);
	EXPECT_TRUE (handler ().restartFlags () & kLatencyChanged);

	// Processing stopped: the host hears of the change at once.
	plugin->stop ();
	handler ().clear ();
	choose (kLatencyMenu, 1);
	EXPECT_TRUE (handler ().restartFlags () & kLatencyChanged);
	EXPECT_EQ (processor.getLatencySamples (), minimumPhase + 62 - 8);
}

// "Reset" and the factory presets reach the processor in such a host too: the reset clears the
// chain (a tone's tail is gone in the next block), and a preset's values, each in the host's
// control list, are played as the processor would load the preset itself.
TEST_F (SettingsMenu, ResetAndPresetsReachTheProcessorInAHostThatDropsUnlistedEdits)
{
	const auto tailAfterTone = [this] (bool reset) {
		plugin = startedInstance (processingSetup (48000, kSample32, 2, 256));
		if (!plugin)
			return -1.0;
		controller = plugin->controller ();
		forwardLikeArdour (*plugin);
		if (!open ())
			return -1.0;
		ProcessBlock block (blockLayout (kSample32, 2, 256));
		play (*plugin, block, 40);
		if (reset)
		{
			handler ().clear ();
			chooseMain (kReset);
			EXPECT_EQ (handler ().pendingEdits (), 0u) << "the host knows no reset parameter";
		}
		block.fillInputs (0.0);
		EXPECT_EQ (block.process (*plugin->processor (), 256), kResultOk);
		double peak = 0;
		for (int32 c = 0; c < 2; ++c)
			for (int32 i = 0; i < 256; ++i)
				peak = std::max (peak, std::abs (block.outputSample (c, i)));
		editor.reset ();
		return peak;
	};
	EXPECT_GT (tailAfterTone (false), 1e-3) << "without a reset the tone's tail sounds";
	EXPECT_EQ (tailAfterTone (true), 0.0) << "the reset cleared the chain";

	for (int k : {1, 4, 6})
	{
		SCOPED_TRACE ("preset " + std::to_string (k + 1));
		plugin = startedInstance (processingSetup (48000, kSample32, 2, 256));
		auto reference = startedInstance (processingSetup (48000, kSample32, 2, 256));
		ASSERT_TRUE (plugin && reference);
		controller = plugin->controller ();
		forwardLikeArdour (*plugin);
		ASSERT_TRUE (open ());
		handler ().clear ();
		choose (kPresets, k);
		EXPECT_EQ (handler ().pendingEdits (), handler ().count (HandlerCall::PerformEdit)) << "every value is listed";
		ProcessBlock block (blockLayout (kSample32, 2, 256));
		play (*plugin, block, 2);
		ProcessBlock direct (blockLayout (kSample32, 2, 256));
		direct.inputChanges ().add (kPresetParamID, (k + 1) / 23.0);
		ASSERT_EQ (direct.process (*reference->processor (), 256), kResultOk);
		const auto played = processorValues (*plugin), loaded = processorValues (*reference);
		ASSERT_FALSE (played.empty () || loaded.empty ());
		for (ParamID id = kParamBypass; id <= kParamCustom7th; ++id)
			EXPECT_EQ (played[id], loaded[id]) << "id " << id;
		editor.reset ();
	}
}

// "Reset" chosen during playback clears the chain once, at the next block: the tone drops out for
// as long as the shifter takes to fill again. What the blocks take over later in the same way, a
// setting chosen in the menu or a loaded state, leaves the reset behind: the tone goes on.
TEST_F (SettingsMenu, AResetDuringPlaybackClearsTheChainOnceAndLaterHandOversDoNotCut)
{
	const struct
	{
		const char* name;
		std::function<void ()> handOver;
	} laterHandOvers[] = {
		{"another setting chosen in the menu", [this] { choose (kKnobModeMenu, 1); }},
		{"a state loaded",
		 [this] {
			 const std::vector<double> values = processorValues (*plugin);
			 ASSERT_FALSE (values.empty ());
			 ASSERT_EQ (plugin->setState (makeState (values)), kResultOk);
		 }},
	};
	constexpr int32 kBlock = 256;
	for (const auto& row : laterHandOvers)
	{
		SCOPED_TRACE (row.name);
		plugin = startedInstance (processingSetup (48000, kSample32, 2, kBlock));
		ASSERT_TRUE (plugin);
		controller = plugin->controller ();
		forwardLikeArdour (*plugin);
		ASSERT_TRUE (open ());
		ProcessBlock block (blockLayout (kSample32, 2, kBlock));
		std::vector<double> levels; // the output's level in each block
		auto play = [&] (int blocks) {
			for (int b = 0; b < blocks; ++b)
			{
				plugin->handler ().deliverEdits (block.inputChanges ());
				const auto start = static_cast<double> (levels.size () * kBlock);
				block.generateInputs (kBlock, [start] (int32, int32 i) { return 0.3 * std::sin (0.05 * (start + i)); });
				ASSERT_EQ (block.process (*plugin->processor (), kBlock), kResultOk);
				double sum = 0;
				for (int32 i = 0; i < kBlock; ++i)
					sum += block.outputSample (0, i) * block.outputSample (0, i);
				levels.push_back (std::sqrt (sum / kBlock));
			}
		};
		play (40);
		const double steady = levels.back ();
		ASSERT_GT (steady, 0.1);

		const size_t reset = levels.size ();
		const size_t clears = plugin->toProcessor ()->count ("Clear");
		chooseMain (kReset);
		ASSERT_EQ (plugin->toProcessor ()->count ("Clear"), clears + 1);
		play (40);
		const size_t later = levels.size ();
		row.handOver ();
		play (40);

		EXPECT_LT (*std::min_element (levels.begin () + reset, levels.begin () + reset + 2), 0.5 * steady)
		    << "the reset cleared the chain at the next block";
		for (size_t b = reset + 8; b < levels.size (); ++b)
			EXPECT_GT (levels[b], 0.8 * steady) << "block " << b << "; the reset came before block " << reset
			                                    << ", the later hand-over before block " << later;
		editor.reset ();
	}
}

// A host that passes every edit on gets each choice applied once: the processor hears it from
// the controller and again from the host, and plays and reports it once. The processor's own
// state and the host's changes of the controller's values are never sent back.
TEST_F (SettingsMenu, AHostThatForwardsTheEditsGetsEachChoiceAppliedOnce)
{
	plugin = startedInstance (processingSetup (96000, kSample32, 2, 256));
	ASSERT_TRUE (plugin);
	controller = plugin->controller ();
	handler ().forwardAllEdits ();
	ASSERT_TRUE (open ());
	ProcessBlock block (blockLayout (kSample32, 2, 256));
	IAudioProcessor& processor = *plugin->processor ();
	play (*plugin, block, 4);
	const size_t settingMessages = plugin->toProcessor ()->count ("Setting");

	const struct
	{
		int entry, item;
		ParamID id;
	} steps[] = {{kLatencyMenu, 1, kParamLatencyNotification}, {kSrcPhaseMenu, 1, kParamSrcPhase},
	             {kSrcPhaseMenu, 0, kParamSrcPhase},           {kLatencyMenu, 0, kParamLatencyNotification}};
	uint32 latencies[4] = {};
	for (size_t i = 0; i < 4; ++i)
	{
		SCOPED_TRACE (i);
		handler ().clear ();
		choose (steps[i].entry, steps[i].item);
		EXPECT_EQ (handler ().pendingEdits (), 1u);
		EXPECT_EQ (plugin->toProcessor ()->count ("Setting"), settingMessages + i + 1);
		play (*plugin, block, 60);
		EXPECT_EQ (handler ().count (HandlerCall::RestartComponent), 1u) << "one report of one change";
		EXPECT_EQ (processorValues (*plugin)[steps[i].id], static_cast<double> (steps[i].item));
		latencies[i] = processor.getLatencySamples ();
	}
	EXPECT_GT (latencies[0], 0u);
	EXPECT_EQ (latencies[1], latencies[0] + 62 - 8);
	EXPECT_EQ (latencies[2], latencies[0]);
	EXPECT_EQ (latencies[3], 0u);

	// No way back: loading the processor's state into the controller and the host's own changes
	// of the settings send the processor nothing.
	plugin->toProcessor ()->clear ();
	EXPECT_EQ (plugin->transferState (), kResultOk);
	for (ParamID id = kParamLanguage; id <= static_cast<ParamID> (kParamCyclicClearCaches); ++id)
		EXPECT_EQ (controller->setParamNormalized (id, 1.0), kResultOk);
	EXPECT_EQ (plugin->toProcessor ()->count ("Setting"), 0u);
	EXPECT_TRUE (plugin->toController ()->messageIds ().empty ());
}

} // namespace
} // namespace Tamso::Test
