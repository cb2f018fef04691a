// The plug-in's editor as a host shows it: created by the controller for "editor", opened
// off-screen through the test build's probe, driven with the mouse and the keyboard in editor
// units. What the host receives (beginEdit/performEdit/endEdit through its component handler),
// what the controller holds, and what the editor shows (views, texts, tooltips, pixels).

#include "EditorTestSupport.h"
#include "Parameters.h"

#include "pluginterfaces/gui/iplugview.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <algorithm>
#include <clocale>
#include <functional>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <locale>
#include <map>
#include <set>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::EditorSession;
using Tamso::Host::HandlerCall;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

//------------------------------------------------------------------------------------------------
// The panel's layout: every control with its tag, kind and rectangle (editor units), in the order
// in which the editor stacks them; the entry count of each option menu (−1 for other controls).
struct LayoutRow
{
	ParamID id;
	const char* className;
	Rect rect;
	int32 entries;
};

std::vector<LayoutRow> expectedLayout ()
{
	std::vector<LayoutRow> rows = {
		{kParamBypass, "COnOffButton", {183, 42, 212, 57}, -1},
		{kParamType, "COptionMenu", {283, 40, 363, 60}, 2},
		{kParamControlStart, "COptionMenu", {34, 92, 84, 112}, 53},
		{kParamControlEnd, "COptionMenu", {34, 145, 84, 165}, 53},
		{kParamControl, "CKnob", {121, 94, 166, 139}, -1},
		{kParamControl, "CTextEdit", {119, 145, 169, 165}, -1},
		{kParamHarmonyKey, "COptionMenu", {199, 94, 309, 114}, 12},
		{kParamHarmonyScale, "COptionMenu", {199, 145, 309, 165}, 11},
		{kParamAttackSens, "CKnob", {342, 94, 387, 139}, -1},
		{kParamAttackSens, "CTextEdit", {340, 145, 390, 165}, -1},
		{kParamMix, "CKnob", {431, 94, 476, 139}, -1},
		{kParamMix, "CTextEdit", {429, 145, 479, 165}, -1},
		{kParamProcessMode, "COptionMenu", {101, 182, 173, 202}, 3},
		{kParamTrackMode, "COptionMenu", {242, 182, 314, 202}, 3},
		{kParamGateThreshold, "CHorizontalSlider", {379, 184, 434, 201}, -1},
		{kParamGateThreshold, "CTextEdit", {446, 182, 486, 202}, -1},
	};
	// The custom-interval grid, filled column by column.
	const double columns[4] = {86, 206, 326, 446};
	const double gridRows[3] = {219, 246, 273};
	for (int c = 0; c < 4; ++c)
		for (int r = 0; r < 3; ++r)
			rows.push_back ({static_cast<ParamID> (kParamCustomTonic + 3 * c + r), "COptionMenu",
			                 {columns[c], gridRows[r], columns[c] + 40, gridRows[r] + 20}, 25});
	rows.push_back ({kParamInputSource, "COptionMenu", {407, 40, 487, 60}, 4});
	return rows;
}

constexpr Rect kBypassRect {183, 42, 212, 57};
constexpr Rect kMixKnob {431, 94, 476, 139};
constexpr Rect kMixField {429, 145, 479, 165};
constexpr Rect kGateSlider {379, 184, 434, 201};
constexpr Rect kInputRect {407, 40, 487, 60};
constexpr Rect kKeyMenu {199, 94, 309, 114};
// A spot of the panel where no control lies.
constexpr double kBareX = 260, kBareY = 20;

class Editor : public EditorTestBase
{
protected:
	/** The control of id (not its text field). */
	ProbeView control (ParamID id)
	{
		for (const ProbeView& v : editor->viewsWithTag (static_cast<int32> (id)))
			if (std::string (v.className) != "CTextEdit")
				return v;
		ADD_FAILURE () << "no control for id " << id;
		return ProbeView {};
	}

	ProbeView field (ParamID id) { return viewOf (*editor, "CTextEdit", static_cast<int32> (id)); }

	std::string text (ParamID id, ParamValue normalized) { return Host::valueText (*controller, id, normalized); }

	/** Sets a value the way a host does (automation, generic editor): the controller only. */
	void hostSets (ParamID id, ParamValue normalized) { controller->setParamNormalized (id, normalized); }

};

//------------------------------------------------------------------------------------------------
// Layout

TEST_F (Editor, EveryControlOfTheLayoutIsAtItsRectangleWithItsTagInStackingOrder)
{
	ASSERT_TRUE (open ());
	const auto views = editor->views ();
	ASSERT_GE (views.size (), 3u);
	EXPECT_STREQ (views.front ().className, "CTabView") << "the panel picture lies at the bottom";
	EXPECT_TRUE (sameRect (views.front (), {0, 0, 520, 310})) << rectText (views.front ().rect);
	EXPECT_STREQ (views[1].className, "CMenu") << "the settings menu lies right above the panel, below every control";
	EXPECT_TRUE (sameRect (views[1], {0, 0, 520, 310})) << rectText (views[1].rect);
	EXPECT_STREQ (views.back ().className, "CAbout") << "the about view lies above everything";
	EXPECT_TRUE (sameRect (views.back (), {0, 0, 520, 310})) << rectText (views.back ().rect);

	std::vector<ProbeView> tagged;
	for (const ProbeView& v : views)
		if (v.tag >= 0)
			tagged.push_back (v);
	const auto rows = expectedLayout ();
	ASSERT_EQ (tagged.size (), rows.size ()) << "views with a parameter tag";
	for (size_t i = 0; i < rows.size (); ++i)
	{
		SCOPED_TRACE ("row " + std::to_string (i) + ", id " + std::to_string (rows[i].id));
		const ProbeView& v = tagged[i];
		EXPECT_EQ (v.tag, static_cast<int32> (rows[i].id));
		EXPECT_STREQ (v.className, rows[i].className);
		EXPECT_TRUE (sameRect (v, rows[i].rect)) << rectText (v.rect);
		EXPECT_EQ (v.entries, rows[i].entries);
		EXPECT_TRUE (v.flags & ProbeView::kVisible);
		EXPECT_TRUE (v.flags & ProbeView::kMouseEnabled);
		if (rows[i].entries > 0)
		{
			EXPECT_EQ (v.minValue, 0.f);
			EXPECT_EQ (v.maxValue, static_cast<float> (rows[i].entries - 1));
		}
		else if (std::string (v.className) != "CTextEdit")
		{
			EXPECT_EQ (v.minValue, 0.f);
			EXPECT_EQ (v.maxValue, 1.f);
		}
	}

	EXPECT_EQ (countOf (views, "COptionMenu"), 20);
	EXPECT_EQ (countOf (views, "CKnob"), 3);
	EXPECT_EQ (countOf (views, "CHorizontalSlider"), 1);
	EXPECT_EQ (countOf (views, "COnOffButton"), 1);
	EXPECT_EQ (countOf (views, "CTextEdit"), 4) << "value displays of ids 8, 14, 18 and 19";
	EXPECT_EQ (views.size (), rows.size () + 3) << "panel, settings menu, controls, about view: nothing else at 48 kHz";
}

//------------------------------------------------------------------------------------------------
// Values from the controller to the editor

struct PushCase
{
	const char* name;
	ParamID id;
	ParamValue normalized;
	float controlValue;     // what the control shows
	const char* fieldText;  // value display text (nullptr: no display)
};

TEST_F (Editor, ControllerValuesMoveTheControlsAndTheirTexts)
{
	ASSERT_TRUE (open ());
	const PushCase cases[] = {
		{"bypass on", kParamBypass, 1.0, 1.f, nullptr},
		{"bypass above one half", kParamBypass, 0.6, 1.f, nullptr},
		{"bypass at one half is off", kParamBypass, 0.5, 0.f, nullptr},
		{"bypass just above one half", kParamBypass, 0.5001, 1.f, nullptr},
		{"bypass below one half", kParamBypass, 0.4, 0.f, nullptr},
		{"mix knob", kParamMix, 0.25, 0.25f, "25.00"},
		{"control knob", kParamControl, 0.123, 0.123f, "12.30"},
		{"attack knob", kParamAttackSens, 1.0, 1.f, "100.00"},
		{"gate slider", kParamGateThreshold, 0.3, 0.3f, "30.00"},
		{"gate slider minimum", kParamGateThreshold, 0.0, 0.f, "0.00"},
		{"key menu", kParamHarmonyKey, 5.0 / 11.0, 5.f, nullptr},
		{"last custom menu", kParamCustom7th, 1.0, 24.f, nullptr},
		{"input menu", kParamInputSource, 1.0 / 3.0, 1.f, nullptr},
		{"start menu", kParamControlStart, 40.0 / 52.0, 40.f, nullptr},
	};
	for (const PushCase& c : cases)
	{
		SCOPED_TRACE (c.name);
		handler ().clear ();
		hostSets (c.id, c.normalized);
		const ProbeView v = control (c.id);
		EXPECT_NEAR (v.value, c.controlValue, 1e-6);
		if (c.fieldText)
		{
			EXPECT_STREQ (field (c.id).text, c.fieldText);
		}
		if (v.entries > 0)
		{
			EXPECT_EQ (std::string (v.text), text (c.id, c.normalized)) << "the menu shows the item's title";
		}
		EXPECT_TRUE (editCalls (handler ()).empty ()) << "a value from the host goes back to nobody: " << describe (editCalls (handler ()));
	}
	// The slider's handle travels from x 379 (minimum) to x 427 (maximum).
	for (const auto& [normalized, left] : {std::pair {0.0, 379.0}, {1.0, 427.0}, {0.5, 403.0}})
	{
		hostSets (kParamGateThreshold, normalized);
		EXPECT_NEAR (control (kParamGateThreshold).handleRect[0], left, 1e-9) << normalized;
		EXPECT_NEAR (control (kParamGateThreshold).handleRect[2] - control (kParamGateThreshold).handleRect[0], 7, 1e-9);
	}
	// Settings are not pushed: Zoom from the host changes nothing while the editor is open.
	hostSets (kParamZoom, 1.0);
	EXPECT_EQ (editor->zoom (), 1.0);
}

