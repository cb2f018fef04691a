/*
 * Holds child views bottom to top, draws them in that order in its own translated space, and
 * hit-tests them top to bottom. The child that takes a press becomes mouseDownView and gets the
 * following move, up and cancel events without a new hit test. Invalidation runs the other way, up
 * through the parent.
 */
#include "viewkit/lib/cviewcontainer.h"

#include "viewkit/lib/cbitmap.h"
#include "viewkit/lib/cframe.h"
#include "viewkit/lib/controls/ccontrol.h"

#include <algorithm>

namespace VSTGUI {

CViewContainer::CViewContainer (const CRect& size) : CView (size)
{
}

CViewContainer::~CViewContainer ()
{
	removeAll ();
	if (background)
		background->forget ();
}

bool CViewContainer::addView (CView* view, CView* before)
{
	// Refused for null, for a view that already has a parent, and for a view already in the list.
	if (!view || view->isAttached () || isChild (view))
		return false;
	// A before that is null or not a child gives end (), so the view goes on top.
	auto position = std::find (children.begin (), children.end (), before);
	children.insert (position, view);
	// Attached only when this container is attached or is the frame; otherwise attached ()
	// attaches it later with the rest.
	if (isAttached () || static_cast<CView*> (getFrame ()) == this)
		view->attached (this);
	view->invalid ();
	return true;
}

bool CViewContainer::removeView (CView* view, bool withForget)
{
	auto it = std::find (children.begin (), children.end (), view);
	if (it == children.end ())
		return false;
	view->invalid ();
	// Cleared so later move and up events do not reach a view that is out of the list.
	if (mouseDownView == view)
		mouseDownView = nullptr;
	children.erase (it);
	view->removed (this);
	if (withForget)
		view->forget ();
	return true;
}

bool CViewContainer::removeAll (bool withForget)
{
	mouseDownView = nullptr;
	while (!children.empty ())
	{
		CView* view = children.back ();
		children.pop_back ();
		view->removed (this);
		if (withForget)
			view->forget ();
	}
	return true;
}

bool CViewContainer::isChild (CView* view) const
{
	return std::find (children.begin (), children.end (), view) != children.end ();
}

CView* CViewContainer::getView (int32_t index) const
{
	return index >= 0 && index < getNbViews () ? children[static_cast<size_t> (index)] : nullptr;
}

CPoint CViewContainer::toChildSpace (const CPoint& where) const
{
	// With the container at (100, 50), a parent point (130, 70) becomes (30, 20) for its children.
	return {where.x - size.left, where.y - size.top};
}

CView* CViewContainer::getViewAt (const CPoint& where, bool deep) const
{
	const CPoint local = toChildSpace (where);
	for (auto it = children.rbegin (); it != children.rend (); ++it)
	{
		CView* view = *it;
		if (!view->isVisible () || !view->getMouseEnabled () || !view->hitTest (local))
			continue;
		// A hit container gives its own hit child if it has one, else the container itself.
		if (deep)
			if (auto* container = dynamic_cast<CViewContainer*> (view))
				if (CView* inner = container->getViewAt (local, true))
					return inner;
		return view;
	}
	return nullptr;
}

void CViewContainer::setBackground (CBitmap* bitmap)
{
	if (bitmap == background)
		return;
	if (bitmap)
		bitmap->remember ();
	if (background)
		background->forget ();
	background = bitmap;
	invalid ();
}

void CViewContainer::setBackgroundColor (const CColor& color)
{
	backgroundColor = color;
	invalid ();
}

CRect CViewContainer::backgroundRect () const
{
	CRect local (size);
	// The origin is moved to (0, 0) with the size kept, because drawRect has already translated
	// the context to the container's corner.
	return local.originize ();
}

void CViewContainer::drawBackgroundRect (CDrawContext* context, const CRect& updateRect)
{
	const CRect local = backgroundRect ();
	if (background)
		background->draw (context, local);
	else if (backgroundColor.alpha)
	{
		context->setFillColor (backgroundColor);
		context->drawRect (local, kDrawFilled);
	}
}

void CViewContainer::drawRect (CDrawContext* context, const CRect& updateRect)
{
	// Children draw in the container's own space, whose origin is its top-left corner.
	CRect local (updateRect);
	local.offset (-size.left, -size.top);
	context->saveGlobalState ();
	context->translate (size.left, size.top);
	drawBackgroundRect (context, local);
	drawChildren (context, local);
	context->restoreGlobalState ();
	setDirty (false);
}

void CViewContainer::drawChildren (CDrawContext* context, const CRect& updateRect)
{
	for (CView* view : children)
	{
		if (!view->isVisible () || !view->checkUpdate (updateRect))
			continue;
		// Each child draws only within its rectangle bounded by the update area; an empty result
		// skips it.
		CRect clip (view->getViewSize ());
		clip.bound (updateRect);
		if (clip.isEmpty ())
			continue;
		context->saveGlobalState ();
		context->setClipRect (clip);
		view->drawRect (context, clip);
		context->restoreGlobalState ();
	}
}

void CViewContainer::invalidRect (const CRect& rect)
{
	if (!parentView || !visible)
		return;
	CRect r (rect);
	// Offset into the parent's space and bounded by the container: for a container at the parent's
	// origin, 100 wide, a child area spanning x 90 to 120 passes up as 90 to 100.
	r.offset (size.left, size.top);
	r.bound (size);
	if (!r.isEmpty ())
		parentView->invalidRect (r);
}

CMouseEventResult CViewContainer::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	const CPoint local = toChildSpace (where);
	// Topmost first. A hit view that takes the press gets it; a hit view that does not take it
	// stops the search unless it is transparent.
	for (auto it = children.rbegin (); it != children.rend (); ++it)
	{
		CView* view = *it;
		if (!view->isVisible () || !view->getMouseEnabled () || !view->hitTest (local, buttons))
			continue;
		// A modifier or right click on a control with a listener goes to the listener first; a
		// non-zero answer consumes it.
		auto* control = dynamic_cast<CControl*> (view);
		if (control && control->getListener () &&
		    (buttons & (kAlt | kShift | kControl | kApple | kRButton)))
		{
			if (control->getListener ()->controlModifierClicked (control, buttons) != 0)
				return kMouseEventHandled;
		}
		CBaseObjectGuard guard (view);
		// Focus moves before the press is delivered, so the view already has it in onMouseDown.
		if (view->wantsFocusOnClick () && getFrame ())
			getFrame ()->setFocusView (view);
		CPoint p (local);
		const CMouseEventResult result = view->onMouseDown (p, buttons);
		// Any other result ends the search; only kMouseEventHandled makes the view the tracked
		// press.
		if (result != kMouseEventNotHandled && result != kMouseEventNotImplemented)
		{
			// A view that removed itself while handling the press gets no further events.
			if (result == kMouseEventHandled && isChild (view))
				mouseDownView = view;
			return result;
		}
		if (!view->getTransparency ())
			return result;
	}
	return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (!mouseDownView)
		return kMouseEventNotHandled;
	CView* view = mouseDownView;
	// Cleared before the call, so the press has ended whatever onMouseUp does.
	mouseDownView = nullptr;
	CBaseObjectGuard guard (view);
	// The pressed view gets the up event even when the pointer is no longer over it.
	CPoint p = toChildSpace (where);
	view->onMouseUp (p, buttons);
	return kMouseEventHandled;
}

