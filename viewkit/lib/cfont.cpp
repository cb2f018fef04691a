#include "viewkit/lib/cfont.h"

namespace VSTGUI {

namespace {
// Fonts that live as long as the module; they are never released, so views may hold them freely.
CFontDesc* permanentFont (UTF8StringPtr name, CCoord size, int32_t style)
{
	static_assert (sizeof (CFontDesc) > 0);
	auto* font = new CFontDesc (name, size, style);
	font->remember ();
	return font;
}
} // namespace

const CFontRef kNormalFont = permanentFont ("Arial", 12, kNormalFace);
const CFontRef kNormalFontSmall = permanentFont ("Arial", 11, kNormalFace);
const CFontRef kNormalFontBig = permanentFont ("Arial", 14, kNormalFace);
const CFontRef kSystemFont = permanentFont ("Arial", 12, kBoldFace);

} // namespace VSTGUI