// An option menu shows the item that the processor plays for the value the controller holds, for
// values between the items too.
TEST_F (Editor, OptionMenusShowTheItemTheProcessorPlays)
{
	auto started = startedInstance (processingSetup (48000, kSample32, 2, 256));
	ASSERT_TRUE (started);
	auto session = openEditor (*started);
	ASSERT_TRUE (session);
	ProcessBlock block (blockLayout (kSample32, 2, 256));
	const ParamID ids[] = {kParamType, kParamHarmonyKey, kParamControlStart, kParamCustomTonic, kParamProcessMode};
	const ParamValue values[] = {0.0, 0.02, 1.0 / 22.0, 0.26, 0.5, 0.74, 0.93, 0.999, 1.0};
	for (ParamID id : ids)
		for (ParamValue v : values)
		{
			SCOPED_TRACE ("id " + std::to_string (id) + " at " + std::to_string (v));
			started->controller ()->setParamNormalized (id, v);
			block.inputChanges ().add (id, v);
			ASSERT_EQ (block.process (*started->processor (), 256), kResultOk);
			const auto played = processorValues (*started);
			ASSERT_FALSE (played.empty ());
			auto shownBy = [id] (const EditorSession& e) {
				float shown = -1;
				for (const ProbeView& view : e.viewsWithTag (static_cast<int32> (id)))
					shown = view.value;
				return shown;
			};
			EXPECT_EQ (shownBy (*session), static_cast<float> (played[id])) << "pushed into the open editor";
			session.reset ();
			session = openEditor (*started);
			ASSERT_TRUE (session);
			EXPECT_EQ (shownBy (*session), static_cast<float> (played[id])) << "in a newly opened editor";
		}
}

// The editor opens with every control at the controller's value, not at the defaults.
TEST_F (Editor, OpensAtTheControllersValues)
{
	hostSets (kParamBypass, 1.0);
	hostSets (kParamMix, 0.3);
	hostSets (kParamGateThreshold, 0.75);
	hostSets (kParamHarmonyKey, 7.0 / 11.0);
	hostSets (kParamCustom4th, 0.5);
	hostSets (kParamInputSource, 1.0);
	ASSERT_TRUE (open ());
	EXPECT_EQ (control (kParamBypass).value, 1.f);
	EXPECT_NEAR (control (kParamMix).value, 0.3, 1e-6);
	EXPECT_STREQ (field (kParamMix).text, "30.00");
	EXPECT_NEAR (control (kParamGateThreshold).value, 0.75, 1e-6);
	EXPECT_STREQ (field (kParamGateThreshold).text, "75.00");
	EXPECT_EQ (control (kParamHarmonyKey).value, 7.f);
	EXPECT_EQ (control (kParamCustom4th).value, 12.f);
	EXPECT_EQ (control (kParamInputSource).value, 3.f);
	EXPECT_EQ (std::string (control (kParamInputSource).text), text (kParamInputSource, 1.0));
}

//------------------------------------------------------------------------------------------------
// Edits from the editor to the host

struct EditCase
{
	const char* name;
	ParamID id;
	ParamValue start;    // the value the host set before the gesture
	ParamValue expected; // the value the host hears at the end
	void (*gesture) (EditorSession& editor);
};

void clickBypass (EditorSession& e)
{
	e.click (kBypassRect.centreX (), kBypassRect.centreY ());
}

void chooseFourthKey (EditorSession& e)
{
	e.click (kKeyMenu.centreX (), kKeyMenu.centreY ());
	const auto levels = e.popupLevels ();
	if (levels.size () != 1 || levels[0].count != 12)
	{
		ADD_FAILURE () << "the key menu did not pop up with its 12 items";
		return;
	}
	const double* r = levels[0].itemRects[3];
	e.mouseMove ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
	e.click ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
}

void chooseLastCustomItem (EditorSession& e)
{
	e.click (466, 283); // the menu of id 31
	const auto levels = e.popupLevels ();
	if (levels.size () != 1 || levels[0].count != 25)
	{
		ADD_FAILURE () << "the custom menu did not pop up with its 25 items";
		return;
	}
	const double* r = levels[0].itemRects[24];
	e.click ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
}

void dragMixUp (EditorSession& e)
{
	e.drag (kMixKnob.centreX (), kMixKnob.centreY (), kMixKnob.centreX (), kMixKnob.centreY () - 50);
}

void clickGateRightEnd (EditorSession& e)
{
	e.click (433, kGateSlider.centreY ());
}

void typeControl (EditorSession& e)
{
	e.click (144, 155);
	e.type ("40");
	e.key (0, kKeyReturn);
}

TEST_F (Editor, EveryKindOfControlEditsItsParameterInOneGesture)
{
	const EditCase cases[] = {
		{"button click", kParamBypass, 0.0, 1.0, clickBypass},
		{"button click back", kParamBypass, 1.0, 0.0, clickBypass},
		{"option menu choice", kParamHarmonyKey, 0.0, 3.0 / 11.0, chooseFourthKey},
		{"custom menu choice", kParamCustom7th, 0.0, 1.0, chooseLastCustomItem},
		{"knob drag", kParamMix, 0.5, 0.75, dragMixUp},
		{"slider click", kParamGateThreshold, 0.5, 1.0, clickGateRightEnd},
		{"text field", kParamControl, 0.0, 0.4, typeControl},
	};
	ASSERT_TRUE (open ());
	for (const EditCase& c : cases)
	{
		SCOPED_TRACE (c.name);
		hostSets (c.id, c.start);
		handler ().clear ();
		c.gesture (*editor);
		const auto calls = editCalls (handler ());
		EXPECT_TRUE (isGesture (calls, c.id));
		EXPECT_NEAR (lastPerformed (calls), c.expected, 1e-6);
		EXPECT_NEAR (controller->getParamNormalized (c.id), c.expected, 1e-6) << "the controller holds what the host heard";
		const ProbeView v = control (c.id);
		const float shown = v.entries > 0 ? static_cast<float> (controller->normalizedParamToPlain (c.id, c.expected))
		                                  : static_cast<float> (c.expected);
		EXPECT_NEAR (v.value, shown, 1e-6);
		EXPECT_EQ (editor->frameState ().popupLevels, 0);
	}
}

// A factory preset the host loads while the user drags a knob (the host's program change, or
// its automation of it) reports the knob's parameter inside the drag's gesture: no gesture of an
// id begins while one of that id is open, and the drag's gesture ends only with the drag. The
// controller counts the open gestures of each id; an endEdit of an id with none open (a code
// path that ends twice) must leave that count as it was, or the preset's gesture would no longer
// join the drag's. No host interface ends a gesture: the controller's own paths call the SDK's
// EditController::endEdit, which it overrides, so the test calls it as they do.
TEST_F (Editor, APresetLoadedDuringADragReportsThatParameterInsideTheDrag)
{
	const struct
	{
		const char* name;
		bool strayEndEdit;
	} cases[] = {
		{"a drag", false},
		{"a drag after an endEdit of the knob's id with no gesture open", true},
	};
	ASSERT_TRUE (open ());
	for (const auto& row : cases)
	{
		SCOPED_TRACE (row.name);
		hostSets (kParamMix, 0.5);
		if (row.strayEndEdit)
			static_cast<EditController*> (controller)->endEdit (kParamMix);
		handler ().clear ();
		editor->mouseDown (kMixKnob.centreX (), kMixKnob.centreY (), kLeft);
		editor->mouseMove (kMixKnob.centreX (), kMixKnob.centreY () - 10, kLeft);
		controller->setParamNormalized (kPresetParamID, 3.0 / 23.0);
		controller->setParamNormalized (kPresetParamID, 5.0 / 23.0);
		editor->mouseMove (kMixKnob.centreX (), kMixKnob.centreY () - 20, kLeft);
		editor->mouseUp (kMixKnob.centreX (), kMixKnob.centreY () - 20);
		const auto calls = editCalls (handler ());
		std::map<ParamID, int> open;
		for (const HandlerCall& c : calls)
		{
			if (c.kind == HandlerCall::BeginEdit)
				EXPECT_EQ (open[c.id]++, 0) << "nested gesture of id " << c.id << ": " << describe (calls);
			else if (c.kind == HandlerCall::EndEdit)
				EXPECT_EQ (--open[c.id], 0) << describe (calls);
			else
				EXPECT_EQ (open[c.id], 1) << "an edit outside a gesture: " << describe (calls);
		}
		ASSERT_FALSE (calls.empty ());
		EXPECT_EQ (calls.front ().kind, HandlerCall::BeginEdit);
		EXPECT_EQ (calls.front ().id, kParamMix);
		EXPECT_EQ (calls.back ().kind, HandlerCall::EndEdit);
		EXPECT_EQ (calls.back ().id, kParamMix) << "the drag's gesture ends last";
		EXPECT_EQ (std::count_if (calls.begin (), calls.end (), [] (const HandlerCall& c) {
			           return c.kind == HandlerCall::BeginEdit && c.id == kParamMix;
		           }),
		           1);
		EXPECT_EQ (lastPerformed (calls), controller->getParamNormalized (kParamMix));
	}
}

// Ctrl-click returns a knob or the slider to the parameter's own default, not to the middle.
TEST_F (Editor, ResetGestureGoesToTheParametersDefault)
{
	ASSERT_TRUE (open ());
	const struct
	{
		ParamID id;
		Rect rect;
		ParamValue expected;
	} cases[] = {
		{kParamControl, {121, 94, 166, 139}, 0.0},
		{kParamAttackSens, {342, 94, 387, 139}, 0.5},
		{kParamMix, kMixKnob, 1.0},
		{kParamGateThreshold, kGateSlider, 0.5},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE ("id " + std::to_string (c.id));
		auto info = Host::findParameter (*controller, c.id);
		ASSERT_TRUE (info);
		EXPECT_EQ (info->info.defaultNormalizedValue, c.expected);
		hostSets (c.id, 0.3);
		handler ().clear ();
		editor->click (c.rect.centreX (), c.rect.centreY (), kLeft | kControlKey);
		const auto calls = editCalls (handler ());
		EXPECT_TRUE (isGesture (calls, c.id));
		EXPECT_NEAR (lastPerformed (calls), c.expected, 1e-6);
		EXPECT_NEAR (control (c.id).value, c.expected, 1e-6);
	}
}

