#include "viewkit/lib/cframe.h"

#include "viewkit/lib/cbitmap.h"
#include "viewkit/lib/cvstguitimer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace VSTGUI {

namespace {

constexpr size_t kMaxDirtyRects = 16;
constexpr CCoord kTooltipPadding = 4;
constexpr CCoord kTooltipMargin = 2;
constexpr CColor kTooltipBack {252, 250, 236, 255};
constexpr CColor kTooltipFrame {90, 90, 90, 255};
constexpr CColor kTooltipText {20, 20, 20, 255};

/** A text that ends in a line break (a list of messages, each on its own line) shows no empty
    last line. */
std::string withoutTrailingBreaks (std::string text)
{
	while (!text.empty () && (text.back () == '\n' || text.back () == '\r'))
		text.pop_back ();
	return text;
}

CRect pixelsToUnits (const CRect& pixels, double zoom)
{
	CRect r (pixels);
	r.scale (1.0 / zoom);
	return r.makeIntegral ();
}

} // namespace

CFrame::CFrame (const CRect& size, VSTGUIEditorInterface* editor)
: CViewContainer (size), editor (editor), unscaledSize (size)
{
	parentFrame = this;
	backgroundColor = kBlackCColor;
	tooltipTimer = new CVSTGUITimer ([this] (CVSTGUITimer*) { showTooltip (); }, tooltipDelay, false);
}

CFrame::~CFrame ()
{
	teardown ();
	tooltipTimer->forget ();
}

void CFrame::beforeDelete ()
{
	// Views may still talk to the frame while they are removed; the frame is whole until then.
	teardown ();
}

bool CFrame::open (void* parent, PlatformType type, IPlatformFrameConfig* config)
{
	if (platformFrame)
		return false;
	CRect pixels (getViewSize ());
	pixels.makeIntegral ();
	platformFrame = createPlatformFrame (this, pixels, parent, type, config);
	if (!platformFrame)
		return false;
	tooltipTimer->setDriver (platformFrame->getTimerDriver ());
	invalidateAll ();
	return true;
}

void CFrame::teardown ()
{
	if (closing && !platformFrame && children.empty ())
		return;
	closing = true;
	tooltipTimer->stop ();
	tooltipTimer->setDriver (nullptr);
	hoverView = nullptr;
	shownTooltip.clear ();
	if (modalView)
	{
		CView* modal = modalView;
		modalView = nullptr;
		modal->removed (this);
		modal->forget ();
	}
	if (focusView)
	{
		// A focused text field hears that it loses focus while the frame is closing, and keeps
		// its edit to itself.
		CView* focus = focusView;
		focusView = nullptr;
		focus->looseFocus ();
	}
	// A control held under the mouse has told the host that a gesture began: end it.
	if (getMouseDownView ())
		onMouseCancel ();
	removeAll ();
	if (platformFrame)
	{
		platformFrame->close ();
		delete platformFrame;
		platformFrame = nullptr;
	}
	dirtyRects.clear ();
}

void CFrame::close ()
{
	teardown ();
	forget ();
}

bool CFrame::setZoom (double newZoom)
{
	if (!(newZoom > 0.0) || !std::isfinite (newZoom))
		return false;
	zoom = newZoom;
	hideTooltip ();
	CRect scaled (unscaledSize);
	scaled.setWidth (unscaledSize.getWidth () * zoom);
	scaled.setHeight (unscaledSize.getHeight () * zoom);
	size = scaled;
	mouseableArea = scaled;
	if (platformFrame)
	{
		CRect pixels (size);
		pixels.makeIntegral ();
		platformFrame->setSize (pixels);
	}
	invalidateAll ();
	return true;
}

bool CFrame::setSize (CCoord width, CCoord height)
{
	if (!(width > 0) || !(height > 0))
		return false;
	unscaledSize.setWidth (width / zoom);
	unscaledSize.setHeight (height / zoom);
	return setZoom (zoom);
}

CPoint CFrame::toChildSpace (const CPoint& where) const
{
	return {(where.x - size.left) / zoom, (where.y - size.top) / zoom};
}

