#include "viewkit/lib/cfont.h"

namespace VSTGUI {

namespace {
// Fonts that live as long as the module: objects of static storage that keep a reference of
// their own, so views may hold and release them freely, and nothing of them is left on the heap
// when a host unloads the module.
struct PermanentFont : CFontDesc
{
	PermanentFont (UTF8StringPtr name, CCoord size, int32_t style) : CFontDesc (name, size, style) { remember (); }
};

PermanentFont normalFont ("Arial", 12, kNormalFace);
PermanentFont normalFontSmall ("Arial", 11, kNormalFace);
PermanentFont normalFontBig ("Arial", 14, kNormalFace);
PermanentFont systemFont ("Arial", 12, kBoldFace);
} // namespace

const CFontRef kNormalFont = &normalFont;
const CFontRef kNormalFontSmall = &normalFontSmall;
const CFontRef kNormalFontBig = &normalFontBig;
const CFontRef kSystemFont = &systemFont;

} // namespace VSTGUI