// A control's gesture reaches the host only for a parameter the host knows; for any other tag
// (−1, the ids the controller leaves unregistered, the reset request, ids past the table) the
// host hears neither beginEdit nor endEdit.
TEST_F (Editor, GesturesReachTheHostOnlyForRegisteredIds)
{
	const struct
	{
		const char* name;
		int32 tag;
		bool reaches;
	} cases[] = {
		{"Bypass", kParamBypass, true},
		{"Mix", kParamMix, true},
		{"Language (a setting of the menu)", kParamLanguage, true},
		{"Cyclic Clear Caches (the last setting)", kParamCyclicClearCaches, true},
		{"-1", -1, false},
		{"SRC (N/A)", kParamSrc, false},
		{"Custom Default (N/A)", kParamCustomDefault, false},
		{"Reserve10 (N/A)", kParamReserve10, false},
		{"the first id past the table", kNumParams, false},
		{"the reset request 'rest'", static_cast<int32> (kResetParamID), false},
		{"the largest id", 0x7FFFFFFF, false},
	};
	std::set<ParamID> registered;
	for (const Host::ParameterEntry& p : Host::listParameters (*controller))
		registered.insert (p.info.id);
	ASSERT_TRUE (open ());
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		ASSERT_EQ (registered.count (static_cast<ParamID> (c.tag)) == 1, c.reaches) << "the host's list disagrees";
		handler ().clear ();
		ASSERT_EQ (editor->editorProbe ()->gesture (c.tag), kResultOk);
		const auto calls = editCalls (handler ());
		if (c.reaches)
		{
			ASSERT_EQ (calls.size (), 2u) << describe (calls);
			EXPECT_EQ (calls[0].kind, HandlerCall::BeginEdit);
			EXPECT_EQ (calls[1].kind, HandlerCall::EndEdit);
			EXPECT_EQ (calls[0].id, static_cast<ParamID> (c.tag));
			EXPECT_EQ (calls[1].id, static_cast<ParamID> (c.tag));
		}
		else
		{
			EXPECT_TRUE (calls.empty ()) << describe (calls);
		}
	}
}

//------------------------------------------------------------------------------------------------
// Text fields

struct TypingCase
{
	const char* typed;
	ParamValue expected;
	const char* shown;
};

TEST_F (Editor, TypingIntoTheMixFieldSetsMixAndMovesTheKnob)
{
	const TypingCase cases[] = {
		{"150", 1.0, "100.00"}, {"50", 0.5, "50.00"},       {"-3", 0.0, "0.00"},     {"0.5", 0.005, "0.50"},
		{"99.99", 0.9999, "99.99"}, {" 25 ", 0.25, "25.00"}, {"+75", 0.75, "75.00"}, {".5", 0.005, "0.50"},
		{"1e1", 0.1, "10.00"},  {"1e99", 1.0, "100.00"},    {"-1e99", 0.0, "0.00"},  {"1e-50", 0.0, "0.00"},
	};
	ASSERT_TRUE (open ());
	for (const TypingCase& c : cases)
	{
		SCOPED_TRACE (c.typed);
		hostSets (kParamMix, 0.3);
		handler ().clear ();
		editor->click (kMixField.centreX (), kMixField.centreY ());
		ProbeView f = field (kParamMix);
		EXPECT_TRUE (f.flags & ProbeView::kEditing);
		EXPECT_TRUE (f.flags & ProbeView::kFocused);
		EXPECT_STREQ (f.text, "30.00") << "editing starts from the shown text";
		editor->type (c.typed);
		EXPECT_STREQ (field (kParamMix).text, c.typed) << "typing replaces the selected text";
		EXPECT_TRUE (editCalls (handler ()).empty ()) << "nothing is sent before Return";
		editor->key (0, kKeyReturn);
		const auto calls = editCalls (handler ());
		ASSERT_TRUE (isGesture (calls, kParamMix));
		EXPECT_EQ (calls.size (), 3u) << describe (calls);
		EXPECT_NEAR (lastPerformed (calls), c.expected, 1e-7);
		EXPECT_NEAR (controller->getParamNormalized (kParamMix), c.expected, 1e-7);
		EXPECT_NEAR (control (kParamMix).value, c.expected, 1e-7) << "the knob follows the field";
		f = field (kParamMix);
		EXPECT_FALSE (f.flags & ProbeView::kEditing);
		EXPECT_STREQ (f.text, c.shown) << "the field shows the controller's text for the new value";
	}
}

// A text that is not a number as a whole (spaces around it aside) is a slip of the keys, not a
// value: the field keeps the value it had, shows its text again and sends the host nothing,
// whether Return or a click elsewhere ends the edit.
TEST_F (Editor, TypedTextThatIsNoNumberKeepsTheValue)
{
	const char* const texts[] = {"abc", "5O",  "--50", "+-5", "12.5 %", "50,5", "5 0",  "1e",
	                             "0x10", "inf", "nan",  ".",   "-",      "",     "   ", "７５"};
	ASSERT_TRUE (open ());
	for (bool byReturn : {true, false})
		for (const char* typed : texts)
		{
			SCOPED_TRACE (std::string ("\"") + typed + "\"" + (byReturn ? " + Return" : " + click elsewhere"));
			hostSets (kParamMix, 0.75);
			handler ().clear ();
			editor->click (kMixField.centreX (), kMixField.centreY ());
			editor->key (0, 1 /* backspace: the selected text goes, "" stays empty */);
			editor->type (typed);
			EXPECT_STREQ (field (kParamMix).text, typed);
			if (byReturn)
				editor->key (0, kKeyReturn);
			else
				editor->click (kBareX, kBareY);
			EXPECT_TRUE (editCalls (handler ()).empty ()) << describe (editCalls (handler ()));
			EXPECT_EQ (controller->getParamNormalized (kParamMix), 0.75);
			EXPECT_NEAR (control (kParamMix).value, 0.75, 1e-7) << "the knob stays";
			const ProbeView f = field (kParamMix);
			EXPECT_FALSE (f.flags & ProbeView::kEditing);
			EXPECT_STREQ (f.text, "75.00") << "the field shows the kept value";
		}
}

TEST_F (Editor, EscapeRevertsWithoutAnEditAndAClickElsewhereCommits)
{
	ASSERT_TRUE (open ());
	hostSets (kParamMix, 0.3);
	handler ().clear ();

	editor->click (kMixField.centreX (), kMixField.centreY ());
	editor->type ("70");
	editor->key (0, kKeyEscape);
	EXPECT_TRUE (editCalls (handler ()).empty ()) << describe (editCalls (handler ()));
	EXPECT_NEAR (controller->getParamNormalized (kParamMix), 0.3, 1e-9);
	EXPECT_STREQ (field (kParamMix).text, "30.00");
	EXPECT_FALSE (field (kParamMix).flags & ProbeView::kEditing);

	// A click on the bare panel ends the edit and commits it.
	editor->click (kMixField.centreX (), kMixField.centreY ());
	editor->type ("70");
	editor->click (kBareX, kBareY);
	auto calls = editCalls (handler ());
	EXPECT_TRUE (isGesture (calls, kParamMix));
	EXPECT_NEAR (lastPerformed (calls), 0.7, 1e-7);
	EXPECT_STREQ (field (kParamMix).text, "70.00");

	// A click on another control commits first, then that control makes its own gesture.
	handler ().clear ();
	editor->click (kMixField.centreX (), kMixField.centreY ());
	editor->type ("20");
	clickBypass (*editor);
	calls = editCalls (handler ());
	ASSERT_EQ (calls.size (), 6u) << describe (calls);
	EXPECT_TRUE (isGesture ({calls.begin (), calls.begin () + 3}, kParamMix));
	EXPECT_NEAR (calls[1].value, 0.2, 1e-7);
	EXPECT_TRUE (isGesture ({calls.begin () + 3, calls.end ()}, kParamBypass));
}

TEST_F (Editor, TheEditBufferIsBounded)
{
	ASSERT_TRUE (open ());
	editor->click (kMixField.centreX (), kMixField.centreY ());
	editor->type (std::string (300, '7'));
	const ProbeView f = field (kParamMix);
	EXPECT_GT (std::strlen (f.text), 0u);
	EXPECT_LE (std::strlen (f.text), 64u);
	handler ().clear ();
	editor->key (0, kKeyReturn);
	EXPECT_NEAR (lastPerformed (editCalls (handler ())), 1.0, 1e-9);
}

//------------------------------------------------------------------------------------------------
// Knob and slider gestures

TEST_F (Editor, KnobDragInLinearModeMovesByTwoHundredUnitsForTheRange)
{
	const struct
	{
		const char* name;
		double dx, dy;
		int32 modifiers;
		ParamValue expected;
	} cases[] = {
		{"up", 0, -50, 0, 0.75},
		{"right", 50, 0, 0, 0.75},
		{"down past the end", 0, 150, 0, 0.0},
		{"up past the end", 0, -150, 0, 1.0},
		{"fine with shift", 0, -40, kShiftKey, 0.52},
	};
	ASSERT_TRUE (open ());
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		hostSets (kParamMix, 0.5);
		handler ().clear ();
		editor->drag (kMixKnob.centreX (), kMixKnob.centreY (), kMixKnob.centreX () + c.dx, kMixKnob.centreY () + c.dy,
		              kLeft | c.modifiers);
		const auto calls = editCalls (handler ());
		EXPECT_TRUE (isGesture (calls, kParamMix));
		EXPECT_NEAR (lastPerformed (calls), c.expected, 1e-5);
		EXPECT_NEAR (control (kParamMix).value, c.expected, 1e-5);
		EXPECT_STREQ (field (kParamMix).text, text (kParamMix, controller->getParamNormalized (kParamMix)).c_str ());
	}
}

// The knobs follow the controller's knob mode (which the host may change); the "Knob Mode" menu
// setting is only stored.
TEST_F (Editor, KnobsFollowTheControllersKnobMode)
{
	auto controller2 = plugin->controllerAs<IEditController2> ();
	ASSERT_TRUE (controller2);
	ASSERT_TRUE (open ());
	const double top = kMixKnob.top + 2, right = kMixKnob.right - 2;

	// Linear (as the controller starts), even with "Knob Mode" set to "Circular": a press alone
	// changes nothing.
	hostSets (kParamKnobMode, 1.0);
	hostSets (kParamMix, 0.25);
	handler ().clear ();
	editor->click (kMixKnob.centreX (), top);
	for (const HandlerCall& c : editCalls (handler ()))
		EXPECT_NE (c.kind, HandlerCall::PerformEdit) << "a press changed the value in linear mode";

	ASSERT_EQ (controller2->setKnobMode (kCircularMode), kResultTrue);
	const struct
	{
		double x, y;
		ParamValue expected;
	} presses[] = {{kMixKnob.centreX (), top, 0.5}, {right, kMixKnob.centreY (), 5.0 / 6.0}};
	for (const auto& p : presses)
	{
		hostSets (kParamMix, 0.25);
		handler ().clear ();
		editor->click (p.x, p.y);
		const auto calls = editCalls (handler ());
		EXPECT_TRUE (isGesture (calls, kParamMix));
		EXPECT_NEAR (lastPerformed (calls), p.expected, 0.01) << "circular mode: the value follows the angle";
	}
	controller2->setKnobMode (kLinearMode);
}

