#pragma once
// Where everything sits on the 520 × 310 panel, in editor units (zoom 1), and the names and sizes
// of the bitmaps. The editor places its controls from this table and the artwork generator
// (tools/artwork) draws the panel's captions around the same rectangles, so a change of layout
// is a change here.

#include "plugin/ParamIds.h"

#include <cstdint>

namespace Steinberg {
namespace Vst {
namespace EditorLayout {

constexpr int32_t kWidth = 520;
constexpr int32_t kHeight = 310;

/** A named bitmap of the bundle and its size in pixels at 100 %. */
struct BitmapSpec
{
	const char* name;
	int32_t width;
	int32_t height;
};

constexpr BitmapSpec kPanel {"panel.png", 520, 310};
constexpr BitmapSpec kAbout {"about.png", 520, 310};
constexpr BitmapSpec kInvalid {"invalid.png", 520, 310};
constexpr BitmapSpec kButton {"buttonInv.png", 29, 30}; // off above, on below
constexpr BitmapSpec kKnob {"knob_S.png", 45, 45};
constexpr BitmapSpec kKnobHandle {"knob_handle_Bk.png", 10, 10};
constexpr BitmapSpec kSlider {"slider_h_S.png", 55, 17};
constexpr BitmapSpec kSliderHandle {"slider_h_handle.png", 7, 17};

constexpr BitmapSpec kBitmaps[] = {kPanel, kAbout, kInvalid, kButton, kKnob, kKnobHandle, kSlider, kSliderHandle};

enum class ControlKind : int32_t
{
	OnOffButton,
	OptionMenu,
	Knob,
	TextEdit,
	HorizontalSlider,
	InputSource, // option menu for a stereo input, "Mono" label for a mono one
};

/** One control of the panel: its parameter id (the control's tag) and its rectangle. */
struct ControlSpec
{
	ParamID id;
	ControlKind kind;
	int32_t x;
	int32_t y;
	int32_t width;
	int32_t height;
};

constexpr int32_t kMenuHeight = 20;

/** The controls in creation (and stacking) order, the twelve custom-interval menus excepted. */
constexpr ControlSpec kControls[] = {
	{kParamBypass, ControlKind::OnOffButton, 183, 42, 29, 15},
	{kParamType, ControlKind::OptionMenu, 283, 40, 80, 20},
	{kParamControlStart, ControlKind::OptionMenu, 34, 92, 50, 20},
	{kParamControlEnd, ControlKind::OptionMenu, 34, 145, 50, 20},
	{kParamControl, ControlKind::Knob, 121, 94, 45, 45},
	{kParamControl, ControlKind::TextEdit, 119, 145, 50, 20},
	{kParamHarmonyKey, ControlKind::OptionMenu, 199, 94, 110, 20},
	{kParamHarmonyScale, ControlKind::OptionMenu, 199, 145, 110, 20},
	{kParamAttackSens, ControlKind::Knob, 342, 94, 45, 45},
	{kParamAttackSens, ControlKind::TextEdit, 340, 145, 50, 20},
	{kParamMix, ControlKind::Knob, 431, 94, 45, 45},
	{kParamMix, ControlKind::TextEdit, 429, 145, 50, 20},
	{kParamProcessMode, ControlKind::OptionMenu, 101, 182, 72, 20},
	{kParamTrackMode, ControlKind::OptionMenu, 242, 182, 72, 20},
	{kParamGateThreshold, ControlKind::HorizontalSlider, 379, 184, 55, 17},
	{kParamGateThreshold, ControlKind::TextEdit, 446, 182, 40, 20},
};

/** The custom-interval grid: four columns and three rows, filled column by column, so that
    id = kParamCustomTonic + 3 · column + row. */
constexpr int32_t kCustomColumns[4] = {86, 206, 326, 446};
constexpr int32_t kCustomRows[3] = {219, 246, 273};
constexpr int32_t kCustomWidth = 40;

constexpr ControlSpec customControl (int32_t column, int32_t row)
{
	return {static_cast<ParamID> (kParamCustomTonic + 3 * column + row), ControlKind::OptionMenu,
	        kCustomColumns[column], kCustomRows[row], kCustomWidth, kMenuHeight};
}

/** The input-source control, built after the others because it follows the bus layout. */
constexpr ControlSpec kInputSource {kParamInputSource, ControlKind::InputSource, 407, 40, 80, 20};

/** The status view's digit label. */
constexpr int32_t kStatusLabelWidth = 30;
constexpr int32_t kStatusLabelHeight = 16;

/** The about panel's close corner (top right, editor units) and its first text line. */
constexpr int32_t kAboutCloseSize = 25;
constexpr int32_t kAboutFirstLineY = 70;
constexpr int32_t kAboutLineHeight = 20;
constexpr int32_t kAboutTextX = 20;

} // namespace EditorLayout
} // namespace Vst
} // namespace Steinberg
