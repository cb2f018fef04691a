/*
 * Implements the rotary knob's geometry, drawing and gestures. angleOf and valueToPoint map a
 * normalized value to an angle and a handle position, and valueFromPoint maps a pointer back to a
 * value; draw uses them for the corona arc and the handle. onMouseDown opens an edit bracket and
 * records the entry point, value, modifiers, angle and the frame's knob mode. onMouseMoved turns
 * pointer motion into values through setFromGesture, and onMouseUp or onMouseCancel closes the
 * bracket. Both bitmaps are reference counted.
 */
#include "viewkit/lib/controls/cknob.h"

#include "viewkit/lib/cbitmap.h"
#include "viewkit/lib/cframe.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VSTGUI {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kStartAngle = 1.25 * kPi; // lower left
constexpr double kSweep = 1.5 * kPi;       // clockwise

// Brings an angle into (−π, π], so the change between two atan2 readings stays small when the
// pointer crosses the left horizontal, where atan2 jumps from π to −π.
double wrapAngle (double a)
{
	while (a > kPi)
		a -= 2 * kPi;
	while (a <= -kPi)
		a += 2 * kPi;
	return a;
}
} // namespace

CKnob::CKnob (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
              const CPoint& offset, int32_t drawStyle)
: CControl (size, listener, tag, background), offset (offset), drawStyle (drawStyle)
{
	setHandleBitmap (handle);
}

CKnob::~CKnob ()
{
	if (handle)
		handle->forget ();
}

void CKnob::setHandleBitmap (CBitmap* bitmap)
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

double CKnob::angleOf (float normalized) const
{
	// Example: 0 gives 1.25π (lower left), 0.5 gives 0.5π (top) and 1 gives −0.25π (lower right).
	return kStartAngle - std::clamp (normalized, 0.f, 1.f) * kSweep;
}

CPoint CKnob::valueToPoint () const
{
	const double a = angleOf (getValueNormalized ());
	const CCoord cx = getWidth () / 2, cy = getHeight () / 2;
	// The sine is subtracted because view y grows downward while the angle is measured with y up.
	return {cx + std::cos (a) * (cx - inset), cy - std::sin (a) * (cy - inset)};
}

float CKnob::valueFromPoint (const CPoint& where) const
{
	const CPoint c = size.getCenter ();
	// The y difference is reversed so the angle is in the same y-up sense as angleOf.
	const double a = std::atan2 (c.y - where.y, where.x - c.x);
	// Clockwise distance from the start angle, in 0..2π.
	double d = kStartAngle - a;
	while (d < 0)
		d += 2 * kPi;
	while (d >= 2 * kPi)
		d -= 2 * kPi;
	// Inside the sweep the distance maps linearly, so d = 0.75π gives 0.5. Past the sweep the
	// pointer lies in the bottom gap, whose middle is 1.75π; below that point the maximum is
	// nearer. A point straight below the centre lands exactly on 1.75π and reads 0.
	if (d <= kSweep)
		return static_cast<float> (d / kSweep);
	// In the gap at the bottom: the nearer end.
	return d < kSweep + (2 * kPi - kSweep) / 2 ? 1.f : 0.f;
}

void CKnob::draw (CDrawContext* context)
{
	if (background)
		background->draw (context, size, offset);

	const float v = getValueNormalized ();
	if (drawStyle & kCoronaDrawing)
	{
		// Degrees clockwise from three o'clock: the start lies at 135°.
		const float start = 135.f;
		// Example: v = 0.5 gives an arc from 135° to 270°, which is the top.
		float from = start, to = start + 270.f * v;
		if (drawStyle & kCoronaFromCenter)
		{
			// Drawn from the centre, the arc runs between the top (270°) and the value, on
			// whichever side the value lies: v = 0.25 draws 202.5°..270°.
			from = std::min (start + 135.f, to);
			to = std::max (start + 135.f, to);
		}
		else if (drawStyle & kCoronaInverted)
		{
			// Inverted, the arc fills from the value to the maximum at 405°.
			from = to;
			to = start + 270.f;
		}
		// An empty arc draws nothing: v = 0 normally, or a value exactly at the top when drawn
		// from the centre.
		if (to > from)
		{
			CRect r (size);
			r.inset (coronaInset, coronaInset);
			// The state is saved so that the colour, width and cairo line cap set here don't carry
			// into later drawing.
			context->saveGlobalState ();
			context->setFrameColor (coronaColor);
			context->setLineWidth (coronaLineWidth);
			cairo_t* cr = context->getCairoContext ();
			cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
			context->drawArc (r, from, to, kDrawStroked);
			context->restoreGlobalState ();
		}
	}

	CPoint p = valueToPoint ();
	// valueToPoint is relative to the view, while drawing uses the parent coordinates of size.
	p.offset (size.left, size.top);
	if (handle)
	{
		// The handle bitmap stands for whatever handle the draw style names.
		const CCoord w = handle->getWidth (), h = handle->getHeight ();
		// Centres the handle bitmap on the point.
		const CRect r (p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2);
		handle->draw (context, r);
	}
	else if (!(drawStyle & kSkipHandleDrawing))
	{
		context->saveGlobalState ();
		context->setFrameColor (handleColor);
		context->setFillColor (handleColor);
		context->setLineWidth (2);
		if (drawStyle & kHandleCircleDrawing)
			context->drawEllipse (CRect (p.x - 3, p.y - 3, p.x + 3, p.y + 3), kDrawFilled);
		else
			context->drawLine (size.getCenter (), p);
		context->restoreGlobalState ();
	}
	setDirty (false);
}

