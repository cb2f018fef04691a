/*
 * Declares the two class identifiers and the constant texts the module reports: vendor details,
 * plug-in and controller names, category, plug-in version and SDK version.
 */
#pragma once
// Class identifiers and factory texts of the module.

#include "pluginterfaces/base/funknown.h"

namespace Steinberg {
namespace Vst {

extern const FUID kProcessorUID;
extern const FUID kControllerUID;

constexpr const char* kVendorName = "Brindle Moth";
constexpr const char* kVendorUrl = "https://brindlemoth.example";
constexpr const char* kVendorEmail = "mailto:support@brindlemoth.example";
constexpr const char* kPluginName = "Tamso";
// Same name as the controller class defined in Controller.h.
constexpr const char* kControllerName = "RavovUzirazared";
// '|' separates the category from its subcategory.
constexpr const char* kPluginCategory = "Fx|Pitch Shift";
constexpr const char* kPluginVersion = "1.0.2.11";
constexpr const char* kPluginSdkVersion = "VST 3.8.0";

} // namespace Vst
} // namespace Steinberg
