/*
 * Maps the normalized value to a handle position on a travel of rangeHandle pixels that starts
 * minPos from the view's left or top edge, and maps pointer positions back to values through
 * normalizedAt. Mouse down starts a gesture with beginEdit. Moves change the value through
 * setFromGesture, which notifies the listener only when the value actually changes. Mouse up ends
 * the gesture, and cancel restores the value it started with. Wheel and arrow keys go to the
 * CControl helpers.
 */
#include "viewkit/lib/controls/cslider.h"

#include "viewkit/lib/cbitmap.h"

#include <algorithm>

namespace VSTGUI {

CSlider::CSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
                  CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style)
: CControl (size, listener, tag, background), offset (offset), style (style)
{
	setHandle (handle);
	const bool horizontal = (style & kHorizontal) != 0;
	// Converts the travel start from parent coordinates to view-relative ones: with the view's
	// left at 100, iMinPos 110 and iMaxPos 190, minPos is 10 and rangeHandle is 80.
	minPos = iMinPos - (horizontal ? size.left : size.top);
	rangeHandle = static_cast<CCoord> (iMaxPos - iMinPos);
}

CSlider::~CSlider ()
{
	if (handle)
		handle->forget ();
}

// The new bitmap is remembered before the old one is forgotten; setting the bitmap already held
// changes nothing.
void CSlider::setHandle (CBitmap* bitmap)
{
	if (bitmap == handle)
		return;
	if (bitmap)
		bitmap->remember ();
	if (handle)
		handle->forget ();
	handle = bitmap;
	setDirty ();
}

CRect CSlider::getHandleRect () const
{
	float v = getValueNormalized ();
	// With an inverse style, value 1 sits at the start of the travel.
	if (isInverse ())
		v = 1.f - v;
	const CCoord w = handle ? handle->getWidth () : 0;
	const CCoord h = handle ? handle->getHeight () : 0;
	CRect r;
	if (isHorizontal ())
	{
		// With the numbers above, a value of 0.5 and no handle offset, the handle's left edge is
		// 100 + 10 + 40 = 150.
		r.left = size.left + minPos + offsetHandle.x + v * rangeHandle;
		r.top = size.top + offsetHandle.y;
	}
	else
	{
		r.left = size.left + offsetHandle.x;
		r.top = size.top + minPos + offsetHandle.y + v * rangeHandle;
	}
	return r.setWidth (w).setHeight (h);
}

void CSlider::draw (CDrawContext* context)
{
	if (background)
		background->draw (context, size, offset);
	if (handle)
		handle->draw (context, getHandleRect ());
	setDirty (false);
}

float CSlider::normalizedAt (const CPoint& where) const
{
	// A travel of zero or less maps every point to 0 instead of dividing by it.
	if (rangeHandle <= 0)
		return 0.f;
	const CCoord pos = isHorizontal () ? where.x - size.left - offsetHandle.x : where.y - size.top - offsetHandle.y;
	// Subtracting grab maps the handle's grab point, not its edge, to the pointer. In free click
	// mode, with a 20-pixel handle (grab 10), pointer x 160 gives (60 − 10 − 10) / 80 = 0.5, which
	// puts the handle at 150–170, centred on the pointer.
	float v = static_cast<float> ((pos - grab - minPos) / rangeHandle);
	v = std::clamp (v, 0.f, 1.f);
	return isInverse () ? 1.f - v : v;
}

void CSlider::setFromGesture (float normalized)
{
	const float old = value;
	setValueNormalized (std::clamp (normalized, 0.f, 1.f));
	// The value is compared after bouncing, so a move that bounces back to the old value notifies
	// nobody.
	bounceValue ();
	if (value != old)
	{
		invalid ();
		valueChanged ();
	}
}

CMouseEventResult CSlider::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!buttons.isLeftButton ())
		return kMouseEventNotHandled;
	// A click that resets to the default value needs no tracking and starts no gesture.
	if (checkDefaultValue (buttons))
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	const CRect handleRect = getHandleRect ();
	const CCoord handleSize = handle ? (isHorizontal () ? handle->getWidth () : handle->getHeight ()) : 0;
	const bool onHandle = handleRect.pointInside (where);
	// In touch mode a click off the handle is consumed but starts no gesture.
	if (mode == kTouchMode && !onHandle)
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	beginEdit ();
	tracking = true;
	// Kept so that onMouseCancel can restore it.
	entryValue = value;
	lastPoint = where;
	// Relative touch mode sets no grab and leaves the value alone on mouse down; only later
	// movement changes it.
	if (mode == kFreeClickMode || (mode == kTouchMode && onHandle))
	{
		// Free click: the handle's centre jumps under the pointer. Touch: the handle keeps the
		// point where it was grabbed.
		grab = (mode == kFreeClickMode) ? handleSize / 2
		                                : (isHorizontal () ? where.x - handleRect.left : where.y - handleRect.top);
		if (mode == kFreeClickMode)
			setFromGesture (normalizedAt (where));
	}
	return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	// Moves outside a gesture, or without the left button, are consumed and change nothing.
	if (!tracking || !(buttons & kLButton))
		return kMouseEventHandled;
	if (buttons & kZoomModifier)
	{
		// Fine: move by a tenth of the pointer's travel.
		const CCoord delta = isHorizontal () ? where.x - lastPoint.x : where.y - lastPoint.y;
		// Dividing by zoomFactor (10 by default) makes the move finer: on an 80-pixel travel an
		// 8-pixel move adds 8 / 80 / 10 = 0.01.
		float dv = rangeHandle > 0 ? static_cast<float> (delta / rangeHandle / zoomFactor) : 0.f;
		if (isInverse ())
			dv = -dv;
		setFromGesture (getValueNormalized () + dv);
	}
	else if (mode == kRelativeTouchMode)
	{
		const CCoord delta = isHorizontal () ? where.x - lastPoint.x : where.y - lastPoint.y;
		float dv = rangeHandle > 0 ? static_cast<float> (delta / rangeHandle) : 0.f;
		if (isInverse ())
			dv = -dv;
		setFromGesture (getValueNormalized () + dv);
	}
	else
		setFromGesture (normalizedAt (where));
	// Updated on every move, so both delta modes measure from the previous event, not from the
	// click.
	lastPoint = where;
	return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	// endEdit is called only for a gesture that began, which keeps it paired with beginEdit.
	if (tracking)
	{
		tracking = false;
		endEdit ();
	}
	return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseCancel ()
{
	if (tracking)
	{
		tracking = false;
		const float old = value;
		// Restored directly rather than through setFromGesture, so no bouncing applies; the
		// listener hears of it only if the value differs.
		value = entryValue;
		if (value != old)
		{
			invalid ();
			valueChanged ();
		}
		endEdit ();
	}
	return kMouseEventHandled;
}

bool CSlider::onWheel (const CPoint& where, const float& distance, const CButtonState& buttons)
{
	return onWheelStep (distance, buttons);
}

int32_t CSlider::onKeyDown (VstKeyCode& keyCode)
{
	return onArrowKey (keyCode);
}

// kHorizontal is always added to the given style.
CHorizontalSlider::CHorizontalSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
                                      int32_t iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                                      int32_t style)
: CSlider (size, listener, tag, iMinPos, iMaxPos, handle, background, offset, style | kHorizontal)
{
}

} // namespace VSTGUI
