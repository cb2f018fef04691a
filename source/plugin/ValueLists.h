#pragma once
// Value lists (item texts naming the plain values of list parameters and menu settings) and the
// factory presets. Constant, built at module load, read by processor, controller and editor.

#include "plugin/ParamIds.h"

#include <cstdint>

namespace Steinberg {
namespace Vst {

struct ValueList
{
	int32_t count;
	const char* const* items;
};

extern const ValueList InputSourceList;
extern const ValueList SrcRateList;
extern const ValueList GateTypeList;
extern const ValueList EffectTypeList;
extern const ValueList ProcessModeList;
extern const ValueList PitchOffsetList;
extern const ValueList HarmonyKeyList;
extern const ValueList HarmonyScaleList;
extern const ValueList TrackModeList;
extern const ValueList CustomShiftList;
extern const ValueList LanguageList;
extern const ValueList ZoomList;
extern const ValueList KnobModeList;
extern const ValueList SrcPhaseList;

/** The list of a list parameter with id 2..32, or nullptr for ids without one. */
const ValueList* ValueListTable (ParamID id);

struct GuiSettingList
{
	int32_t count;
	const ValueList* list; // nullptr for id 44
};
/** The list of a menu setting with id 43..47 (entries for 43, 45, 46, 47); nullptr otherwise. */
const GuiSettingList* GuiSettingLists (ParamID id);

constexpr int32_t kNumFactoryPresets = 8;
constexpr int32_t kNumPresetColumns = 33; // ids 0..32
constexpr int32_t kNumPrograms = 24;      // the eight presets and 16 "Empty"

extern const char* const FactoryPresetNames[kNumFactoryPresets];
extern const double FactoryPresetTable[kNumFactoryPresets][kNumPresetColumns];

} // namespace Vst
} // namespace Steinberg
