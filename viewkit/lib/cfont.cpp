#include "viewkit/lib/cfont.h"

namespace VSTGUI {

namespace {
// Fonts that live as long as the module: objects of the module itself, so that nothing is left
// behind when the host unloads it. They hold one reference more than their creator's, so views
// may remember and forget them freely and the count never reaches zero.
CFontDesc normalFont ("Arial", 12, kNormalFace);
CFontDesc normalFontSmall ("Arial", 11, kNormalFace);
CFontDesc normalFontBig ("Arial", 14, kNormalFace);
CFontDesc systemFont ("Arial", 12, kBoldFace);

CFontDesc* permanentFont (CFontDesc& font)
{
	font.remember ();
	return &font;
}
} // namespace

const CFontRef kNormalFont = permanentFont (normalFont);
const CFontRef kNormalFontSmall = permanentFont (normalFontSmall);
const CFontRef kNormalFontBig = permanentFont (normalFontBig);
const CFontRef kSystemFont = permanentFont (systemFont);

} // namespace VSTGUI
