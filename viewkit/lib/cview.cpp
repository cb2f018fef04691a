/*
 * Keeps a view's geometry, visibility and parent links, and turns changes into invalidation
 * requests passed up the parent chain; a view without a parent, or a hidden one, requests nothing.
 */
#include "viewkit/lib/cview.h"

#include "viewkit/lib/cframe.h"

namespace VSTGUI {

CView::CView (const CRect& size) : size (size), mouseableArea (size)
{
}

CView::~CView () = default;

void CView::setDirty (bool state)
{
	dirty = state;
	if (state)
		invalid ();
}

void CView::invalidRect (const CRect& rect)
{
	if (parentView && visible)
		parentView->invalidRect (rect);
}

void CView::setViewSize (const CRect& rect, bool invalidate)
{
	if (rect == size)
		return;
	// Invalidated before and after the change, so both the old and the new area are redrawn.
	if (invalidate)
		invalid ();
	size = rect;
	mouseableArea = rect;
	if (invalidate)
		invalid ();
}

CPoint& CView::localToFrame (CPoint& point) const
{
	// Stops below the frame, so a view whose parent container sits at (10, 20) in the frame maps
	// (5, 5) to (15, 25).
	for (const CView* p = parentView; p && p != static_cast<const CView*> (parentFrame); p = p->getParentView ())
		point.offset (p->getViewSize ().left, p->getViewSize ().top);
	return point;
}

CPoint& CView::frameToLocal (CPoint& point) const
{
	for (const CView* p = parentView; p && p != static_cast<const CView*> (parentFrame); p = p->getParentView ())
		point.offset (-p->getViewSize ().left, -p->getViewSize ().top);
	return point;
}

void CView::setVisible (bool state)
{
	if (state == visible)
		return;
	if (state)
	{
		visible = true;
		invalid ();
	}
	else
	{
		// Invalidated while still visible, as invalidRect ignores hidden views.
		invalid ();
		visible = false;
	}
}

void CView::setTransparency (bool state)
{
	if (state == transparent)
		return;
	transparent = state;
	invalid ();
}

void CView::setTooltipText (UTF8StringPtr text)
{
	tooltip = text ? text : "";
}

bool CView::attached (CView* parent)
{
	// A second attach is refused; the first parent stays.
	if (parentView)
		return false;
	parentView = parent;
	parentFrame = parent ? parent->getFrame () : nullptr;
	return true;
}

bool CView::removed (CView* parent)
{
	if (!parentView)
		return false;
	if (parentFrame)
		parentFrame->onViewRemoved (this);
	parentView = nullptr;
	parentFrame = nullptr;
	return true;
}

} // namespace VSTGUI
