#include "viewkit/lib/cfont.h"

namespace VSTGUI {

namespace {
// Fonts that live as long as the module. Their own reference is never given up, so views may
// remember and forget them freely; they go away with the module.
CFontDesc normalFont ("Arial", 12, kNormalFace);
CFontDesc normalFontSmall ("Arial", 11, kNormalFace);
CFontDesc normalFontBig ("Arial", 14, kNormalFace);
CFontDesc systemFont ("Arial", 12, kBoldFace);
} // namespace

const CFontRef kNormalFont = &normalFont;
const CFontRef kNormalFontSmall = &normalFontSmall;
const CFontRef kNormalFontBig = &normalFontBig;
const CFontRef kSystemFont = &systemFont;

} // namespace VSTGUI
