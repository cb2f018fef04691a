#pragma once
// CControl: a view with a value between a minimum and a maximum, a tag (the parameter id) and a
// listener. Gestures are bracketed by beginEdit and endEdit, which nest: only the outermost pair
// reaches the frame (and through it the editor) and the listener.

#include "viewkit/lib/controls/icontrollistener.h"
#include "viewkit/lib/cview.h"

namespace VSTGUI {

/** Style bits of the controls (one space for all of them). */
enum CControlStyle : int32_t
{
	kHorizontal = 1 << 0,
	kVertical = 1 << 1,
	kShadowText = 1 << 2,
	kLeft = 1 << 3,
	kRight = 1 << 4,
	kTop = 1 << 5,
	kBottom = 1 << 6,
	k3DIn = 1 << 7,
	kPopupStyle = 1 << 8,
	kCheckStyle = 1 << 9,
	kMultipleCheckStyle = 1 << 10,
	kNoTextStyle = 1 << 11,
	kNoDrawStyle = 1 << 12,
	kDoubleClickStyle = 1 << 13,
	kNoFrame = 1 << 14,
	kRoundRectStyle = 1 << 15,
};

class CControl : public CView
{
public:
	CControl (const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1, CBitmap* background = nullptr);
	~CControl () override;

	virtual void setValue (float val);
	float getValue () const { return value; }
	/** Sets min + val · (max − min), val clamped to 0..1. */
	virtual void setValueNormalized (float val);
	virtual float getValueNormalized () const;
	virtual void setMin (float val) { vmin = val; }
	float getMin () const { return vmin; }
	virtual void setMax (float val) { vmax = val; }
	float getMax () const { return vmax; }
	float getRange () const { return vmax - vmin; }
	/** The value a Ctrl-click returns to. */
	void setDefaultValue (float val) { defaultValue = val; }
	float getDefaultValue () const { return defaultValue; }
	void setWheelInc (float val) { wheelInc = val; }
	float getWheelInc () const { return wheelInc; }

	virtual void setTag (int32_t val) { tag = val; }
	int32_t getTag () const { return tag; }
	void setListener (IControlListener* l) { listener = l; }
	IControlListener* getListener () const { return listener; }

	/** Tells the listener that the value changed. */
	virtual void valueChanged ();
	virtual void beginEdit ();
	virtual void endEdit ();
	bool isEditing () const { return editing > 0; }

	/** Keeps the value within min..max; true when it had to move. */
	bool bounceValue ();
	/** Ctrl (alone with the left button) resets the value to the default: true when it did. */
	bool checkDefaultValue (CButtonState button);

	/** Moves the normalized value by step as one gesture (begin, changed, end), clamped; true
	    when the value moved. */
	bool stepValueNormalized (float step);
	/** The wheel and arrow-key steps of knobs and sliders: a wheel increment per wheel step or
	    key press, a tenth of it with Shift. */
	bool onWheelStep (float distance, const CButtonState& buttons);
	int32_t onArrowKey (const VstKeyCode& keyCode);

	virtual void setBackground (CBitmap* bitmap);
	CBitmap* getDrawBackground () const { return background; }

	void draw (CDrawContext* context) override;
	const char* getClassName () const override { return "CControl"; }

protected:
	IControlListener* listener;
	int32_t tag;
	float value {0.f};
	float vmin {0.f};
	float vmax {1.f};
	float defaultValue {0.5f};
	float wheelInc {0.1f};
	int32_t editing {0};
	CBitmap* background {nullptr};
};

} // namespace VSTGUI
