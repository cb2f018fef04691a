#pragma once
// CSlider and CHorizontalSlider: a handle bitmap that travels over a background bitmap. The
// handle's left (or top) edge runs from minPos to maxPos (parent coordinates, as given at
// construction). A click anywhere puts the handle's centre under the pointer (free click mode)
// and a drag moves it; Shift makes the drag ten times finer. With kRight (or kBottom) the
// maximum lies at the left (top).

#include "viewkit/lib/controls/ccontrol.h"

namespace VSTGUI {

class CSlider : public CControl
{
public:
	enum Mode : int32_t
	{
		kTouchMode,
		kRelativeTouchMode,
		kFreeClickMode,
	};

	CSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
	         CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint (0, 0),
	         int32_t style = kLeft | kHorizontal);
	~CSlider () override;

	void setStyle (int32_t newStyle) { style = newStyle; setDirty (); }
	int32_t getStyle () const { return style; }
	void setMode (Mode m) { mode = m; }
	Mode getMode () const { return mode; }
	/** Where the handle is drawn relative to its travel (x) and to the view's top (y). */
	void setOffsetHandle (const CPoint& p) { offsetHandle = p; setDirty (); }
	const CPoint& getOffsetHandle () const { return offsetHandle; }
	void setZoomFactor (float f) { zoomFactor = f; }
	void setHandle (CBitmap* bitmap);
	CBitmap* getHandle () const { return handle; }

	/** The handle's rectangle for the current value (parent coordinates). */
	CRect getHandleRect () const;

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseCancel () override;
	bool onWheel (const CPoint& where, const float& distance, const CButtonState& buttons) override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	const char* getClassName () const override { return "CSlider"; }

protected:
	bool isHorizontal () const { return (style & kHorizontal) != 0; }
	bool isInverse () const { return (style & (kRight | kBottom)) != 0; }
	/** The normalized value that puts the handle's grab point at where. */
	float normalizedAt (const CPoint& where) const;
	void setFromGesture (float normalized);

	CBitmap* handle {nullptr};
	CPoint offset;
	CPoint offsetHandle;
	int32_t style;
	Mode mode {kFreeClickMode};
	float zoomFactor {10.f};
	CCoord minPos;      // handle travel start, relative to the view
	CCoord rangeHandle; // handle travel length

	// the gesture in progress
	CCoord grab {0};
	CPoint lastPoint;
	float entryValue {0.f};
	bool tracking {false};
};

class CHorizontalSlider : public CSlider
{
public:
	CHorizontalSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
	                   CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint (0, 0),
	                   int32_t style = kLeft);
	const char* getClassName () const override { return "CHorizontalSlider"; }
};

} // namespace VSTGUI
