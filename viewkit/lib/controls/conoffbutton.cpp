/*
 * Implements the on/off button. A press opens an edit bracket. The release closes it, first
 * toggling between vmin and vmax if the pointer is still inside. Return toggles as one bracketed
 * step.
 */
#include "viewkit/lib/controls/conoffbutton.h"

#include "viewkit/lib/cbitmap.h"

namespace VSTGUI {

COnOffButton::COnOffButton (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                            int32_t style)
: CControl (size, listener, tag, background), style (style)
{
	defaultValue = 0.f;
}

void COnOffButton::draw (CDrawContext* context)
{
	// The on picture sits one control height below the off picture in the bitmap.
	if (background)
		background->draw (context, size, CPoint (0, isOn () ? getHeight () : 0));
	setDirty (false);
}

void COnOffButton::toggle ()
{
	// Writes the value directly to one end of the range; callers supply the edit bracket.
	value = isOn () ? vmin : vmax;
	invalid ();
	valueChanged ();
}

CMouseEventResult COnOffButton::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!buttons.isLeftButton ())
		return kMouseEventNotHandled;
	beginEdit ();
	return kMouseEventHandled;
}

CMouseEventResult COnOffButton::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (size.pointInside (where))
		toggle ();
	endEdit ();
	return kMouseEventHandled;
}

CMouseEventResult COnOffButton::onMouseCancel ()
{
	endEdit ();
	return kMouseEventHandled;
}

int32_t COnOffButton::onKeyDown (VstKeyCode& keyCode)
{
	if (keyCode.modifier == 0 && keyCode.virt == VKEY_RETURN)
	{
		beginEdit ();
		toggle ();
		endEdit ();
		return 1;
	}
	return -1;
}

} // namespace VSTGUI