CMouseEventResult CViewContainer::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!mouseDownView)
		return kMouseEventNotHandled;
	CView* view = mouseDownView;
	CBaseObjectGuard guard (view);
	CPoint p = toChildSpace (where);
	const CMouseEventResult result = view->onMouseMoved (p, buttons);
	// Tracking ends when the view wants no more moves or declined one, unless the handler has
	// already moved or cleared the press.
	if (result == kMouseMoveEventHandledButDontNeedMoreEvents || result == kMouseEventNotHandled)
		if (mouseDownView == view)
			mouseDownView = nullptr;
	return kMouseEventHandled;
}

CMouseEventResult CViewContainer::onMouseCancel ()
{
	if (!mouseDownView)
		return kMouseEventNotHandled;
	CView* view = mouseDownView;
	mouseDownView = nullptr;
	CBaseObjectGuard guard (view);
	view->onMouseCancel ();
	return kMouseEventHandled;
}

void CViewContainer::clearMouseDownView (CView* view)
{
	// A null view ends any press; otherwise only a press held by that view.
	if (!view || mouseDownView == view)
		mouseDownView = nullptr;
}

bool CViewContainer::onWheel (const CPoint& where, const float& distance, const CButtonState& buttons)
{
	const CPoint local = toChildSpace (where);
	for (auto it = children.rbegin (); it != children.rend (); ++it)
	{
		CView* view = *it;
		if (!view->isVisible () || !view->getMouseEnabled () || !view->hitTest (local, buttons))
			continue;
		CBaseObjectGuard guard (view);
		if (view->onWheel (local, distance, buttons))
			return true;
		// An opaque hit view that declined the wheel ends the search with false.
		if (!view->getTransparency ())
			return false;
	}
	return false;
}

bool CViewContainer::attached (CView* parent)
{
	if (!CView::attached (parent))
		return false;
	for (CView* view : children)
		view->attached (this);
	return true;
}

bool CViewContainer::removed (CView* parent)
{
	// Children are detached first, each telling its frame if it has one, and the container last.
	mouseDownView = nullptr;
	for (CView* view : children)
		view->removed (this);
	return CView::removed (parent);
}

} // namespace VSTGUI
