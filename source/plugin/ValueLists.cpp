/*
 * Defines the item texts of the list parameters and GUI menu settings as fixed arrays, each
 * wrapped in a count-and-pointer ValueList, plus the factory preset names and a table of plain
 * values per preset. makeList takes each array by reference, so a list's count comes from the
 * array itself. ValueListTable and GuiSettingLists map an id to its list with a switch and return
 * nullptr for an id without one, so callers must check the result. An item's index is the plain
 * value stored for its parameter, so reordering or inserting items changes what saved values and
 * the preset table mean.
 */
#include "plugin/ValueLists.h"

namespace Steinberg {
namespace Vst {

namespace {

const char* const inputSourceItems[] = {"Left", "Right", "Avg L+R", "Sum L+R"};
const char* const srcRateItems[] = {"Off", "22.05/24kHz", "44.1/48kHz", "88.2/96kHz"};
const char* const gateTypeItems[] = {"Off", "Ph Keep", "Xover", "Attenuate"};
const char* const effectTypeItems[] = {"Zavoz Odurez", "Harmonizer"};
const char* const processModeItems[] = {"Responsive", "Stable", "Maximum"};
// Item 0 "-48", item 1 "-36", items 2..50 the semitones k - 26, item 51 "+36", item 52 "+48".
const char* const pitchOffsetItems[] = {
	"-48", "-36", "-24", "-23", "-22", "-21", "-20", "-19", "-18", "-17", "-16", "-15", "-14", "-13",
	"-12", "-11", "-10", "-9",  "-8",  "-7",  "-6",  "-5",  "-4",  "-3",  "-2",  "-1",  "0",   "+1",
	"+2",  "+3",  "+4",  "+5",  "+6",  "+7",  "+8",  "+9",  "+10", "+11", "+12", "+13", "+14", "+15",
	"+16", "+17", "+18", "+19", "+20", "+21", "+22", "+23", "+24", "+36", "+48"};
// Item k names the minor key k semitones above A, since the names run A, A#, B and so on up the
// chromatic scale. Each name also gives its relative major, three semitones higher.
const char* const harmonyKeyItems[] = {
	"A (Rel. Major: C)",  "A# (Rel. Major: C#)", "B (Rel. Major: D)",   "C (Rel. Major: D#)",
	"C# (Rel. Major: E)", "D (Rel. Major: F)",   "D# (Rel. Major: F#)", "E (Rel. Major: G)",
	"F (Rel. Major: G#)", "F# (Rel. Major: A)",  "G (Rel. Major: A#)",  "G# (Rel. Major: B)"};
const char* const harmonyScaleItems[] = {
	"Natural Minor -3rd", "Harm. Minor -3rd", "Melodic Minor -3rd", "Minor Triad -", "Rel. Major Triad -",
	"Natural Minor +3rd", "Harm. Minor +3rd", "Melodic Minor +3rd", "Minor Triad +", "Rel. Major Triad +",
	"Custom Scale"};
const char* const trackModeItems[] = {"Linear", "Curve", "Stepped"};
// Item k is the semitone shift k - 12.
const char* const customShiftItems[] = {"-12", "-11", "-10", "-9", "-8", "-7", "-6", "-5", "-4",
                                        "-3",  "-2",  "-1",  "0",  "+1", "+2", "+3", "+4", "+5",
                                        "+6",  "+7",  "+8",  "+9", "+10", "+11", "+12"};
const char* const languageItems[] = {"English", "Japanese"};
const char* const zoomItems[] = {"100%", "125%", "150%", "175%", "200%"};
const char* const knobModeItems[] = {"Linear", "Circular"};
const char* const srcPhaseItems[] = {"Minimum Phase", "Linear Phase"};

// N is deduced from the reference to the array, so the count always equals the array's length.
// Passing a plain pointer would not compile.
template <int32_t N>
constexpr ValueList makeList (const char* const (&items)[N])
{
	return ValueList {N, items};
}

} // namespace

// The counts follow from the arrays: InputSourceList has 4 items, PitchOffsetList 53 (indices
// 0..52) and CustomShiftList 25 (indices 0..24).
const ValueList InputSourceList = makeList (inputSourceItems);
const ValueList SrcRateList = makeList (srcRateItems);
const ValueList GateTypeList = makeList (gateTypeItems);
const ValueList EffectTypeList = makeList (effectTypeItems);
const ValueList ProcessModeList = makeList (processModeItems);
const ValueList PitchOffsetList = makeList (pitchOffsetItems);
const ValueList HarmonyKeyList = makeList (harmonyKeyItems);
const ValueList HarmonyScaleList = makeList (harmonyScaleItems);
const ValueList TrackModeList = makeList (trackModeItems);
const ValueList CustomShiftList = makeList (customShiftItems);
const ValueList LanguageList = makeList (languageItems);
const ValueList ZoomList = makeList (zoomItems);
const ValueList KnobModeList = makeList (knobModeItems);
const ValueList SrcPhaseList = makeList (srcPhaseItems);

// Returns the address of a namespace-scope list that lives as long as the module, or nullptr for
// any id the switch does not name.
const ValueList* ValueListTable (ParamID id)
{
	switch (id)
	{
		case kParamInputSource: return &InputSourceList;
		case kParamSrc: return &SrcRateList;
		case kParamGateType: return &GateTypeList;
		case kParamType: return &EffectTypeList;
		case kParamProcessMode: return &ProcessModeList;
		// Both ends of the control range share the pitch offset list, so their plain values index
		// the same 53 items. For example, 26 means 0 and 38 means +12.
		case kParamControlStart:
		case kParamControlEnd: return &PitchOffsetList;
		case kParamHarmonyKey: return &HarmonyKeyList;
		case kParamHarmonyScale: return &HarmonyScaleList;
		case kParamTrackMode: return &TrackModeList;
		default:
			// This range is checked only after the explicit cases. An id in the range that also
			// has a case label above keeps that case's list. Every id from kParamCustomTonic
			// through kParamCustomDefault inclusive gets the shift list.
			if (id >= kParamCustomTonic && id <= kParamCustomDefault)
				return &CustomShiftList;
			return nullptr;
	}
}

const GuiSettingList* GuiSettingLists (ParamID id)
{
	// These function-local statics are built on the first call, and that initialization is
	// thread-safe in C++11. Their counts are written by hand and match the arrays: 2 languages, 5
	// zoom steps, 2 knob modes and 2 phase options. Keep them in step whenever the items change.
	static const GuiSettingList language {2, &LanguageList};
	static const GuiSettingList zoom {5, &ZoomList};
	static const GuiSettingList knobMode {2, &KnobModeList};
	static const GuiSettingList srcPhase {2, &SrcPhaseList};
	switch (id)
	{
		case kParamLanguage: return &language;
		case kParamZoom: return &zoom;
		case kParamKnobMode: return &knobMode;
		case kParamSrcPhase: return &srcPhase;
		default: return nullptr;
	}
}

// Name i labels row i of FactoryPresetTable. The first entry, "No Preset", goes with the all-zero
// row.
const char* const FactoryPresetNames[kNumFactoryPresets] = {
	"No Preset", "Half Down", "Bend Up 1oct", "Up & Down 4oct", "Harmony -3rd", "Harmony +3rd Mix",
	"Arabic Scale -3rd", "Flat Pitch"};

// Row = preset, column = parameter id 0..32, plain values (list values are item indices).
const double FactoryPresetTable[kNumFactoryPresets][kNumPresetColumns] = {
	// 0   1  2  3  4  5  6  7  8   9 10 11  12  13  14 15  16 17  18   19  20  21  22  23  24  25  26  27  28  29  30  31  32
	{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
	{0, 0, 0, 0, 0, 0, 2, 1, 50, 1, 0, 0, 25, 13, 0, 0, 0, 0, 50, 100, 8, 8, 8, 9, 9, 9, 8, 8, 9, 9, 9, 8, 8},
	{0, 0, 0, 0, 0, 0, 2, 1, 50, 1, 0, 0, 26, 38, 0, 0, 0, 0, 50, 100, 8, 8, 8, 9, 9, 9, 8, 8, 9, 9, 9, 8, 8},
	{0, 0, 0, 0, 0, 0, 2, 1, 50, 1, 0, 0, 0, 52, 50, 0, 0, 0, 50, 100, 8, 8, 8, 9, 9, 9, 8, 8, 9, 9, 9, 8, 8},
	{0, 0, 0, 0, 0, 0, 2, 1, 50, 1, 1, 0, 26, 38, 0, 0, 0, 0, 50, 100, 8, 8, 8, 9, 9, 9, 8, 8, 9, 9, 9, 8, 8},
	{0, 0, 0, 0, 0, 0, 2, 1, 50, 1, 1, 0, 26, 38, 0, 0, 5, 0, 50, 50, 15, 15, 15, 16, 15, 15, 15, 15, 16, 16, 16, 15, 15},
	{0, 0, 0, 0, 0, 0, 2, 1, 50, 1, 1, 0, 26, 38, 0, 0, 10, 0, 50, 100, 8, 8, 8, 9, 8, 8, 8, 9, 9, 9, 9, 8, 8},
	{0, 0, 0, 0, 0, 0, 2, 1, 50, 1, 1, 0, 14, 38, 50, 0, 10, 0, 50, 100, 12, 11, 10, 9, 8, 7, 6, 17, 16, 15, 14, 13, 12},
};

} // namespace Vst
} // namespace Steinberg
