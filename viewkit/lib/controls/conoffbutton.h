#pragma once
// COnOffButton: a two-state button whose bitmap holds the off picture above the on picture. It
// shows "on" only above the middle of its range (a host value of exactly 0.5 is off, as the
// processor reads it) and toggles when the left button is released inside it.

#include "viewkit/lib/controls/ccontrol.h"

namespace VSTGUI {

class COnOffButton : public CControl
{
public:
	COnOffButton (const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
	              CBitmap* background = nullptr, int32_t style = 0);

	bool isOn () const { return value > vmin + getRange () / 2; }

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseCancel () override;
	int32_t onKeyDown (VstKeyCode& keyCode) override;
	const char* getClassName () const override { return "COnOffButton"; }

private:
	void toggle ();
	int32_t style;
};

} // namespace VSTGUI
