#pragma once
// The plain value each parameter holds in a new plug-in. The processor starts from these values
// and the controller registers them as the host's defaults, so that a host which never loads the
// processor's state into a new controller shows what the processor plays.
//
// Threads: any; reads the parameter table and the environment (the user's locale).

#include "plugin/ParamIds.h"

namespace Steinberg {
namespace Vst {

/** Plain value of id 0..49 in a new plug-in: the table default, except that id 0 (the last preset
    loaded) starts at 0 and "Language" (id 43) is 1 exactly when the user's locale is "ja-JP". */
double initialPlainValue (ParamID id);

} // namespace Vst
} // namespace Steinberg
