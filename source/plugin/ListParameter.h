#pragma once
// ListParameter: a string list whose conversion from a normalized value to an item (and so to
// the text a host shows) follows the processor's rounding. The SDK's StringListParameter rounds
// down, giving item k from k / (s + 1) on, while the processor gives item k only above
// k / (s + 1); at those values a host would show one item and hear its neighbour. The
// processor's rule stays, since stored states and hosts' automation pass through it.
// Item k is still sent as k / s, which both rules read as item k.
//
// Threads: the host's main (user-interface) thread, like the controller that owns it.

#include "plugin/ParamIds.h"
#include "plugin/ValueLists.h"

#include "public.sdk/source/vst/vstparameters.h"

namespace Steinberg {
namespace Vst {

class ListParameter : public StringListParameter
{
public:
	ListParameter (const TChar* title, ParamID tag, int32 flags, UnitID unitID);

	/** Appends the first `count` items of `list` (fewer when the list is shorter). */
	void appendItems (const ValueList& list, int32 count);
	/** Makes the item with this index the default and the current value (after appendItems). */
	void setDefaultItem (ParamValue item);

	/** The item the processor plays for this normalized value. */
	ParamValue toPlain (ParamValue normalized) const SMTG_OVERRIDE;
	/** The text of that item ("" when the list is empty). */
	void toString (ParamValue normalized, String128 string) const SMTG_OVERRIDE;

	OBJ_METHODS (ListParameter, StringListParameter)
};

} // namespace Vst
} // namespace Steinberg
