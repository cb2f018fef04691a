#pragma once
// CViewContainer: a view that holds views, draws them in order (later ones above earlier ones) and
// routes mouse events to them from the topmost down. A container owns one reference of each child:
// addView adopts the reference its creator holds, removeView with forget releases it.

#include "viewkit/lib/cview.h"

#include <vector>

namespace VSTGUI {

class CViewContainer : public CView
{
public:
	explicit CViewContainer (const CRect& size);
	~CViewContainer () override;

	/** Adds view above the others (or just below `before` when given). The container takes over
	    the caller's reference. */
	virtual bool addView (CView* view, CView* before = nullptr);
	/** Removes view; withForget releases the container's reference. */
	virtual bool removeView (CView* view, bool withForget = true);
	virtual bool removeAll (bool withForget = true);
	bool isChild (CView* view) const;
	int32_t getNbViews () const { return static_cast<int32_t> (children.size ()); }
	CView* getView (int32_t index) const;
	/** The topmost visible, mouse-enabled view under where (container coordinates), looking
	    into child containers; null when none. */
	CView* getViewAt (const CPoint& where, bool deep = true) const;

	void setBackground (CBitmap* bitmap);
	CBitmap* getBackground () const { return background; }
	void setBackgroundColor (const CColor& color);
	const CColor& getBackgroundColor () const { return backgroundColor; }

	void drawRect (CDrawContext* context, const CRect& updateRect) override;
	void invalidRect (const CRect& rect) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseCancel () override;
	bool onWheel (const CPoint& where, const float& distance, const CButtonState& buttons) override;
	bool attached (CView* parent) override;
	bool removed (CView* parent) override;

	/** The child that receives move and up events of the current press, if any. */
	CView* getMouseDownView () const { return mouseDownView; }
	/** Forgets the press in progress (its view is going away or the frame closes). */
	void clearMouseDownView (CView* view = nullptr);

	const char* getClassName () const override { return "CViewContainer"; }

protected:
	/** Draws the background bitmap or colour over backgroundRect. */
	virtual void drawBackgroundRect (CDrawContext* context, const CRect& updateRect);
	/** Where the background lies in the children's space. */
	virtual CRect backgroundRect () const;
	/** Draws the visible children within updateRect (children's space), each clipped to itself. */
	void drawChildren (CDrawContext* context, const CRect& updateRect);
	/** Converts a point of this container's parent space into the space of its children. */
	virtual CPoint toChildSpace (const CPoint& where) const;

	std::vector<CView*> children;
	CView* mouseDownView {nullptr};
	CBitmap* background {nullptr};
	CColor backgroundColor {kTransparentCColor};
};

} // namespace VSTGUI