TEST_F (Editor, SliderClicksAtBothEndsAndTheMiddle)
{
	const struct
	{
		double x;
		ParamValue expected;
		double handleLeft;
		const char* shown;
	} cases[] = {{380, 0.0, 379, "0.00"}, {433, 1.0, 427, "100.00"}, {406.5, 0.5, 403, "50.00"}, {379, 0.0, 379, "0.00"}};
	ASSERT_TRUE (open ());
	for (const auto& c : cases)
	{
		SCOPED_TRACE ("x " + std::to_string (c.x));
		hostSets (kParamGateThreshold, 0.3);
		handler ().clear ();
		editor->click (c.x, kGateSlider.centreY ());
		const auto calls = editCalls (handler ());
		EXPECT_TRUE (isGesture (calls, kParamGateThreshold));
		EXPECT_NEAR (lastPerformed (calls), c.expected, 1e-6);
		EXPECT_NEAR (controller->getParamNormalized (kParamGateThreshold), c.expected, 1e-6);
		EXPECT_NEAR (control (kParamGateThreshold).handleRect[0], c.handleLeft, 1e-6);
		EXPECT_STREQ (field (kParamGateThreshold).text, c.shown);
	}
}

//------------------------------------------------------------------------------------------------
// Keys and wheel turns from the host

// A host may hand keys and wheel turns to the view (IPlugView onKeyDown, onKeyUp, onWheel) instead
// of letting them reach the editor's window. They act as the window's own: keys go to the field
// being edited or the open popup, a wheel turn to the control under the pointer. What nothing
// takes is answered kResultFalse, so the host keeps it for its own shortcuts.
TEST_F (Editor, KeysAndWheelTurnsThatTheHostHandsToTheView)
{
	for (const ParamValue zoom : {0.0, 1.0})
	{
		SCOPED_TRACE ("zoom " + std::to_string (static_cast<int> (100 * (1 + zoom))) + " %");
		hostSets (kParamZoom, zoom);
		ASSERT_TRUE (open ());
		IPlugView& view = *editor->view ();

		// Nothing has the keyboard: the host keeps its keys.
		handler ().clear ();
		EXPECT_EQ (view.onKeyDown (' ', 0, 0), kResultFalse);
		EXPECT_EQ (view.onKeyUp (' ', 0, 0), kResultFalse);
		EXPECT_EQ (view.onKeyDown (0, kKeyReturn, 0), kResultFalse);

		// Typing into the Mix field; a key's release types nothing and is not taken.
		hostSets (kParamMix, 0.3);
		editor->click (kMixField.centreX (), kMixField.centreY ());
		ASSERT_TRUE (field (kParamMix).flags & ProbeView::kEditing);
		EXPECT_EQ (view.onKeyDown ('4', 0, 0), kResultTrue);
		EXPECT_EQ (view.onKeyUp ('4', 0, 0), kResultFalse);
		EXPECT_EQ (view.onKeyDown ('5', 0, 0), kResultTrue);
		EXPECT_EQ (view.onKeyUp ('5', 0, 0), kResultFalse);
		EXPECT_STREQ (field (kParamMix).text, "45");
		EXPECT_TRUE (editCalls (handler ()).empty ()) << describe (editCalls (handler ()));
		EXPECT_EQ (view.onKeyDown (0, kKeyReturn, 0), kResultTrue);
		auto calls = editCalls (handler ());
		EXPECT_TRUE (isGesture (calls, kParamMix));
		EXPECT_NEAR (lastPerformed (calls), 0.45, 1e-7);
		EXPECT_STREQ (field (kParamMix).text, "45.00");
		EXPECT_FALSE (field (kParamMix).flags & ProbeView::kEditing);

		// An open popup takes every key: down twice and Return choose an item.
		hostSets (kParamHarmonyKey, 0.0);
		handler ().clear ();
		editor->click (kKeyMenu.centreX (), kKeyMenu.centreY ());
		ASSERT_EQ (editor->popupLevels ().size (), 1u);
		EXPECT_EQ (view.onKeyDown (0, kKeyDown, 0), kResultTrue);
		EXPECT_EQ (view.onKeyDown (0, kKeyDown, 0), kResultTrue);
		const int32 hover = editor->popupLevels ()[0].hover;
		EXPECT_GE (hover, 1);
		EXPECT_EQ (view.onKeyDown (0, kKeyReturn, 0), kResultTrue);
		EXPECT_EQ (editor->frameState ().popupLevels, 0);
		calls = editCalls (handler ());
		EXPECT_TRUE (isGesture (calls, kParamHarmonyKey));
		EXPECT_NEAR (lastPerformed (calls), hover / 11.0, 1e-6);
		// And Escape closes one without a choice.
		handler ().clear ();
		editor->click (kKeyMenu.centreX (), kKeyMenu.centreY ());
		ASSERT_EQ (editor->popupLevels ().size (), 1u);
		EXPECT_EQ (view.onKeyDown (0, kKeyEscape, 0), kResultTrue);
		EXPECT_EQ (editor->frameState ().popupLevels, 0);
		EXPECT_TRUE (editCalls (handler ()).empty ()) << describe (editCalls (handler ()));

		// The wheel turns the knob under the pointer, one tenth of the range a step.
		hostSets (kParamMix, 0.5);
		editor->mouseMove (kMixKnob.centreX (), kMixKnob.centreY ());
		handler ().clear ();
		EXPECT_EQ (view.onWheel (1.f), kResultTrue);
		calls = editCalls (handler ());
		EXPECT_TRUE (isGesture (calls, kParamMix));
		EXPECT_NEAR (lastPerformed (calls), 0.6, 1e-6);
		handler ().clear ();
		EXPECT_EQ (view.onWheel (-2.f), kResultTrue);
		EXPECT_NEAR (lastPerformed (editCalls (handler ())), 0.4, 1e-6);
		EXPECT_NEAR (control (kParamMix).value, 0.4, 1e-6);
		// Over the bare panel nothing takes it.
		editor->mouseMove (kBareX, kBareY);
		handler ().clear ();
		EXPECT_EQ (view.onWheel (1.f), kResultFalse);
		EXPECT_TRUE (editCalls (handler ()).empty ()) << describe (editCalls (handler ()));
		editor.reset ();
	}
}

//------------------------------------------------------------------------------------------------
// Status picture

TEST_F (Editor, StatusPictureFollowsTheSampleRateAndForcesTooltips)
{
	const struct
	{
		ParamValue language;
		const char* message;
	} languages[] = {{0.0, "Detected invalid sampling rate.\n"}, {1.0, "無効なサンプリングレートです。\n"}};
	for (const auto& l : languages)
	{
		SCOPED_TRACE (l.message);
		auto p = preparedInstance (44099);
		ASSERT_TRUE (p);
		p->controller ()->setParamNormalized (kParamLanguage, l.language);
		auto e = openEditor (*p);
		ASSERT_TRUE (e);

		auto countStatus = [&e, &l] (int& pictures, int& labels) {
			pictures = labels = 0;
			const auto views = e->views ();
			for (size_t i = 0; i < views.size (); ++i)
			{
				const ProbeView& v = views[i];
				if (std::string (v.className) == "CTabView" && std::string (v.tooltip) == l.message)
				{
					++pictures;
					EXPECT_TRUE (sameRect (v, {0, 0, 520, 310}));
					EXPECT_FALSE (v.flags & ProbeView::kTransparent);
					for (size_t k = i + 1; k < views.size (); ++k)
						EXPECT_LT (views[k].tag, 0) << "a control lies above the status picture";
				}
				if (std::string (v.className) == "CTextLabel" && sameRect (v, {0, 0, 30, 16}))
				{
					++labels;
					EXPECT_STREQ (v.text, "110") << "status bits 2, 1, 0";
				}
			}
		};
		int pictures = 0, labels = 0;
		countStatus (pictures, labels);
		EXPECT_EQ (pictures, 1);
		EXPECT_EQ (labels, 1);
		EXPECT_TRUE (e->frameState ().tooltipsEnabled) << "the message must be readable with \"Shows Tooltips\" off";
		e->mouseMove (260, 150);
		e->advance (1100);
		EXPECT_EQ (std::string (e->frameState ().shownTooltip), l.message);
		e->mouseMove (261, 150);

		// Two more rebuilds while the rate is still invalid leave one picture and one label.
		p->setBusArrangements (SpeakerArr::kStereo, SpeakerArr::kStereo);
		p->setBusArrangements (SpeakerArr::kStereo, SpeakerArr::kStereo);
		countStatus (pictures, labels);
		EXPECT_EQ (pictures, 1);
		EXPECT_EQ (labels, 1);

		// A supported rate takes the picture away; the processor's call only changes the tree, the
		// next idle tick draws.
		e->advance (100);
		const int32 redraws = e->frameState ().redrawCount;
		EXPECT_EQ (p->setupProcessing (48000, kSample32, 1024), kResultOk);
		EXPECT_EQ (e->frameState ().redrawCount, redraws) << "nothing was drawn from the processor's call";
		countStatus (pictures, labels);
		EXPECT_EQ (pictures, 0);
		EXPECT_EQ (labels, 0);
		EXPECT_FALSE (e->frameState ().tooltipsEnabled) << "tooltips follow \"Shows Tooltips\" again";
		e->advance (100);
		EXPECT_GT (e->frameState ().redrawCount, redraws);

		// And an unsupported one brings it back.
		EXPECT_NE (p->setupProcessing (44099, kSample32, 1024), kResultOk);
		countStatus (pictures, labels);
		EXPECT_EQ (pictures, 1);
		EXPECT_EQ (labels, 1);
		EXPECT_TRUE (e->frameState ().tooltipsEnabled);
	}
}

