#pragma once
// Parameter ids and the parameter table shared by the processor, the DSP hosts, the controller
// and the editor. No SDK dependency: the DSP reads the table too. Ids 0..42 are the effect's parameters, ids 43..49 the settings of the
// right-click menu. The table is built when the module loads and never changes afterwards, so
// every thread reads it without locks.

#include <cmath>
#include <cstdint>
#include <string>

namespace Steinberg {
namespace Vst {

// The SDK's parameter identifier type (same declaration as in vsttypes.h), so that the DSP can
// read the table without including the SDK.
typedef uint32_t ParamID;

enum ParamIds : ParamID
{
	kParamFactoryPreset = 0,
	kParamBypass,
	kParamInputSource,
	kParamSrc,
	kParamInput,
	kParamOutput,
	kParamGateType,
	kParamNoiseGate,
	kParamGateThreshold,
	kParamEffectOn,
	kParamType,
	kParamProcessMode,
	kParamControlStart,
	kParamControlEnd,
	kParamControl,
	kParamHarmonyKey,
	kParamHarmonyScale,
	kParamTrackMode,
	kParamAttackSens,
	kParamMix,
	kParamCustomTonic,
	kParamCustomB2nd,
	kParamCustom2nd,
	kParamCustomB3rd,
	kParamCustom3rd,
	kParamCustom4th,
	kParamCustomB5th,
	kParamCustom5th,
	kParamCustomB6th,
	kParamCustom6th,
	kParamCustomB7th,
	kParamCustom7th,
	kParamCustomDefault,
	kParamReserve01,
	kParamReserve02,
	kParamReserve03,
	kParamReserve04,
	kParamReserve05,
	kParamReserve06,
	kParamReserve07,
	kParamReserve08,
	kParamReserve09,
	kParamReserve10,
	kParamLanguage,
	kParamShowsTooltips,
	kParamZoom,
	kParamKnobMode,
	kParamSrcPhase,
	kParamLatencyNotification,
	kParamCyclicClearCaches,
};

constexpr int32_t kNumParams = 50;
constexpr int32_t kNumPluginParams = 43;
constexpr int32_t kNumGuiSettings = 7;

/** Program-change parameter of the "Factory Preset" program list; the processor maps it to id 0. */
constexpr ParamID kPresetParamID = 0x70727374; // 'prst'
/** Reset request of the menu item "Reset"; never registered with the host. */
constexpr ParamID kResetParamID = 0x72657374; // 'rest'

enum ParamKind : int32_t
{
	Program = 0,
	Toggle = 1,
	List = 2,
	Range = 3,
};

enum ParamGroup : int32_t
{
	Immediate = 0, // applied at once
	Ramped = 1,    // applied through a short ramp
	Setting = 2,   // deferred to the next settings update behind the output fade
};

struct ParamDef
{
	ParamDef (const char* title, int32_t kind, int32_t group, int64_t slot, double maxValue, double minValue,
	          double defaultValue, const char* units, bool notAvailable);

	std::string title;
	int32_t kind;
	int32_t group;
	int64_t slot;
	double maxValue;
	double minValue;
	double defaultValue;
	std::string units;
	int32_t stepCount;
	bool notAvailable;
	double range;
	double invRange;
};

extern const ParamDef ParamDefTable[kNumParams];

/** The item that a list parameter with stepCount s plays for the normalized value v: item 0 up to
    and including v = 1 / (s + 1), then item k for k / (s + 1) < v <= (k + 1) / (s + 1). The
    processor applies it to every value a host or a state delivers, and the controller shows the
    same item for the same value. The value k / s that names item k lies inside item k's interval.
    v <= 0 and NaN give item 0, v >= 1 item s. */
inline double listItemFromNormalized (double v, int32_t stepCount)
{
	if (stepCount <= 0 || !(v > 0.0))
		return 0.0;
	if (v >= 1.0)
		return stepCount;
	return std::ceil (v * (stepCount + 1)) - 1.0;
}

} // namespace Vst
} // namespace Steinberg
