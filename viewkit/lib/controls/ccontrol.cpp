/*
 * Implements the value, range, edit bracketing and stepping shared by controls. Values are stored
 * raw and mapped to 0..1 through vmin and vmax. Wheel and arrow steps go through
 * stepValueNormalized, which wraps each change in beginEdit, valueChanged and endEdit. The editing
 * counter lets those brackets nest inside a drag. The background bitmap is reference counted:
 * taken in setBackground and released in the destructor.
 */
#include "viewkit/lib/controls/ccontrol.h"

#include "viewkit/lib/cbitmap.h"
#include "viewkit/lib/cframe.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CControl::CControl (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background)
: CView (size), listener (listener), tag (tag)
{
	setBackground (background);
}

CControl::~CControl ()
{
	if (background)
		background->forget ();
}

void CControl::setValue (float val)
{
	if (std::isnan (val))
		return;
	// An unchanged value does not mark the view dirty.
	if (val != value)
	{
		value = val;
		setDirty (true);
	}
}

void CControl::setValueNormalized (float val)
{
	if (std::isnan (val))
		return;
	val = std::clamp (val, 0.f, 1.f);
	// Example: min 20, max 220 and val 0.5 give 20 + 0.5·200 = 120.
	setValue (vmin + val * getRange ());
}

float CControl::getValueNormalized () const
{
	const float range = getRange ();
	// A zero range would divide by zero, so every value then reads as 0.
	if (range == 0.f)
		return 0.f;
	return std::clamp ((value - vmin) / range, 0.f, 1.f);
}

void CControl::valueChanged ()
{
	if (listener)
		listener->valueChanged (this);
}

void CControl::beginEdit ()
{
	// Only the first of nested calls goes on, but the counter still rises so endEdit can match it.
	if (editing++ > 0)
		return;
	if (CFrame* frame = getFrame ())
		frame->beginEdit (tag);
	if (listener)
		listener->controlBeginEdit (this);
}

void CControl::endEdit ()
{
	// An endEdit with the counter at zero does nothing. Only the call that brings the counter back
	// to zero notifies, in the reverse order of beginEdit.
	if (editing == 0 || --editing > 0)
		return;
	if (listener)
		listener->controlEndEdit (this);
	if (CFrame* frame = getFrame ())
		frame->endEdit (tag);
}

bool CControl::bounceValue ()
{
	// Taking min and max lets the bounds work even when vmin lies above vmax.
	const float lo = std::min (vmin, vmax);
	const float hi = std::max (vmin, vmax);
	if (value > hi)
	{
		value = hi;
		return true;
	}
	if (value < lo)
	{
		value = lo;
		return true;
	}
	return false;
}

bool CControl::checkDefaultValue (CButtonState button)
{
	// The modifier state must equal the default-value modifier exactly, so extra modifiers fail.
	if (!button.isLeftButton () || button.getModifierState () != kDefaultValueModifier)
		return false;
	beginEdit ();
	setValue (defaultValue);
	bounceValue ();
	valueChanged ();
	endEdit ();
	return true;
}

bool CControl::stepValueNormalized (float step)
{
	const float old = value;
	setValueNormalized (std::clamp (getValueNormalized () + step, 0.f, 1.f));
	// Nothing is reported when clamping left the value where it was, for example stepping up at
	// the maximum.
	if (value == old)
		return false;
	beginEdit ();
	invalid ();
	valueChanged ();
	endEdit ();
	return true;
}

bool CControl::onWheelStep (float distance, const CButtonState& buttons)
{
	if (!getMouseEnabled ())
		return false;
	// The wheel is reported as handled even when the value is already at its limit.
	stepValueNormalized ((buttons & kZoomModifier) ? 0.1f * distance * wheelInc : distance * wheelInc);
	return true;
}

int32_t CControl::onArrowKey (const VstKeyCode& keyCode)
{
	float step = 0;
	switch (keyCode.virt)
	{
		case VKEY_UP: case VKEY_RIGHT: step = wheelInc; break;
		case VKEY_DOWN: case VKEY_LEFT: step = -wheelInc; break;
		// Returning -1 leaves every other key unhandled.
		default: return -1;
	}
	stepValueNormalized ((keyCode.modifier & MODIFIER_SHIFT) ? 0.1f * step : step);
	return 1;
}

void CControl::setBackground (CBitmap* bitmap)
{
	if (bitmap == background)
		return;
	// The new bitmap gains its reference before the old one loses its own.
	if (bitmap)
		bitmap->remember ();
	if (background)
		background->forget ();
	background = bitmap;
	setDirty (true);
}

void CControl::draw (CDrawContext* context)
{
	if (background)
		background->draw (context, size);
	setDirty (false);
}

} // namespace VSTGUI