void CFrame::invalidRect (const CRect& rect)
{
	// Units to pixels, whole pixels outwards, inside the frame.
	CRect pixels (rect);
	pixels.scale (zoom).makeIntegral ().extend (1, 1);
	CRect bounds (size);
	bounds.originize ();
	pixels.bound (bounds);
	if (pixels.isEmpty ())
		return;
	for (CRect& r : dirtyRects)
	{
		if (r.rectInside (pixels))
			return;
		if (pixels.rectInside (r) || r.rectOverlap (pixels))
		{
			r.unite (pixels);
			return;
		}
	}
	if (dirtyRects.size () >= kMaxDirtyRects)
	{
		CRect all;
		for (const CRect& r : dirtyRects)
			all.unite (r);
		all.unite (pixels);
		dirtyRects.assign (1, all);
		return;
	}
	dirtyRects.push_back (pixels);
}

void CFrame::invalidateAll ()
{
	CRect all (size);
	all.originize ();
	dirtyRects.assign (1, all);
}

void CFrame::idle ()
{
	flush ();
}

void CFrame::flush ()
{
	if (!platformFrame || dirtyRects.empty () || closing)
		return;
	std::vector<CRect> rects;
	rects.swap (dirtyRects);
	platformFrame->redraw (rects.data (), static_cast<int32_t> (rects.size ()));
}

CRect CFrame::backgroundRect () const
{
	// Children (and the background) live in editor units; the frame's size is in pixels.
	CRect local (unscaledSize);
	return local.originize ();
}

void CFrame::drawRect (CDrawContext* context, const CRect& updateRect)
{
	// updateRect is in units here: the draw context already carries the zoom.
	drawBackgroundRect (context, updateRect);
	drawChildren (context, updateRect);
	if (modalView && modalView->isVisible () && modalView->checkUpdate (updateRect))
	{
		context->saveGlobalState ();
		context->setClipRect (updateRect);
		modalView->drawRect (context, updateRect);
		context->restoreGlobalState ();
	}
	if (!shownTooltip.empty () && tooltipRect.rectOverlap (updateRect))
		drawTooltip (context);
}

void CFrame::platformDrawRect (void* cairoContext, const CRect& rect)
{
	auto* cr = static_cast<cairo_t*> (cairoContext);
	const CRect units = pixelsToUnits (rect, zoom);
	cairo_save (cr);
	cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
	cairo_clip (cr);
	{
		CDrawContext context (cr, units, zoom);
		drawRect (&context, units);
	}
	cairo_restore (cr);
}

bool CFrame::removeView (CView* view, bool withForget)
{
	return CViewContainer::removeView (view, withForget);
}

void CFrame::onViewRemoved (CView* view)
{
	if (view == focusView)
	{
		focusView = nullptr;
		if (platformFrame)
			platformFrame->setKeyboardFocus (modalView != nullptr);
	}
	if (view == hoverView)
	{
		hoverView = nullptr;
		tooltipTimer->stop ();
		hideTooltip ();
	}
}

void CFrame::setFocusView (CView* view)
{
	if (view == focusView)
		return;
	CView* old = focusView;
	focusView = view;
	if (old)
	{
		CBaseObjectGuard guard (old);
		old->looseFocus ();
	}
	// Losing focus may have changed the tree; only a view that is still in it takes focus.
	if (focusView != view)
		return;
	if (view && !view->isAttached ())
		focusView = view = nullptr;
	if (view)
		view->takeFocus ();
	if (platformFrame)
		platformFrame->setKeyboardFocus (focusView || modalView);
}

bool CFrame::setModalView (CView* view)
{
	if (view && modalView)
		return false;
	hideTooltip ();
	if (modalView)
	{
		CView* old = modalView;
		modalView = nullptr;
		old->invalid ();
		old->removed (this);
		old->forget ();
	}
	if (view)
	{
		// A press in progress loses the mouse to the modal view: its gesture ends here.
		CViewContainer::onMouseCancel ();
		view->remember ();
		modalView = view;
		view->attached (this);
		view->invalid ();
	}
	// An open menu takes the keys (arrows, Return, Escape) while it is open, wherever the
	// pointer is.
	if (platformFrame)
		platformFrame->setKeyboardFocus (focusView || modalView);
	return true;
}