TEST_F (Editor, StatusPictureVeilsThePanel)
{
	auto p = preparedInstance (44099);
	ASSERT_TRUE (p);
	auto e = openEditor (*p);
	ASSERT_TRUE (e);
	const double veiled = meanLevel (*e, 0, 0, 520, 310);
	const auto veiledKnob = pixelsOf (*e, 431, 94, 476, 139);
	ASSERT_EQ (p->setupProcessing (48000, kSample32, 1024), kResultOk);
	e->advance (100);
	const double clear = meanLevel (*e, 0, 0, 520, 310);
	EXPECT_GT (clear, 0.0);
	EXPECT_LT (veiled, 0.85 * clear) << "the veil darkens the panel";
	EXPECT_GT (pictureDifference (veiledKnob, pixelsOf (*e, 431, 94, 476, 139)), 10.0);
}

// An editor made before the processor handed over its words never shows the picture and treats
// the input as stereo.
TEST_F (Editor, EditorMadeBeforeTheProcessorsWordsShowsNoStatus)
{
	auto early = newInstance ();
	ASSERT_TRUE (early);
	auto e = openEditor (*early);
	ASSERT_TRUE (e);
	EXPECT_NE (early->setupProcessing (44099, kSample32, 1024), kResultOk);
	early->setBusArrangements (SpeakerArr::kMono, SpeakerArr::kMono);
	const auto views = e->views ();
	EXPECT_EQ (indexOf (views, "CTextLabel"), -1) << "no status label, no \"Mono\" label";
	EXPECT_GE (indexOf (views, "COptionMenu", kParamInputSource), 0);
}

//------------------------------------------------------------------------------------------------
// Tooltips

struct TooltipCase
{
	ParamID id;
	const char* english; // the whole tooltip of the control (and of its value field)
	const char* japanese;
};

const TooltipCase kTooltips[] = {
	{kParamBypass,
	 "Turns signal processing on/off.",
	 "信号処理をオン／オフします。"},
	{kParamInputSource,
	 "Selects input source.\n"
	 "- Left: Left channel input\n"
	 "- Right: Right channel input\n"
	 "- Ave L+R: Average of Left/Right\n"
	 "- Sum L+R: Sum of Left/Right",
	 "インプットソースを選択します。\n"
	 "- Left: 左チャンネルの入力\n"
	 "- Right: 右チャンネルの入力\n"
	 "- Ave L+R: Left/Right の平均\n"
	 "- Sum L+R: Left/Right の合計"},
	{kParamType,
	 "Selects the effect type.\n"
	 "- Zavoz Odurez: Shifts pitch up or down (Polyphonic).\n"
	 "- Harmonizer: Generates harmonies based on a monophonic input.",
	 "エフェクトタイプを選択します。\n"
	 "- Zavoz Odurez: 音程を上下に変化させます（和音対応）。\n"
	 "- Harmonizer: 単音入力に対してハーモニーを生成します。"},
	{kParamProcessMode,
	 "Selects the processing mode.\n"
	 "- Responsive: Prioritizes low latency and attack clarity.\n"
	 "- Stable: Focuses on tracking stability. Best for low or sustained notes (Increased latency).\n"
	 "- Maximum: High-performance \"Stable\" mode with more CPU usage.",
	 "動作モードを選択します。\n"
	 "- Responsive: 低遅延とアタックの明瞭さを優先したモードです。\n"
	 "- Stable: 音の安定性を重視したモードです。低音域や持続音に最適ですが、遅延は大きくなります。\n"
	 "- Maximum: より多くの CPU パワーを使い、\"Stable\" の応答性を高めたモードです。"},
	{kParamControlStart,
	 "Sets the pitch for the minimum \"CONTROL\" position.",
	 "\"CONTROL\" が最小の時の音程を設定します。"},
	{kParamControlEnd,
	 "Sets the pitch for the maximum \"CONTROL\" position.",
	 "\"CONTROL\" が最大の時の音程を設定します。"},
	{kParamControl,
	 "Controls the pitch sweep from \"START\" to \"END\".",
	 "\"START\" から \"END\" の間で音程を操作します。"},
	{kParamHarmonyKey,
	 "Selects the harmony key. Parentheses indicate the relative major key (Harmonizer only).",
	 "ハーモニーのキーを選択します。カッコ内は平行調のメジャーキーです (Harmonizer のみ)。"},
	{kParamHarmonyScale,
	 "Selects the harmony scale (Harmonizer only).\n"
	 "- Natural Minor -/+3rd: 3rd below/above in natural minor scale.\n"
	 "- Harm. Minor -/+3rd: 3rd below/above in harmonic minor scale.\n"
	 "- Melodic Minor -/+3rd: 3rd below/above in melodic minor scale.\n"
	 "- Minor Triad -/+: Plays the previous/next chord tone of the minor triad.\n"
	 "- Rel. Major Triad -/+: Plays the previous/next chord tone of the relative major triad.\n"
	 "- Custom Scale: Plays the harmony based on the individual note settings (Tonic, b2nd, etc.) below.",
	 "ハーモニーのスケールを選択します (Harmonizer のみ)。\n"
	 "- Natural Minor -/+3rd: 3 度下/上のナチュラルマイナースケール\n"
	 "- Harm. Minor -/+3rd: 3 度下/上のハーモニックマイナースケール\n"
	 "- Melodic Minor -/+3rd: 3 度下/上のメロディックマイナースケール\n"
	 "- Minor Triad -/+: マイナーコードの 1 つ下/上のコードトーンを鳴らします。\n"
	 "- Rel. Major Triad -/+: 平行調のメジャーコードの 1 つ下/上のコードトーンを鳴らします。\n"
	 "- Custom Scale: 下で設定した音程 (Tonic, b2nd...) に基づいてハーモニーを鳴らします。"},
	{kParamTrackMode,
	 "Selects harmony tracking mode (Harmonizer only).\n"
	 "- Linear: Linearly interpolates the shift amount between notes.\n"
	 "- Curve: Smoothly interpolates the shift amount with an S-curve.\n"
	 "- Stepped: Keeps the shift amount constant for the nearest note, jumping at the midpoint.",
	 "ハーモニーの追従モードを選択します (Harmonizer のみ)。\n"
	 "- Linear: ノート間でのシフト量の変化を直線的に繋ぎます。\n"
	 "- Curve: ノート間でのシフト量の変化を滑らかな S 字曲線で繋ぎます。\n"
	 "- Stepped: 最も近いノートのシフト量を維持し、中間点を超えた瞬間に次の値へジャンプします。"},
	{kParamAttackSens,
	 "Adjusts attack detection sensitivity.\n"
	 "Lower this value if volume fluctuations (such as beating) cause unwanted artifacts.",
	 "アタック検出の感度を調節します。\n"
	 "うなり等による音量の変化で意図しない異音が発生する場合は、値を下げてください。"},
	{kParamMix,
	 "Adjusts the mix balance between the dry and effect signals.",
	 "ダイレクト音とエフェクト音のミックスバランスを調節します。"},
	{kParamGateThreshold,
	 "Adjusts the threshold of noise gate.\n"
	 "Adjusts for a natural-sounding decay.",
	 "ノイズゲートのしきい値を調節します。\n"
	 "出力の減衰が自然に聞こえるように調節してください。"},
};

constexpr const char* kCustomTipEnglish = "Sets the shift amount for each note in \"Custom Scale\" mode (Harmonizer only).";
constexpr const char* kCustomTipJapanese = "\"Custom Scale\" モード時における、各ノートのシフト量を設定します (Harmonizer のみ)。";

bool beginsWith (const char* text, const char* prefix)
{
	return std::strncmp (text, prefix, std::strlen (prefix)) == 0;
}

// The language is the controller's normalized value truncated: every value below 1 is English,
// though the host's value text (and the Language submenu's mark) reads Japanese above one half.
TEST_F (Editor, EveryControlAndFieldHasItsTooltipInTheChosenLanguage)
{
	const struct
	{
		ParamValue value;
		bool japanese;
	} languages[] = {{0.0, false}, {0.6, false}, {0.9, false}, {0.999, false}, {1.0, true}};
	for (const auto& l : languages)
	{
		const bool language = l.japanese;
		SCOPED_TRACE (std::to_string (l.value) + (language ? " Japanese" : " English"));
		hostSets (kParamLanguage, l.value);
		ASSERT_EQ (controller->getParamNormalized (kParamLanguage), l.value);
		ASSERT_TRUE (open ());
		const auto views = editor->views ();
		for (const TooltipCase& c : kTooltips)
		{
			int n = 0;
			for (const ProbeView& v : views)
				if (v.tag == static_cast<int32> (c.id))
				{
					++n;
					EXPECT_STREQ (v.tooltip, language ? c.japanese : c.english) << v.className << " of id " << c.id;
				}
			EXPECT_GE (n, 1) << "id " << c.id;
		}
		for (ParamID id = kParamCustomTonic; id <= kParamCustom7th; ++id)
			EXPECT_STREQ (control (id).tooltip, language ? kCustomTipJapanese : kCustomTipEnglish) << id;
		EXPECT_STREQ (views[static_cast<size_t> (indexOf (views, "CMenu"))].tooltip,
		              language ? "右クリック: メニューの表示" : "Right-click: Opens the menu");
		for (const ProbeView& v : views)
		{
			if (v.tag >= 0)
			{
				EXPECT_GT (std::strlen (v.tooltip), 0u) << v.className << " " << v.tag;
			}
		}
		editor.reset ();
	}
}

// On a mono input bus a "Mono" label stands in for the input-source menu; its tooltip is in the
// editor's language too, when the editor opens on the mono bus and when the bus turns mono while
// it is open.
TEST_F (Editor, TheMonoLabelsTooltipIsInTheChosenLanguage)
{
	const struct
	{
		ParamValue language;
		const char* tooltip;
	} languages[] = {
		{0.0, "Selects input source (Stereo tracks only)."},
		{1.0, "インプットソースを選択します (ステレオトラックのみ)。"},
	};
	for (const auto& l : languages)
	{
		SCOPED_TRACE (l.tooltip);
		auto p = preparedInstance (48000, SpeakerArr::kMono);
		ASSERT_TRUE (p);
		p->controller ()->setParamNormalized (kParamLanguage, l.language);
		auto e = openEditor (*p);
		ASSERT_TRUE (e);
		auto expectLabel = [&e, &l] () {
			int labels = 0;
			for (const ProbeView& v : e->views ())
				if (std::string (v.className) == "CTextLabel" && sameRect (v, kInputRect))
				{
					++labels;
					EXPECT_STREQ (v.text, "Mono");
					EXPECT_STREQ (v.tooltip, l.tooltip);
				}
			EXPECT_EQ (labels, 1);
		};
		expectLabel ();
		p->setBusArrangements (SpeakerArr::kStereo, SpeakerArr::kStereo);
		p->setBusArrangements (SpeakerArr::kMono, SpeakerArr::kMono);
		expectLabel ();
	}
}

