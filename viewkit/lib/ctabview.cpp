#include "viewkit/lib/ctabview.h"

namespace VSTGUI {

// The tab bitmap is ignored; only the background bitmap is kept.
CTabView::CTabView (const CRect& size, const CRect& tabSize, CBitmap* background, CBitmap* /*tabBitmap*/,
                    TabPosition tabPosition, int32_t style)
: CViewContainer (size), tabSize (tabSize), tabPosition (tabPosition), style (style)
{
	setBackground (background);
	// Set directly, without the invalidation that setTransparency would add.
	transparent = true;
}

} // namespace VSTGUI