void CFrame::enableTooltips (bool state, uint32_t delayTimeInMs)
{
	// Only the settings change here (this may be called from outside the user-interface
	// thread); the delay takes effect when the pointer next comes to rest.
	tooltipsOn = state;
	tooltipDelay = delayTimeInMs;
	if (!state)
		hideTooltip ();
}

void CFrame::hideTooltip ()
{
	if (shownTooltip.empty ())
		return;
	CRect r (tooltipRect);
	shownTooltip.clear ();
	invalidRect (r);
}

void CFrame::restartTooltipTimer (const CPoint& pixels)
{
	tooltipTimer->stop ();
	hoverPoint = toChildSpace (pixels);
	hoverView = modalView ? nullptr : getViewAt (pixels);
	if (tooltipsOn && hoverView && !hoverView->getTooltipText ().empty ())
	{
		tooltipTimer->setFireTime (tooltipDelay);
		tooltipTimer->start ();
	}
}

void CFrame::showTooltip ()
{
	tooltipTimer->stop ();
	if (!tooltipsOn || !hoverView || modalView || closing)
		return;
	const std::string& text = hoverView->getTooltipText ();
	const std::string visible = withoutTrailingBreaks (text);
	if (visible.empty ())
		return;
	// Long texts wrap to the frame, so that nothing is cut off at its edges.
	const CCoord frameWidth = unscaledSize.getWidth ();
	const CCoord frameHeight = unscaledSize.getHeight ();
	const CCoord maxTextWidth = std::max<CCoord> (40, frameWidth - 2 * (kTooltipPadding + kTooltipMargin));
	CPoint textSize = CDrawContext::measureString (kNormalFont, visible.c_str ());
	if (textSize.x > maxTextWidth)
		textSize = CDrawContext::measureString (kNormalFont, visible.c_str (), maxTextWidth);
	const CCoord w = std::ceil (textSize.x) + 2 * kTooltipPadding;
	const CCoord h = std::ceil (textSize.y) + 2 * kTooltipPadding;
	CCoord x = hoverPoint.x + 4;
	CCoord y = hoverPoint.y + 20;
	if (y + h > frameHeight - kTooltipMargin)
		y = hoverPoint.y - h - 4;
	x = std::clamp (x, kTooltipMargin, std::max (kTooltipMargin, frameWidth - kTooltipMargin - w));
	y = std::clamp (y, kTooltipMargin, std::max (kTooltipMargin, frameHeight - kTooltipMargin - h));
	shownTooltip = text;
	tooltipRect = CRect (x, y, x + w, y + h);
	invalidRect (tooltipRect);
	flush ();
}

void CFrame::drawTooltip (CDrawContext* context)
{
	context->saveGlobalState ();
	context->resetClipRect ();
	context->setFillColor (kTooltipBack);
	context->setFrameColor (kTooltipFrame);
	context->setLineWidth (1);
	context->drawRect (tooltipRect, kDrawFilledAndStroked);
	context->setFont (kNormalFont);
	context->setFontColor (kTooltipText);
	CRect text (tooltipRect);
	text.inset (kTooltipPadding, kTooltipPadding);
	const CCoord wrap = std::max<CCoord> (40, unscaledSize.getWidth () - 2 * (kTooltipPadding + kTooltipMargin));
	context->drawWrappedString (withoutTrailingBreaks (shownTooltip).c_str (), text.extend (1, 1),
	                            text.getWidth () + 1 < wrap ? 0 : wrap);
	context->restoreGlobalState ();
}

int32_t CFrame::getKnobMode () const
{
	const int32_t mode = editor ? editor->getKnobMode () : -1;
	return mode == -1 ? kCircularMode : mode;
}

void CFrame::beginEdit (int32_t tag)
{
	if (editor)
		editor->beginEdit (tag);
}

void CFrame::endEdit (int32_t tag)
{
	if (editor)
		editor->endEdit (tag);
}