TEST_F (Editor, TooltipsShowAfterTheDelayOnlyWhenSwitchedOn)
{
	const struct
	{
		ParamValue showsTooltips;
		bool shown;
	} cases[] = {{1.0, true}, {0.51, true}, {0.5, false}, {0.0, false}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.showsTooltips);
		hostSets (kParamShowsTooltips, c.showsTooltips);
		ASSERT_TRUE (open ());
		EXPECT_EQ (editor->frameState ().tooltipsEnabled != 0, c.shown);
		EXPECT_EQ (editor->frameState ().tooltipDelay, 1000u);
		editor->mouseMove (kMixKnob.centreX (), kMixKnob.centreY ());
		editor->advance (900);
		EXPECT_STREQ (editor->frameState ().shownTooltip, "") << "not before the delay";
		editor->advance (200);
		EXPECT_EQ (std::strlen (editor->frameState ().shownTooltip) > 0, c.shown);
		if (c.shown)
		{
			EXPECT_TRUE (beginsWith (editor->frameState ().shownTooltip, "Adjusts the mix balance"));
		}
		editor.reset ();
	}
}

//------------------------------------------------------------------------------------------------
// The input-source control follows the bus layout

TEST_F (Editor, InputSourceControlFollowsTheHostsBusArrangement)
{
	auto p = preparedInstance (48000, SpeakerArr::kMono);
	ASSERT_TRUE (p);
	p->controller ()->setParamNormalized (kParamInputSource, 2.0 / 3.0);
	auto e = openEditor (*p);
	ASSERT_TRUE (e);

	auto expectMono = [&e] () {
		const auto views = e->views ();
		EXPECT_EQ (indexOf (views, "COptionMenu", kParamInputSource), -1);
		int labels = 0;
		for (size_t i = 0; i < views.size (); ++i)
			if (std::string (views[i].className) == "CTextLabel" && sameRect (views[i], kInputRect))
			{
				++labels;
				EXPECT_STREQ (views[i].text, "Mono");
				EXPECT_STREQ (views[i].tooltip, "Selects input source (Stereo tracks only).");
				EXPECT_LT (i, static_cast<size_t> (indexOf (views, "CAbout")));
			}
		EXPECT_EQ (labels, 1);
	};
	auto expectStereo = [&e, &p] () {
		const auto views = e->views ();
		const int i = indexOf (views, "COptionMenu", kParamInputSource);
		ASSERT_GE (i, 0);
		const ProbeView& v = views[static_cast<size_t> (i)];
		EXPECT_TRUE (sameRect (v, kInputRect));
		EXPECT_EQ (v.entries, 4);
		EXPECT_EQ (v.value, 2.f) << "the menu shows the current input source";
		EXPECT_EQ (std::string (v.text), Host::valueText (*p->controller (), kParamInputSource, 2.0 / 3.0));
		EXPECT_TRUE (beginsWith (v.tooltip, "Selects input source.\n"));
		EXPECT_LT (i, indexOf (views, "CAbout"));
		for (const ProbeView& w : views)
			EXPECT_FALSE (std::string (w.className) == "CTextLabel" && sameRect (w, kInputRect)) << "the \"Mono\" label stayed";
	};

	expectMono ();
	const size_t viewCount = e->views ().size ();
	e->advance (100);
	const int32 redraws = e->frameState ().redrawCount;
	p->setBusArrangements (SpeakerArr::kStereo, SpeakerArr::kStereo);
	EXPECT_EQ (e->frameState ().redrawCount, redraws) << "nothing was drawn from the processor's call";
	expectStereo ();
	EXPECT_EQ (e->views ().size (), viewCount);
	// The new menu works: it pops up with its four items.
	e->click (kInputRect.centreX (), kInputRect.centreY ());
	ASSERT_EQ (e->popupLevels ().size (), 1u);
	EXPECT_EQ (e->popupLevels ()[0].count, 4);
	e->key (0, kKeyEscape);
	EXPECT_EQ (e->popupLevels ().size (), 0u);

	// The host switches to mono while the menu's popup is open: the popup goes with its menu.
	e->click (kInputRect.centreX (), kInputRect.centreY ());
	ASSERT_EQ (e->popupLevels ().size (), 1u);
	p->handler ().clear ();
	p->setBusArrangements (SpeakerArr::kMono, SpeakerArr::kMono);
	EXPECT_EQ (e->popupLevels ().size (), 0u);
	EXPECT_TRUE (editCalls (p->handler ()).empty ()) << describe (editCalls (p->handler ()));
	expectMono ();
	EXPECT_EQ (e->views ().size (), viewCount);
	e->click (kInputRect.centreX (), kInputRect.centreY ());
	EXPECT_EQ (e->popupLevels ().size (), 0u) << "the \"Mono\" label opens nothing";
}

// Rebuilt while the about panel is shown, the input-source control stays under the panel.
TEST_F (Editor, InputSourceControlRebuiltUnderTheAboutPanel)
{
	ASSERT_TRUE (open ());
	editor->click (kBareX, kBareY, kRight);
	ASSERT_EQ (editor->popupLevels ().size (), 1u);
	ASSERT_TRUE (editor->choose (0, "About"));
	const int aboutPicture = [this] () {
		const auto views = editor->views ();
		for (size_t i = views.size (); i-- > 0;)
			if (std::string (views[i].className) == "CTabView" && sameRect (views[i], {0, 0, 520, 310}))
				return static_cast<int> (i);
		return -1;
	}();
	ASSERT_GT (aboutPicture, indexOf (editor->views (), "CAbout"));

	for (SpeakerArrangement arrangement : {SpeakerArr::kMono, SpeakerArr::kStereo})
	{
		plugin->setBusArrangements (arrangement, arrangement);
		const auto views = editor->views ();
		int input = -1;
		for (size_t i = 0; i < views.size (); ++i)
			if (sameRect (views[i], kInputRect))
				input = static_cast<int> (i);
		ASSERT_GE (input, 0);
		EXPECT_LT (input, indexOf (views, "CAbout"));
		handler ().clear ();
		editor->click (kInputRect.centreX (), kInputRect.centreY ());
		EXPECT_EQ (editor->frameState ().popupLevels, 0) << "a click on the about panel reached the input control";
		EXPECT_TRUE (editCalls (handler ()).empty ());
	}
}

//------------------------------------------------------------------------------------------------
// Sizes and zoom

TEST_F (Editor, SizesAtEveryZoomAndClicksHitTheRightControl)
{
	const struct
	{
		ParamValue zoom;
		double factor;
		int32 width, height;
	} zooms[] = {{0.0, 1.0, 520, 310}, {0.25, 1.25, 650, 387}, {0.5, 1.5, 780, 465}, {0.75, 1.75, 910, 542}, {1.0, 2.0, 1040, 620}};
	for (const auto& z : zooms)
	{
		SCOPED_TRACE (z.factor);
		auto p = preparedInstance ();
		ASSERT_TRUE (p);
		p->controller ()->setParamNormalized (kParamZoom, z.zoom);
		{
			IPtr<IPlugView> view = owned (p->controller ()->createView (ViewType::kEditor));
			ASSERT_TRUE (view);
			ViewRect r;
			ASSERT_EQ (view->getSize (&r), kResultOk);
			EXPECT_EQ (r.getWidth (), z.width);
			EXPECT_EQ (r.getHeight (), z.height + 1) << "one row more until the host attaches the view";
		}
		auto e = openEditor (*p);
		ASSERT_TRUE (e);
		ViewRect r;
		ASSERT_EQ (e->view ()->getSize (&r), kResultOk);
		EXPECT_EQ (r.left, 0);
		EXPECT_EQ (r.top, 0);
		EXPECT_EQ (r.getWidth (), z.width);
		EXPECT_EQ (r.getHeight (), z.height);
		const ProbeFrame f = e->frameState ();
		EXPECT_EQ (f.zoom, z.factor);
		EXPECT_EQ (f.width, z.width);
		EXPECT_EQ (f.height, z.height);
		ASSERT_EQ (e->plugFrame ().resizes.size (), 1u) << "the host is asked once, for the frame's size";
		EXPECT_EQ (e->plugFrame ().resizes[0].getWidth (), z.width);
		EXPECT_EQ (e->plugFrame ().resizes[0].getHeight (), z.height);
		EXPECT_NE (e->pixel (z.width - 1, z.height - 1), 0u) << "the image covers the whole frame";
		EXPECT_TRUE (sameRect (viewOf (*e, "CKnob", kParamMix), kMixKnob)) << "views keep their editor units";

		// Just outside the button nothing happens; inside it toggles.
		p->handler ().clear ();
		e->click (kBypassRect.left - 0.6, kBypassRect.centreY ());
		e->click (kBypassRect.centreX (), kBypassRect.bottom + 0.6);
		EXPECT_TRUE (editCalls (p->handler ()).empty ()) << describe (editCalls (p->handler ()));
		e->click (kBypassRect.left + 0.6, kBypassRect.top + 0.6);
		auto calls = editCalls (p->handler ());
		EXPECT_TRUE (isGesture (calls, kParamBypass));
		EXPECT_EQ (lastPerformed (calls), 1.0);

		// The bottom-right custom menu pops up its own 25 items.
		e->click (485, 292);
		const auto levels = e->popupLevels ();
		ASSERT_EQ (levels.size (), 1u);
		EXPECT_EQ (levels[0].count, 25);
		EXPECT_EQ (levels[0].checked, static_cast<int32> (viewOf (*e, "COptionMenu", kParamCustom7th).value));
		e->key (0, kKeyEscape);

		// The slider's right end at this zoom.
		p->handler ().clear ();
		e->click (433.5, kGateSlider.centreY ());
		calls = editCalls (p->handler ());
		EXPECT_TRUE (isGesture (calls, kParamGateThreshold));
		EXPECT_EQ (lastPerformed (calls), 1.0);
	}
}

