#pragma once
// CKnob: a rotary control. Its value sweeps 270° from the lower left (minimum) clockwise over the
// top to the lower right (maximum). It draws its background bitmap, the value arc when the
// corona is on, and then the handle bitmap centred on the handle's radius (or a drawn handle
// when it has no bitmap).
//
// Mouse: in linear mode a drag up or right raises the value, 200 units for the whole range
// (Shift: ten times finer); in circular mode the value follows the pointer's angle; in relative
// circular mode it follows the change of angle. The wheel steps by the wheel increment.

#include "viewkit/lib/controls/ccontrol.h"

namespace VSTGUI {

class CKnob : public CControl
{
public:
	enum DrawStyle : int32_t
	{
		kLegacyHandleLineDrawing = 0,
		kHandleCircleDrawing = 1 << 0,
		kCoronaDrawing = 1 << 1,
		kCoronaFromCenter = 1 << 2,
		kCoronaInverted = 1 << 3,
		kSkipHandleDrawing = 1 << 7,
	};

	CKnob (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
	       const CPoint& offset = CPoint (0, 0), int32_t drawStyle = kLegacyHandleLineDrawing);
	~CKnob () override;

	void setDrawStyle (int32_t style) { drawStyle = style; setDirty (); }
	int32_t getDrawStyle () const { return drawStyle; }
	void setHandleBitmap (CBitmap* bitmap);
	CBitmap* getHandleBitmap () const { return handle; }
	void setCoronaColor (const CColor& c) { coronaColor = c; setDirty (); }
	const CColor& getCoronaColor () const { return coronaColor; }
	void setColorHandle (const CColor& c) { handleColor = c; setDirty (); }
	void setCoronaInset (CCoord v) { coronaInset = v; setDirty (); }
	CCoord getCoronaInset () const { return coronaInset; }
	void setCoronaLineWidth (CCoord v) { coronaLineWidth = v; setDirty (); }
	/** Distance of the handle's path from the knob's edge. */
	void setInsetValue (CCoord v) { inset = v; setDirty (); }
	CCoord getInsetValue () const { return inset; }
	/** How much finer Shift makes a drag or a wheel step. */
	void setZoomFactor (float f) { zoomFactor = f; }
	float getZoomFactor () const { return zoomFactor; }

	/** Where the handle's centre lies for the current value (view coordinates). */
	CPoint valueToPoint () const;
	/** The normalized value whose angle points at where (parent coordinates). */
	float valueFromPoint (const CPoint& where) const;

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseCancel () override;
	bool onWheel (const CPoint& where, const float& distance, const CButtonState& buttons) override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	const char* getClassName () const override { return "CKnob"; }

	/** Pixels (editor units) of linear drag for the whole range. */
	static constexpr CCoord kRange = 200.;

private:
	/** Angle in radians (mathematical sense, y up) of a normalized value. */
	double angleOf (float normalized) const;
	void setFromGesture (float newValue);

	CBitmap* handle {nullptr};
	CPoint offset;
	int32_t drawStyle;
	CColor coronaColor {kWhiteCColor};
	CColor handleColor {kWhiteCColor};
	CCoord coronaInset {3};
	CCoord coronaLineWidth {3};
	CCoord inset {3};
	float zoomFactor {10.f};

	// the gesture in progress
	CPoint firstPoint;
	float entryValue {0.f};
	double lastAngle {0.};
	int32_t lastModifiers {0};
	int32_t gestureMode {kLinearMode};
	bool tracking {false};
};

} // namespace VSTGUI
