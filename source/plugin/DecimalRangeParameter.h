#pragma once
// DecimalRangeParameter: a continuous range parameter whose value texts are written and read with
// a decimal point whatever the host's locale. The SDK's version goes through printf and scanf,
// which follow LC_NUMERIC: in a host running a comma locale "50.00" would read "50,00" and a
// typed "0.5" would stop at the point.
//
// Threads: the host's main (user-interface) thread, like the controller that owns it.

#include "public.sdk/source/vst/vstparameters.h"

namespace Steinberg {
namespace Vst {

class DecimalRangeParameter : public RangeParameter
{
public:
	DecimalRangeParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
	                       ParamValue maxPlain, ParamValue defaultValuePlain, int32 flags, UnitID unitID);

	/** The plain value with `precision` decimals. */
	void toString (ParamValue normalized, String128 string) const SMTG_OVERRIDE;
	/** The leading decimal number of the text, clamped to the range; false when there is none. */
	bool fromString (const TChar* string, ParamValue& normalized) const SMTG_OVERRIDE;

	OBJ_METHODS (DecimalRangeParameter, RangeParameter)
};

} // namespace Vst
} // namespace Steinberg