CMouseEventResult CFrame::platformOnMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (closing)
		return kMouseEventNotHandled;
	CBaseObjectGuard guard (this);
	lastMousePixels = where;
	tooltipTimer->stop ();
	hideTooltip ();
	CMouseEventResult result = kMouseEventNotHandled;
	const CPoint units = toChildSpace (where);
	if (modalView)
	{
		CView* modal = modalView;
		CBaseObjectGuard modalGuard (modal);
		CPoint p (units);
		result = modal->onMouseDown (p, buttons);
	}
	else
	{
		// A click anywhere else ends text editing (and commits it). The focus view tests the
		// point in its parent's coordinates, which differ from the frame's inside a container.
		// A press while another is still held (a second button): the first one's gesture ends
		// before the new press goes its own way.
		if (getMouseDownView ())
			CViewContainer::onMouseCancel ();
		if (focusView)
		{
			CPoint local (units);
			focusView->frameToLocal (local);
			if (!(focusView->isVisible () && focusView->hitTest (local, buttons)))
				setFocusView (nullptr);
		}
		CPoint p (where);
		result = CViewContainer::onMouseDown (p, buttons);
	}
	flush ();
	return result;
}

CMouseEventResult CFrame::platformOnMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (closing)
		return kMouseEventNotHandled;
	CBaseObjectGuard guard (this);
	lastMousePixels = where;
	const CPoint units = toChildSpace (where);
	CMouseEventResult result = kMouseEventNotHandled;
	if (modalView)
	{
		CView* modal = modalView;
		CBaseObjectGuard modalGuard (modal);
		CPoint p (units);
		result = modal->onMouseMoved (p, buttons);
	}
	else if (getMouseDownView ())
	{
		CPoint p (where);
		result = CViewContainer::onMouseMoved (p, buttons);
	}
	else if (units != hoverPoint || !hoverView)
	{
		hideTooltip ();
		restartTooltipTimer (where);
	}
	flush ();
	return result;
}

CMouseEventResult CFrame::platformOnMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (closing)
		return kMouseEventNotHandled;
	CBaseObjectGuard guard (this);
	CMouseEventResult result = kMouseEventNotHandled;
	if (modalView)
	{
		CView* modal = modalView;
		CBaseObjectGuard modalGuard (modal);
		CPoint p (toChildSpace (where));
		result = modal->onMouseUp (p, buttons);
	}
	else
	{
		CPoint p (where);
		result = CViewContainer::onMouseUp (p, buttons);
	}
	flush ();
	return result;
}

CMouseEventResult CFrame::platformOnMouseExited (CPoint& where, const CButtonState& buttons)
{
	tooltipTimer->stop ();
	hoverView = nullptr;
	hideTooltip ();
	flush ();
	return kMouseEventHandled;
}

bool CFrame::platformOnMouseWheel (const CPoint& where, float distance, const CButtonState& buttons)
{
	if (closing || modalView || !std::isfinite (distance))
		return false;
	CBaseObjectGuard guard (this);
	tooltipTimer->stop ();
	hideTooltip ();
	const bool used = CViewContainer::onWheel (where, distance, buttons);
	flush ();
	return used;
}

bool CFrame::platformOnKeyDown (VstKeyCode& key)
{
	if (closing)
		return false;
	CBaseObjectGuard guard (this);
	hideTooltip ();
	int32_t used = -1;
	if (modalView)
	{
		CBaseObjectGuard modalGuard (modalView);
		used = modalView->onKeyDown (key);
	}
	else if (focusView)
	{
		CBaseObjectGuard focusGuard (focusView);
		used = focusView->onKeyDown (key);
	}
	flush ();
	return used == 1;
}

bool CFrame::platformOnKeyUp (VstKeyCode& key)
{
	if (closing)
		return false;
	int32_t used = -1;
	if (modalView)
		used = modalView->onKeyUp (key);
	else if (focusView)
		used = focusView->onKeyUp (key);
	return used == 1;
}

void CFrame::platformOnActivate (bool state)
{
	if (state || closing)
		return;
	CBaseObjectGuard guard (this);
	hideTooltip ();
	if (modalView)
		setModalView (nullptr);
	if (focusView)
		setFocusView (nullptr);
	flush ();
}

} // namespace VSTGUI
