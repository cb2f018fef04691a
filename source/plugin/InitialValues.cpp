/*
 * An out-of-range id and the factory preset start at 0, "Language" follows the user's locale, and
 * every other id takes its table default.
 */
#include "plugin/InitialValues.h"

#include "userlocale.h"

namespace Steinberg {
namespace Vst {

double initialPlainValue (ParamID id)
{
	if (id >= static_cast<ParamID> (kNumParams) || id == kParamFactoryPreset)
		return 0.0;
	if (id == kParamLanguage)
		return Tamso::userDefaultLocaleName () == "ja-JP" ? 1.0 : 0.0;
	return ParamDefTable[id].defaultValue;
}

} // namespace Vst
} // namespace Steinberg
