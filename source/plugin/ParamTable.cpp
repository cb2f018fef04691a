/*
 * Holds the parameter table, one row per id in the order of the ParamIds enum, so
 * ParamDefTable[id] describes that id. Each row gives a title, a kind, a group, a slot, a maximum,
 * a minimum, a default, units, and whether the parameter is marked not available. The menu
 * settings in rows 43..49 have empty titles. Rows 0, 43 and 49 carry slot -1. The table is a
 * namespace-scope constant built during static initialization, before any plug-in object reads it.
 */
#include "plugin/ParamIds.h"

namespace Steinberg {
namespace Vst {

// The derived fields are computed once here. stepCount truncates max - min to an integer: Control
// Start, 0..52, gets 52 steps and so 53 items, and Input, -25..25, gets 50. range and invRange
// spare later conversions a subtraction and a division. Every row of the table has its maximum
// above its minimum, so invRange is always finite and positive.
ParamDef::ParamDef (const char* title, int32_t kind, int32_t group, int64_t slot, double maxValue,
                    double minValue, double defaultValue, const char* units, bool notAvailable)
: title (title)
, kind (kind)
, group (group)
, slot (slot)
, maxValue (maxValue)
, minValue (minValue)
, defaultValue (defaultValue)
, units (units)
, stepCount (static_cast<int32_t> (maxValue - minValue))
, notAvailable (notAvailable)
, range (maxValue - minValue)
, invRange (1.0 / (maxValue - minValue))
{
}

// title, kind, group, slot, max, min, default, units, not available
const ParamDef ParamDefTable[kNumParams] = {
	{"Factory Preset", Program, Immediate, -1, 1, 0, 0, "", false},
	{"Bypass", Toggle, Setting, 0, 1, 0, 0, "", false},
	{"Input Source", List, Setting, 1, 3, 0, 0, "", false},
	{"SRC (N/A)", List, Setting, 0, 3, 0, 0, "", true},
	{"Input (N/A)", Range, Ramped, 0, 25, -25, 0, "dB", true},
	{"Output (N/A)", Range, Ramped, 1, 25, -25, 0, "dB", true},
	{"Gate Type (N/A)", List, Setting, 2, 3, 0, 2, "", true},
	{"Noise Gate (N/A)", Range, Ramped, 0, 1, 0, 1, "", true},
	{"Gate Threshold", Range, Immediate, 0, 100, 0, 50, "", false},
	{"Effect ON (N/A)", Toggle, Setting, 3, 1, 0, 1, "", true},
	{"Type", List, Setting, 4, 1, 0, 0, "", false},
	{"Process Mode", List, Setting, 5, 2, 0, 0, "", false},
	{"Control Start", List, Immediate, 0, 52, 0, 25, "", false},
	{"Control End", List, Immediate, 0, 52, 0, 13, "", false},
	{"Control", Range, Immediate, 0, 100, 0, 0, "", false},
	{"Harmony Key", List, Immediate, 0, 11, 0, 0, "", false},
	{"Harmony Scale", List, Immediate, 0, 10, 0, 0, "", false},
	{"Track Mode", List, Immediate, 0, 2, 0, 0, "", false},
	{"Attack Sens", Range, Immediate, 0, 100, 0, 50, "", false},
	{"Mix", Range, Immediate, 0, 100, 0, 100, "", false},
	{"Custom Tonic", List, Immediate, 0, 24, 0, 8, "", false},
	{"Custom b2nd", List, Immediate, 0, 24, 0, 8, "", false},
	{"Custom 2nd", List, Immediate, 0, 24, 0, 8, "", false},
	{"Custom b3rd", List, Immediate, 0, 24, 0, 9, "", false},
	{"Custom 3rd", List, Immediate, 0, 24, 0, 9, "", false},
	{"Custom 4th", List, Immediate, 0, 24, 0, 9, "", false},
	{"Custom b5th", List, Immediate, 0, 24, 0, 8, "", false},
	{"Custom 5th", List, Immediate, 0, 24, 0, 8, "", false},
	{"Custom b6th", List, Immediate, 0, 24, 0, 9, "", false},
	{"Custom 6th", List, Immediate, 0, 24, 0, 9, "", false},
	{"Custom b7th", List, Immediate, 0, 24, 0, 9, "", false},
	{"Custom 7th", List, Immediate, 0, 24, 0, 8, "", false},
	{"Custom Default (N/A)", List, Immediate, 0, 24, 0, 8, "", true},
	{"Reserve01", Range, Immediate, 0, 1, 0, 0, "", true},
	{"Reserve02", Range, Immediate, 0, 1, 0, 0, "", true},
	{"Reserve03", Range, Immediate, 0, 1, 0, 0, "", true},
	{"Reserve04", Range, Immediate, 0, 1, 0, 0, "", true},
	{"Reserve05", Range, Immediate, 0, 1, 0, 0, "", true},
	{"Reserve06", Range, Immediate, 0, 1, 0, 0, "", true},
	{"Reserve07", Range, Immediate, 0, 1, 0, 0, "", true},
	{"Reserve08", Range, Immediate, 0, 1, 0, 0, "", true},
	{"Reserve09", Range, Immediate, 0, 1, 0, 0, "", true},
	{"Reserve10", Range, Immediate, 0, 1, 0, 0, "", true},
	{"", List, Immediate, -1, 1, 0, 0, "", false},   // Language
	{"", Toggle, Immediate, 0, 1, 0, 1, "", false},  // Shows Tooltips
	{"", List, Immediate, 0, 4, 0, 0, "", false},    // Zoom
	{"", List, Immediate, 0, 1, 0, 0, "", false},    // Knob Mode
	{"", Toggle, Setting, 6, 1, 0, 0, "", false},    // SRC Phase
	{"", Toggle, Immediate, -1, 1, 0, 0, "", false}, // Latency Notification
	{"", Toggle, Immediate, 0, 1, 0, 0, "", false},  // Cyclic Clear Caches (during no input)
};

} // namespace Vst
} // namespace Steinberg