void CKnob::setFromGesture (float newValue)
{
	const float old = value;
	// The value is assigned directly rather than through setValue, then clamped. The listener only
	// hears of real changes.
	value = newValue;
	bounceValue ();
	if (value != old)
	{
		invalid ();
		valueChanged ();
	}
}

CMouseEventResult CKnob::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!buttons.isLeftButton ())
		return kMouseEventNotHandled;
	// The default-value click brackets its own edit, so no drag starts.
	if (checkDefaultValue (buttons))
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	beginEdit ();
	tracking = true;
	firstPoint = where;
	entryValue = value;
	lastModifiers = buttons.getModifierState ();
	// Without a frame the knob falls back to circular mode.
	gestureMode = getFrame () ? getFrame ()->getKnobMode () : kCircularMode;
	const CPoint c = size.getCenter ();
	lastAngle = std::atan2 (c.y - where.y, where.x - c.x);
	// Circular mode jumps to the pressed angle at once.
	if (gestureMode == kCircularMode)
		setFromGesture (vmin + valueFromPoint (where) * getRange ());
	return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!tracking || !(buttons & kLButton))
		return kMouseEventHandled;
	const bool fine = (buttons & kZoomModifier) != 0;
	// Comparing the whole modifier state catches any press or release.
	if (buttons.getModifierState () != lastModifiers)
	{
		// A modifier pressed or released mid-drag: continue from here at the new speed.
		lastModifiers = buttons.getModifierState ();
		firstPoint = where;
		entryValue = value;
	}
	if (gestureMode == kLinearMode)
	{
		// Up and right both raise the value. With the default 200 units, a drag of 50 up from an
		// entry value of 0 in a 0..1 range gives 0.25. With Shift the divisor becomes 2000, giving
		// 0.025.
		const CCoord diff = (firstPoint.y - where.y) + (where.x - firstPoint.x);
		const CCoord range = fine ? kRange * zoomFactor : kRange;
		setFromGesture (static_cast<float> (entryValue + diff / range * getRange ()));
	}
	else
	{
		const CPoint c = size.getCenter ();
		const double a = std::atan2 (c.y - where.y, where.x - c.x);
		// Shift makes even absolute circular mode relative, so fine control never jumps to the
		// pointer.
		if (gestureMode == kRelativCircularMode || fine)
		{
			// Clockwise turns raise the value.
			double delta = wrapAngle (lastAngle - a) / kSweep;
			if (fine)
				delta /= zoomFactor;
			// Relative steps add to the current value, and bounceValue in setFromGesture keeps
			// them in range. Example: a quarter turn clockwise (0.5π) over the 1.5π sweep adds a
			// third of the range.
			setFromGesture (static_cast<float> (value + delta * getRange ()));
		}
		else
			setFromGesture (vmin + valueFromPoint (where) * getRange ());
		// Stored on every move, so the next delta is measured from here.
		lastAngle = a;
	}
	return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (tracking)
	{
		tracking = false;
		endEdit ();
	}
	return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseCancel ()
{
	if (tracking)
	{
		tracking = false;
		// Cancel restores entryValue: the value at the press, or at the last modifier change.
		setFromGesture (entryValue);
		endEdit ();
	}
	return kMouseEventHandled;
}

bool CKnob::onWheel (const CPoint& where, const float& distance, const CButtonState& buttons)
{
	return onWheelStep (distance, buttons);
}

int32_t CKnob::onKeyDown (VstKeyCode& keyCode)
{
	return onArrowKey (keyCode);
}

} // namespace VSTGUI
