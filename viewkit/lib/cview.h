#pragma once
// CView: the base of everything the frame shows. A view has a rectangle in its parent's
// coordinates, draws itself, answers mouse and key events, and carries a tooltip text.

#include "viewkit/lib/cbuttonstate.h"
#include "viewkit/lib/cdrawcontext.h"
#include "viewkit/lib/crect.h"
#include "viewkit/lib/vstguibase.h"

#include <string>

namespace VSTGUI {

class CView : public CBaseObject
{
public:
	explicit CView (const CRect& size);
	~CView () override;

	//--- drawing
	virtual void draw (CDrawContext* context) {}
	/** Draws the part of the view within updateRect (the context is clipped to it). */
	virtual void drawRect (CDrawContext* context, const CRect& updateRect) { draw (context); }
	virtual bool checkUpdate (const CRect& updateRect) const { return updateRect.rectOverlap (size); }
	/** Marks the view for redrawing; the frame redraws it at its next idle tick or after the
	    event being handled. Safe from any thread that may change the view tree. */
	virtual void setDirty (bool state = true);
	bool isDirty () const { return dirty; }
	virtual void invalid () { invalidRect (size); }
	/** Marks rect (parent coordinates) for redrawing. */
	virtual void invalidRect (const CRect& rect);

	//--- mouse and keys (where: parent coordinates)
	virtual CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) { return kMouseEventNotImplemented; }
	virtual CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) { return kMouseEventNotImplemented; }
	virtual CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) { return kMouseEventNotImplemented; }
	virtual CMouseEventResult onMouseCancel () { return kMouseEventNotImplemented; }
	/** distance: wheel steps, positive away from the user. */
	virtual bool onWheel (const CPoint& where, const float& distance, const CButtonState& buttons) { return false; }
	/** 1 when the key was used, -1 otherwise. */
	virtual int32_t onKeyDown (VstKeyCode& keyCode) { return -1; }
	virtual int32_t onKeyUp (VstKeyCode& keyCode) { return -1; }
	virtual bool hitTest (const CPoint& where, const CButtonState& buttons = -1) { return mouseableArea.pointInside (where); }

	//--- geometry
	virtual void setViewSize (const CRect& rect, bool invalidate = true);
	const CRect& getViewSize () const { return size; }
	virtual void setMouseableArea (const CRect& rect) { mouseableArea = rect; }
	const CRect& getMouseableArea () const { return mouseableArea; }
	CCoord getWidth () const { return size.getWidth (); }
	CCoord getHeight () const { return size.getHeight (); }
	/** Converts a point of this view's parent space to frame coordinates and back. */
	CPoint& localToFrame (CPoint& point) const;
	CPoint& frameToLocal (CPoint& point) const;

	//--- state
	virtual void setVisible (bool state);
	bool isVisible () const { return visible; }
	virtual void setMouseEnabled (bool state) { mouseEnabled = state; }
	bool getMouseEnabled () const { return mouseEnabled; }
	/** A transparent view lets mouse events it does not take pass to the views below. */
	virtual void setTransparency (bool state);
	bool getTransparency () const { return transparent; }
	void setTooltipText (UTF8StringPtr text);
	const std::string& getTooltipText () const { return tooltip; }

	//--- tree
	virtual bool attached (CView* parent);
	virtual bool removed (CView* parent);
	bool isAttached () const { return parentView != nullptr; }
	CView* getParentView () const { return parentView; }
	CFrame* getFrame () const { return parentFrame; }

	//--- focus
	virtual bool wantsFocusOnClick () const { return false; }
	virtual void takeFocus () {}
	virtual void looseFocus () {}

	/** The class name, for tests and diagnostics. */
	virtual const char* getClassName () const { return "CView"; }

protected:
	CRect size;
	CRect mouseableArea;
	CView* parentView {nullptr};
	CFrame* parentFrame {nullptr};
	std::string tooltip;
	bool dirty {false};
	bool visible {true};
	bool mouseEnabled {true};
	bool transparent {false};
};

} // namespace VSTGUI