//------------------------------------------------------------------------------------------------
// Opening and closing

// The editor has one size at each zoom (canResize and checkSizeConstraint say no to any other):
// a host's onSize with another rectangle, however absurd, is refused and changes nothing; its own
// size is confirmed wherever the host places it.
TEST_F (Editor, OnSizeTakesOnlyTheEditorsOwnSize)
{
	constexpr int32 lo = std::numeric_limits<int32>::min (), hi = std::numeric_limits<int32>::max ();
	for (const ParamValue zoom : {0.0, 0.5})
	{
		const int32 w = zoom == 0.0 ? 520 : 780, h = zoom == 0.0 ? 310 : 465;
		SCOPED_TRACE (std::to_string (w) + " x " + std::to_string (h));
		auto p = preparedInstance ();
		ASSERT_TRUE (p);
		p->controller ()->setParamNormalized (kParamZoom, zoom);
		auto isOwn = [&] (const ViewRect& r, int32 extraRow) -> ::testing::AssertionResult {
			if (r.left == 0 && r.top == 0 && r.right == w && r.bottom == h + extraRow)
				return ::testing::AssertionSuccess ();
			return ::testing::AssertionFailure () << "size (" << r.left << ", " << r.top << ", " << r.right << ", "
			                                      << r.bottom << ")";
		};
		// The last rows span more than 32 bits can hold: their width or height comes out as the
		// editor's own only when the difference wraps round.
		const ViewRect refused[] = {
			{0, 0, 10000, 10000}, {lo, lo, hi, hi},     {hi, hi, lo, lo},         {0, 0, 0, 0},
			{0, 0, -w, -h},       {w, h, 0, 0},         {0, 0, w - 1, h},         {0, 0, w, h + 1},
			{0, 0, 2 * w, 2 * h}, {0, 0, 520 + 780 - w, 310 + 465 - h}, {lo, 0, lo + w, h - 1},
			{hi, 0, lo + w - 1, h}, {0, hi, w, lo + h - 1}, {hi, hi, lo + w - 1, lo + h - 1},
			{hi - w + 1, hi - h + 1, lo, lo},
		};
		{
			// Before the host attaches the view its size has one row more: that size only.
			IPtr<IPlugView> view = owned (p->controller ()->createView (ViewType::kEditor));
			ASSERT_TRUE (view);
			for (ViewRect r : refused)
			{
				if (r.left == 0 && r.top == 0 && r.right == w && r.bottom == h + 1)
					continue;
				EXPECT_EQ (view->onSize (&r), kResultFalse) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
			}
			ViewRect r {0, 0, w, h + 1};
			EXPECT_EQ (view->onSize (&r), kResultTrue);
			ASSERT_EQ (view->getSize (&r), kResultOk);
			EXPECT_TRUE (isOwn (r, 1));
		}
		auto e = openEditor (*p);
		ASSERT_TRUE (e);
		IPlugView& view = *e->view ();
		EXPECT_EQ (view.canResize (), kResultFalse);
		for (ViewRect r : refused)
		{
			SCOPED_TRACE (std::to_string (r.left) + ", " + std::to_string (r.top) + ", " + std::to_string (r.right) +
			              ", " + std::to_string (r.bottom));
			ViewRect asked = r;
			EXPECT_EQ (view.checkSizeConstraint (&asked), kResultFalse);
			asked = r;
			EXPECT_EQ (view.onSize (&asked), kResultFalse);
			ViewRect size;
			ASSERT_EQ (view.getSize (&size), kResultOk);
			EXPECT_TRUE (isOwn (size, 0));
			const ProbeFrame f = e->frameState ();
			EXPECT_EQ (f.width, w);
			EXPECT_EQ (f.height, h);
		}
		EXPECT_EQ (e->frameState ().zoom, 1.0 + zoom);
		for (ViewRect r : {ViewRect {0, 0, w, h}, ViewRect {100, 50, 100 + w, 50 + h}})
		{
			EXPECT_EQ (view.onSize (&r), kResultTrue);
			ViewRect size;
			ASSERT_EQ (view.getSize (&size), kResultOk);
			EXPECT_TRUE (isOwn (size, 0));
		}
		e->advance (100);
		EXPECT_NE (e->pixel (w - 1, h - 1), 0u) << "the panel is drawn at its size";
		EXPECT_TRUE (e->plugFrame ().resizes.size () == 1u) << "the editor asked for nothing new";
	}
}

TEST_F (Editor, ReopeningBuildsAFreshFrameAtTheControllersValues)
{
	ASSERT_TRUE (open ());
	const size_t viewCount = editor->views ().size ();
	hostSets (kParamMix, 0.3);
	editor->close ();
	editor.reset ();
	// While closed the controller's values change without an editor to push them to.
	hostSets (kParamHarmonyKey, 4.0 / 11.0);
	hostSets (kParamBypass, 1.0);
	hostSets (kParamGateThreshold, 0.9);

	ASSERT_TRUE (open ());
	EXPECT_EQ (editor->views ().size (), viewCount);
	EXPECT_NEAR (control (kParamMix).value, 0.3, 1e-6);
	EXPECT_STREQ (field (kParamMix).text, "30.00");
	EXPECT_EQ (control (kParamHarmonyKey).value, 4.f);
	EXPECT_EQ (control (kParamBypass).value, 1.f);
	EXPECT_STREQ (field (kParamGateThreshold).text, "90.00");
	EXPECT_EQ (editor->frameState ().popupLevels, 0);
	// The controller pushes into the new editor.
	hostSets (kParamMix, 0.6);
	EXPECT_NEAR (control (kParamMix).value, 0.6, 1e-6);
	// And the new editor edits.
	handler ().clear ();
	clickBypass (*editor);
	EXPECT_TRUE (isGesture (editCalls (handler ()), kParamBypass));
}

