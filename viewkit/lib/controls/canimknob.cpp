/*
 * Draws a knob as one frame of a vertical bitmap strip, chosen from the normalized value; all
 * mouse, wheel and key handling comes from CKnob.
 */
#include "viewkit/lib/controls/canimknob.h"

#include "viewkit/lib/cbitmap.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CAnimKnob::CAnimKnob (const CRect& size, IControlListener* listener, int32_t tag, int32_t frameCount,
                      CCoord frameHeight, CBitmap* background, const CPoint& offset)
: CKnob (size, listener, tag, background, nullptr, offset), frameCount (std::max (1, frameCount)), frameHeight (frameHeight)
{
}

void CAnimKnob::draw (CDrawContext* context)
{
	if (background)
	{
		// Picks the nearest frame: 31 frames at value 0.5 give 0.5·30 = 15, read from
		// 15·frameHeight down the strip. A single frame always gives 0.
		const int32_t index = static_cast<int32_t> (std::lround (getValueNormalized () * (frameCount - 1)));
		background->draw (context, size, CPoint (0, index * frameHeight));
	}
	setDirty (false);
}

} // namespace VSTGUI
