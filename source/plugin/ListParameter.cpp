/*
 * Builds list items from a ValueList and maps normalized values to items with the processor's
 * listItemFromNormalized, so the text shown matches the item played.
 */
#include "plugin/ListParameter.h"

#include "pluginterfaces/base/ustring.h"

namespace Steinberg {
namespace Vst {

ListParameter::ListParameter (const TChar* title, ParamID tag, int32 flags, UnitID unitID)
: StringListParameter (title, tag, nullptr, flags, unitID)
{
}

void ListParameter::appendItems (const ValueList& list, int32 count)
{
	// A count larger than the list appends only the items that exist.
	for (int32 i = 0; i < count && i < list.count; ++i)
		appendString (UString128 (list.items[i]));
}

void ListParameter::setDefaultItem (ParamValue item)
{
	// The normalized default depends on the item count, which is why this runs after appendItems.
	info.defaultNormalizedValue = toNormalized (item);
	setNormalized (info.defaultNormalizedValue);
}

ParamValue ListParameter::toPlain (ParamValue normalized) const
{
	// For example, with stepCount 3, v = 0.25 gives ceil(1.0) - 1 = item 0, and v = 0.26 gives
	// item 1.
	return listItemFromNormalized (normalized, info.stepCount);
}

void ListParameter::toString (ParamValue normalized, String128 string) const
{
	const auto index = static_cast<size_t> (toPlain (normalized));
	// An index past the list or a null entry yields an empty text.
	if (index >= strings.size () || !strings[index])
	{
		string[0] = 0;
		return;
	}
	UString (string, str16BufferSize (String128)).assign (strings[index]);
}

} // namespace Vst
} // namespace Steinberg