// Closing in the middle of an interaction: no value reaches the host, and a gesture that the host
// heard begin also ends.
TEST_F (Editor, ClosingInTheMiddleOfAnInteractionSendsNoValue)
{
	const struct
	{
		const char* name;
		void (*start) (EditorSession& e);
		bool silent; // nothing at all reaches the host while closing
	} cases[] = {
		{"text field focused",
		 [] (EditorSession& e) {
			 e.click (kMixField.centreX (), kMixField.centreY ());
			 e.type ("70");
		 },
		 true},
		{"option menu popup open", [] (EditorSession& e) { e.click (kKeyMenu.centreX (), kKeyMenu.centreY ()); }, true},
		{"knob pressed", [] (EditorSession& e) { e.mouseDown (kMixKnob.centreX (), kMixKnob.centreY (), kLeft); }, false},
		{"slider pressed",
		 [] (EditorSession& e) { e.mouseDown (kGateSlider.left + 2, kGateSlider.centreY (), kLeft); }, false},
		{"button pressed",
		 [] (EditorSession& e) { e.mouseDown (kBypassRect.centreX (), kBypassRect.centreY (), kLeft); }, false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		auto p = preparedInstance ();
		ASSERT_TRUE (p);
		p->controller ()->setParamNormalized (kParamMix, 0.3);
		auto e = openEditor (*p);
		ASSERT_TRUE (e);
		c.start (*e);
		const auto before = editCalls (p->handler ());
		p->handler ().clear ();
		e->close ();
		const auto after = editCalls (p->handler ());
		if (c.silent)
		{
			EXPECT_TRUE (p->handler ().calls ().empty ()) << describe (p->handler ().calls ());
		}
		for (const HandlerCall& call : after)
			EXPECT_NE (call.kind, HandlerCall::PerformEdit) << "a value was sent while closing: " << describe (after);
		auto all = before;
		all.insert (all.end (), after.begin (), after.end ());
		std::map<ParamID, int> open;
		for (const HandlerCall& call : all)
		{
			if (call.kind == HandlerCall::BeginEdit)
				++open[call.id];
			else if (call.kind == HandlerCall::EndEdit)
				--open[call.id];
		}
		for (const auto& [id, n] : open)
			EXPECT_EQ (n, 0) << "gesture of id " << id << " left open: " << describe (all);
		EXPECT_NEAR (p->controller ()->getParamNormalized (kParamMix), 0.3, 1e-9);
		e.reset ();
		p.reset ();
	}
}

// A host that offers no run loop with its IPlugFrame gets no editor (it shows its own controls);
// the view is left as it was and only the X11 embedding type is offered.
TEST_F (Editor, AttachingWithoutTheHostsRunLoopFailsCleanly)
{
	IPtr<IPlugView> view = owned (controller->createView (ViewType::kEditor));
	ASSERT_TRUE (view);
	const struct
	{
		const char* type;
		bool supported;
	} types[] = {{"X11EmbedWindowID", true}, {"HWND", false}, {"NSView", false}, {"x11embedwindowid", false}, {"", false}};
	for (const auto& t : types)
		EXPECT_EQ (view->isPlatformTypeSupported (t.type) == kResultTrue, t.supported) << t.type;
	EXPECT_NE (view->isPlatformTypeSupported (nullptr), kResultTrue);

	Host::RecordingPlugFrame frame; // answers only for IPlugFrame
	ASSERT_EQ (view->setFrame (&frame), kResultOk);
	static int fakeWindow;
	EXPECT_EQ (view->attached (&fakeWindow, kPlatformTypeX11EmbedWindowID), kResultFalse);
	EXPECT_EQ (view->attached (&fakeWindow, "HWND"), kResultFalse);
	EXPECT_TRUE (frame.resizes.empty ());
	ViewRect r;
	ASSERT_EQ (view->getSize (&r), kResultOk);
	EXPECT_EQ (r.getWidth (), 520);
	EXPECT_EQ (r.getHeight (), 311);
	view->setFrame (nullptr);

	// Nothing was left half open: the view can still be shown.
	void* obj = nullptr;
	ASSERT_EQ (view->queryInterface (IEditorProbe::iid, &obj), kResultOk);
	auto* probe = static_cast<IEditorProbe*> (obj);
	EXPECT_EQ (probe->openOffscreen (), kResultOk);
	ProbeFrame f {};
	EXPECT_EQ (probe->getFrame (f), kResultOk);
	EXPECT_EQ (f.width, 520);
	EXPECT_EQ (view->removed (), kResultOk);
	probe->release ();
}

TEST_F (Editor, AHostThatReleasesTheOpenViewWithoutRemovingItLeavesNothingBehind)
{
	// Some hosts drop their last reference to a view that is still attached; the editor then
	// takes itself down (frame, idle timer, handlers) on its own.
	IPtr<IPlugView> view = owned (controller->createView (ViewType::kEditor));
	ASSERT_TRUE (view);
	void* obj = nullptr;
	ASSERT_EQ (view->queryInterface (IEditorProbe::iid, &obj), kResultOk);
	auto* probe = static_cast<IEditorProbe*> (obj);
	ASSERT_EQ (probe->openOffscreen (), kResultOk);
	probe->advanceClock (250); // the idle timer runs
	probe->mouse (IEditorProbe::kMoved, 200, 100, 0); // and a tooltip waits
	probe->release ();
	plugin->handler ().clear ();
	view = nullptr;
	EXPECT_TRUE (plugin->handler ().calls ().empty ());

	// The controller forgot it: a new editor opens as usual.
	EditorSession next (controller);
	ASSERT_TRUE (next.ok ()) << next.error ();
	EXPECT_EQ (next.frameState ().width, 520);
}

//------------------------------------------------------------------------------------------------
// Pixels

TEST_F (Editor, ButtonShowsItsOnHalfOnlyAboveOneHalf)
{
	ASSERT_TRUE (open ());
	auto picture = [this] (ParamValue v) {
		hostSets (kParamBypass, v);
		editor->advance (100);
		return pixelsOf (*editor, 183, 42, 212, 57);
	};
	const auto off = picture (0.0);
	const auto on = picture (1.0);
	const auto half = picture (0.5);
	const auto above = picture (0.51);
	EXPECT_GT (pictureDifference (off, on), 15.0) << "the two halves of the button look alike";
	EXPECT_EQ (pictureDifference (off, half), 0.0) << "at exactly 0.5 the button shows its off half";
	EXPECT_EQ (pictureDifference (on, above), 0.0);
	// A click shows the other half at once.
	picture (0.0);
	clickBypass (*editor);
	editor->advance (100);
	EXPECT_EQ (pictureDifference (on, pixelsOf (*editor, 183, 42, 212, 57)), 0.0);
	// An editor opened at exactly 0.5 shows the off half too, and a click turns it on.
	editor.reset ();
	hostSets (kParamBypass, 0.5);
	ASSERT_TRUE (open ());
	EXPECT_EQ (pictureDifference (off, pixelsOf (*editor, 183, 42, 212, 57)), 0.0);
	handler ().clear ();
	clickBypass (*editor);
	EXPECT_EQ (lastPerformed (editCalls (handler ())), 1.0);
}

TEST_F (Editor, KnobHandleMovesWithTheValue)
{
	ASSERT_TRUE (open ());
	struct Shot
	{
		double x, y;
		std::vector<uint32> pixels;
	};
	auto shot = [this] (ParamValue v) {
		hostSets (kParamMix, v);
		editor->advance (100);
		const ProbeView k = control (kParamMix);
		return Shot {k.handleRect[0], k.handleRect[1], pixelsOf (*editor, 431, 94, 476, 139)};
	};
	const Shot low = shot (0.0), mid = shot (0.5), high = shot (1.0);
	const double cx = kMixKnob.centreX (), cy = kMixKnob.centreY ();
	EXPECT_LT (low.x, cx - 5);
	EXPECT_GT (low.y, cy + 5) << "minimum at the lower left";
	EXPECT_NEAR (mid.x, cx, 0.5);
	EXPECT_LT (mid.y, cy - 10) << "middle at the top";
	EXPECT_GT (high.x, cx + 5);
	EXPECT_GT (high.y, cy + 5) << "maximum at the lower right";
	EXPECT_NEAR (low.y, high.y, 0.5);

	// The handle picture (10 × 10) reaches inside and outside the value arc, which runs on the
	// handle's path: there, a little off the path, only the handle changes the picture when it
	// comes or goes.
	auto offPath = [this, cx, cy] (const Shot& s, double offset) {
		const double dx = s.x - cx, dy = s.y - cy, r = std::hypot (dx, dy);
		const int x = static_cast<int> (std::lround (cx + dx * (r + offset) / r));
		const int y = static_cast<int> (std::lround (cy + dy * (r + offset) / r));
		return pixelsOf (*editor, x - 1, y - 1, x + 2, y + 2);
	};
	for (const double offset : {-3.5, 3.5})
	{
		SCOPED_TRACE (offset);
		shot (0.0);
		const auto lowHere = offPath (low, offset), highAway = offPath (high, offset), midAway = offPath (mid, offset);
		shot (1.0);
		EXPECT_GT (pictureDifference (lowHere, offPath (low, offset)), 10.0) << "the handle stayed at the minimum";
		EXPECT_GT (pictureDifference (highAway, offPath (high, offset)), 10.0) << "no handle at the maximum";
		shot (0.5);
		EXPECT_GT (pictureDifference (midAway, offPath (mid, offset)), 10.0) << "no handle in the middle";
	}
	// The value arc: at the maximum it runs through the top, where at the minimum there is nothing.
	const Shot top {cx, cy - 19.5, {}};
	shot (0.0);
	const auto topAtMinimum = offPath (top, 0);
	shot (1.0);
	EXPECT_GT (pictureDifference (topAtMinimum, offPath (top, 0)), 10.0) << "no value arc";
	EXPECT_GT (pictureDifference (low.pixels, mid.pixels), 1.0);
}

//------------------------------------------------------------------------------------------------
// The host's locale

/** Runs body in a child process and returns its report (empty when every check held). The C
    library keeps what it loads for a locale from LOCPATH for the life of the process, out of
    the leak checker's sight; in a child that ends with _exit it goes with the child. */
std::string inChildProcess (const std::function<std::string ()>& body)
{
	int fds[2];
	if (pipe (fds) != 0)
		return "FAIL: no pipe";
	const pid_t pid = fork ();
	if (pid < 0)
		return "FAIL: no fork";
	if (pid == 0)
	{
		close (fds[0]);
		const std::string report = body ();
		size_t done = 0;
		while (done < report.size ())
		{
			const ssize_t n = write (fds[1], report.data () + done, report.size () - done);
			if (n <= 0)
				break;
			done += static_cast<size_t> (n);
		}
		close (fds[1]);
		_exit (0);
	}
	close (fds[1]);
	std::string report;
	char buffer[512];
	for (ssize_t n; (n = read (fds[0], buffer, sizeof (buffer))) > 0;)
		report.append (buffer, static_cast<size_t> (n));
	close (fds[0]);
	int status = 0;
	waitpid (pid, &status, 0);
	if (!WIFEXITED (status) || WEXITSTATUS (status) != 0)
		report += "FAIL: the child process ended with status " + std::to_string (status) + "\n";
	return report;
}

/** Makes a locale with a decimal comma (de_DE, UTF-8) with localedef in folder; false when
    the tool or the locale's source is missing. */
bool makeCommaLocale (const std::string& folder)
{
	const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' > /dev/null 2>&1";
	return std::system (command.c_str ()) == 0;
}

TEST_F (Editor, ValueTextsAndTypingDoNotDependOnTheHostsLocale)
{
	char pattern[] = "/tmp/tamso-locale-XXXXXX";
	ASSERT_NE (mkdtemp (pattern), nullptr);
	const std::string folder = pattern;
	const bool made = makeCommaLocale (folder);
	std::string report;
	if (made)
		report = inChildProcess ([this, &folder] () -> std::string {
			// The host runs in a locale whose decimal separator is a comma.
			setenv ("LOCPATH", folder.c_str (), 1);
			if (!std::setlocale (LC_ALL, "de_DE.UTF-8"))
				return "SKIP: the locale made by localedef cannot be set";
			try
			{
				std::locale::global (std::locale ("de_DE.UTF-8"));
			}
			catch (const std::exception&)
			{
				return "SKIP: the C++ library cannot use the locale";
			}
			char probe[16];
			std::snprintf (probe, sizeof (probe), "%.2f", 0.5);
			if (std::string (probe) != "0,50")
				return "SKIP: the locale has no decimal comma";

			std::ostringstream failures;
			auto check = [&failures] (bool holds, const std::string& what) {
				if (!holds)
					failures << "FAIL: " << what << "\n";
			};
			hostSets (kParamGateThreshold, 0.5);
			hostSets (kParamMix, 0.3);
			auto e = std::make_unique<EditorSession> (controller);
			if (!e->ok ())
				return "FAIL: no editor: " + e->error () + "\n";
			auto fieldText = [&e] (ParamID id) {
				for (const ProbeView& v : e->viewsWithTag (static_cast<int32> (id)))
					if (std::string (v.className) == "CTextEdit")
						return std::string (v.text);
				return std::string ("(no field)");
			};
			check (fieldText (kParamGateThreshold) == "50.00", "gate shows \"" + fieldText (kParamGateThreshold) + "\"");
			check (fieldText (kParamMix) == "30.00", "mix shows \"" + fieldText (kParamMix) + "\"");
			const struct
			{
				const char* typed;
				ParamValue expected;
				const char* shown;
			} typing[] = {{"0.5", 0.005, "0.50"}, {"62.5", 0.625, "62.50"}};
			for (const auto& t : typing)
			{
				handler ().clear ();
				e->click (kMixField.centreX (), kMixField.centreY ());
				e->type (t.typed);
				e->key (0, kKeyReturn);
				const double sent = lastPerformed (editCalls (handler ()));
				check (std::abs (sent - t.expected) < 1e-7,
				       std::string ("typing ") + t.typed + " sent " + std::to_string (sent));
				check (fieldText (kParamMix) == t.shown, std::string ("after ") + t.typed + " the field shows \"" +
				                                           fieldText (kParamMix) + "\"");
			}
			e.reset ();
			return failures.str ();
		});
	std::system (("rm -rf '" + folder + "'").c_str ());
	if (!made)
		GTEST_SKIP () << "no locale with a decimal comma could be made (localedef and the de_DE source are needed)";
	if (report.rfind ("SKIP: ", 0) == 0)
		GTEST_SKIP () << report.substr (6);
	EXPECT_EQ (report, "");
}

} // namespace
} // namespace Tamso::Test
