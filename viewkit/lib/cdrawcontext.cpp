#include "viewkit/lib/cdrawcontext.h"

#include "viewkit/lib/cbitmap.h"

#include <cairo.h>
#include <dlfcn.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace VSTGUI {

namespace {

// Unhinted metrics keep text the same width in units at every zoom, so a label sized to its
// text at 100 % still fits at 175 %.
void applyFontOptions (PangoContext* context)
{
	cairo_font_options_t* options = cairo_font_options_create ();
	cairo_font_options_set_hint_metrics (options, CAIRO_HINT_METRICS_OFF);
	cairo_font_options_set_hint_style (options, CAIRO_HINT_STYLE_SLIGHT);
	cairo_font_options_set_antialias (options, CAIRO_ANTIALIAS_GRAY);
	pango_cairo_context_set_font_options (context, options);
	cairo_font_options_destroy (options);
}

PangoFontDescription* pangoFont (const CFontDesc* font)
{
	PangoFontDescription* d = pango_font_description_new ();
	pango_font_description_set_family (d, font->getName ().empty () ? "Arial" : font->getName ().c_str ());
	pango_font_description_set_absolute_size (d, font->getSize () * PANGO_SCALE);
	pango_font_description_set_weight (d, (font->getStyle () & kBoldFace) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
	pango_font_description_set_style (d, (font->getStyle () & kItalicFace) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
	return d;
}

void setLayoutText (PangoLayout* layout, const CFontDesc* font, UTF8StringPtr text, CCoord wrapWidth)
{
	PangoFontDescription* d = pangoFont (font);
	pango_layout_set_font_description (layout, d);
	pango_font_description_free (d);
	if (wrapWidth > 0)
	{
		pango_layout_set_width (layout, static_cast<int> (wrapWidth * PANGO_SCALE));
		pango_layout_set_wrap (layout, PANGO_WRAP_WORD_CHAR);
	}
	else
		pango_layout_set_width (layout, -1);
	// The text is given as it is: never markup, never a format.
	pango_layout_set_text (layout, text ? text : "", -1);
}

// Pango sets fontconfig up on a worker thread of GLib, which is never unloaded; that thread may
// still be finishing inside pango's code when a host unloads the plug-in. So pango (through
// pangocairo, which needs the rest) stays loaded once this module has used it.
void keepPangoLoaded ()
{
	static const bool kept = [] {
		Dl_info info {};
		if (dladdr (reinterpret_cast<void*> (&pango_cairo_create_layout), &info) && info.dli_fname)
			if (void* handle = dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
				dlclose (handle);
		return true;
	}();
	(void) kept;
}

PangoLayout* newLayout (cairo_t* cr)
{
	keepPangoLoaded ();
	PangoLayout* layout = pango_cairo_create_layout (cr);
	applyFontOptions (pango_layout_get_context (layout));
	pango_layout_context_changed (layout);
	return layout;
}

CPoint layoutSize (PangoLayout* layout)
{
	PangoRectangle logical;
	pango_layout_get_extents (layout, nullptr, &logical);
	return {static_cast<CCoord> (logical.width) / PANGO_SCALE, static_cast<CCoord> (logical.height) / PANGO_SCALE};
}

} // namespace

struct CDrawContext::SavedState
{
	CColor fillColor, frameColor, fontColor;
	CCoord lineWidth;
	const CFontDesc* font;
	float globalAlpha;
	CRect clipRect;
	CRect updateRect;
};

CDrawContext::CDrawContext (cairo_t* cr, const CRect& updateRect, double scaleFactor)
: cr (cr), updateRect (updateRect), clipRect (updateRect), scaleFactor (scaleFactor)
{
	cairo_save (cr);
	cairo_scale (cr, scaleFactor, scaleFactor);
	cairo_rectangle (cr, updateRect.left, updateRect.top, updateRect.getWidth (), updateRect.getHeight ());
	cairo_clip (cr);
}

CDrawContext::~CDrawContext ()
{
	if (layout)
		g_object_unref (layout);
	delete savedStates;
	cairo_restore (cr);
}

void CDrawContext::setSourceColor (const CColor& c)
{
	cairo_set_source_rgba (cr, c.normRed (), c.normGreen (), c.normBlue (), c.normAlpha () * globalAlpha);
}

void CDrawContext::fillAndStroke (CDrawStyle style)
{
	if (style == kDrawFilled || style == kDrawFilledAndStroked)
	{
		setSourceColor (fillColor);
		if (style == kDrawFilledAndStroked)
			cairo_fill_preserve (cr);
		else
			cairo_fill (cr);
	}
	if (style == kDrawStroked || style == kDrawFilledAndStroked)
	{
		setSourceColor (frameColor);
		cairo_set_line_width (cr, lineWidth);
		cairo_stroke (cr);
	}
}

void CDrawContext::drawRect (const CRect& rect, CDrawStyle style)
{
	if (style == kDrawFilled)
	{
		cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
		fillAndStroke (style);
		return;
	}
	// The outline lies inside the rect, so that neighbouring views do not overdraw each other.
	if (style == kDrawFilledAndStroked)
	{
		cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
		setSourceColor (fillColor);
		cairo_fill (cr);
	}
	const CCoord h = lineWidth / 2;
	cairo_rectangle (cr, rect.left + h, rect.top + h, rect.getWidth () - lineWidth, rect.getHeight () - lineWidth);
	fillAndStroke (kDrawStroked);
}

void CDrawContext::drawEllipse (const CRect& rect, CDrawStyle style)
{
	drawArc (rect, 0.f, 360.f, style);
}

void CDrawContext::drawArc (const CRect& rect, float startAngle, float endAngle, CDrawStyle style)
{
	const double toRadians = std::numbers::pi / 180.;
	cairo_save (cr);
	cairo_translate (cr, rect.left + rect.getWidth () / 2, rect.top + rect.getHeight () / 2);
	cairo_scale (cr, rect.getWidth () / 2, rect.getHeight () / 2);
	cairo_new_path (cr);
	if (style != kDrawStroked && endAngle - startAngle < 360.f)
		cairo_move_to (cr, 0, 0);
	cairo_arc (cr, 0, 0, 1, startAngle * toRadians, endAngle * toRadians);
	if (style != kDrawStroked)
		cairo_close_path (cr);
	cairo_restore (cr); // back to unit space, so the line width is not distorted
	fillAndStroke (style);
}

void CDrawContext::drawLine (const CPoint& from, const CPoint& to)
{
	cairo_move_to (cr, from.x, from.y);
	cairo_line_to (cr, to.x, to.y);
	fillAndStroke (kDrawStroked);
}

void CDrawContext::drawPolygon (const std::vector<CPoint>& points, CDrawStyle style)
{
	if (points.empty ())
		return;
	cairo_move_to (cr, points[0].x, points[0].y);
	for (size_t i = 1; i < points.size (); ++i)
		cairo_line_to (cr, points[i].x, points[i].y);
	cairo_close_path (cr);
	fillAndStroke (style);
}

PangoLayout* CDrawContext::layoutFor (UTF8StringPtr text, CCoord wrapWidth)
{
	if (!layout)
	{
		layout = newLayout (cr);
	}
	else
		pango_cairo_update_layout (cr, layout);
	setLayoutText (layout, font, text, wrapWidth);
	return layout;
}

void CDrawContext::drawString (UTF8StringPtr text, const CRect& rect, CHoriTxtAlign align, bool antialias)
{
	if (!text || !*text)
		return;
	PangoLayout* l = layoutFor (text, 0);
	pango_layout_set_alignment (l, align == kLeftText ? PANGO_ALIGN_LEFT
	                               : align == kRightText ? PANGO_ALIGN_RIGHT
	                                                     : PANGO_ALIGN_CENTER);
	const CPoint size = layoutSize (l);
	CCoord x = rect.left;
	if (align == kCenterText)
		x = rect.left + (rect.getWidth () - size.x) / 2;
	else if (align == kRightText)
		x = rect.right - size.x;
	const CCoord y = rect.top + (rect.getHeight () - size.y) / 2;
	cairo_save (cr);
	cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
	cairo_clip (cr);
	setSourceColor (fontColor);
	cairo_move_to (cr, x, y);
	pango_cairo_show_layout (cr, l);
	cairo_restore (cr);
}

void CDrawContext::drawWrappedString (UTF8StringPtr text, const CRect& rect, CCoord wrapWidth)
{
	if (!text || !*text)
		return;
	PangoLayout* l = layoutFor (text, wrapWidth);
	pango_layout_set_alignment (l, PANGO_ALIGN_LEFT);
	cairo_save (cr);
	cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
	cairo_clip (cr);
	setSourceColor (fontColor);
	cairo_move_to (cr, rect.left, rect.top);
	pango_cairo_show_layout (cr, l);
	cairo_restore (cr);
}

CCoord CDrawContext::getStringWidth (UTF8StringPtr text)
{
	return measureString (font, text).x;
}

CPoint CDrawContext::measureString (const CFontDesc* font, UTF8StringPtr text, CCoord wrapWidth)
{
	// One measuring layout, on the same font map and options as drawing uses, shared by the
	// threads that measure (normally the user-interface thread alone). Not one per thread: a
	// module with thread-local objects leaves its dynamic TLS blocks behind in every thread when
	// a host unloads it.
	struct Measurer
	{
		Measurer ()
		{
			surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, 1, 1);
			cr = cairo_create (surface);
			layout = newLayout (cr);
		}
		~Measurer ()
		{
			g_object_unref (layout);
			cairo_destroy (cr);
			cairo_surface_destroy (surface);
		}
		cairo_surface_t* surface;
		cairo_t* cr;
		PangoLayout* layout;
	};
	static std::mutex lock;
	std::lock_guard<std::mutex> guard (lock);
	static Measurer measurer;
	setLayoutText (measurer.layout, font ? font : kNormalFont, text, wrapWidth);
	return layoutSize (measurer.layout);
}

void CDrawContext::drawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
	if (!bitmap || !bitmap->getSurface () || dest.isEmpty ())
		return;
	const bool hiRes = bitmap->getSurface2x () && scaleFactor > 1.0;
	cairo_surface_t* image = hiRes ? bitmap->getSurface2x () : bitmap->getSurface ();
	const double repScale = hiRes ? 2.0 : 1.0;

	// The part of the picture that is drawn (bitmap units) and where it lands.
	CRect source (offset.x, offset.y, offset.x + dest.getWidth (), offset.y + dest.getHeight ());
	source.bound (CRect (0, 0, bitmap->getWidth (), bitmap->getHeight ()));
	if (source.isEmpty ())
		return;
	CRect target (source);
	target.offset (dest.left - offset.x, dest.top - offset.y);

	// One image pixel per device pixel at whole positions copies exactly; any other scale
	// is filtered.
	const double pixelsPerImagePixel = scaleFactor / repScale;
	const bool exact = pixelsPerImagePixel == 1.0 && dest.left == std::floor (dest.left) &&
	                   dest.top == std::floor (dest.top) && offset.x == std::floor (offset.x) &&
	                   offset.y == std::floor (offset.y);
	// Smoothing reads the pixels around each one: they must come from the drawn part only (not
	// from the other state of a stacked picture), and its edges repeat outwards, so that the
	// edges keep their full colour instead of fading into transparency.
	CRect part (source);
	part.scale (repScale).makeIntegral ();
	part.bound (CRect (0, 0, cairo_image_surface_get_width (image), cairo_image_surface_get_height (image)));
	cairo_surface_t* sourceSurface =
	    exact ? cairo_surface_reference (image)
	          : cairo_surface_create_for_rectangle (image, part.left, part.top, part.getWidth (), part.getHeight ());
	const CPoint origin = exact ? CPoint () : CPoint (part.left / repScale, part.top / repScale);

	cairo_save (cr);
	cairo_rectangle (cr, target.left, target.top, target.getWidth (), target.getHeight ());
	cairo_clip (cr);
	cairo_pattern_t* pattern = cairo_pattern_create_for_surface (sourceSurface);
	cairo_matrix_t m;
	// user (units) -> image pixels: subtract the destination origin, add the source offset.
	cairo_matrix_init_scale (&m, repScale, repScale);
	cairo_matrix_translate (&m, offset.x - dest.left - origin.x, offset.y - dest.top - origin.y);
	cairo_pattern_set_matrix (pattern, &m);
	// Bilinear: between 100 % and 200 % each device pixel lies between at most four image
	// pixels (the @2x image is never shrunk below three quarters), and cairo's "good" filter
	// costs several times as much for the same picture.
	cairo_pattern_set_filter (pattern, exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
	cairo_pattern_set_extend (pattern, exact ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
	cairo_set_source (cr, pattern);
	cairo_paint_with_alpha (cr, alpha * globalAlpha);
	cairo_pattern_destroy (pattern);
	cairo_surface_destroy (sourceSurface);
	cairo_restore (cr);
}

void CDrawContext::setClipRect (const CRect& rect)
{
	clipRect = rect;
	clipRect.bound (updateRect);
	cairo_reset_clip (cr);
	cairo_rectangle (cr, clipRect.left, clipRect.top, clipRect.getWidth (), clipRect.getHeight ());
	cairo_clip (cr);
}

void CDrawContext::translate (CCoord dx, CCoord dy)
{
	if (dx == 0 && dy == 0)
		return;
	cairo_translate (cr, dx, dy);
	updateRect.offset (-dx, -dy);
	clipRect.offset (-dx, -dy);
}

void CDrawContext::saveGlobalState ()
{
	if (!savedStates)
		savedStates = new std::vector<SavedState>;
	savedStates->push_back ({fillColor, frameColor, fontColor, lineWidth, font, globalAlpha, clipRect, updateRect});
	cairo_save (cr);
}

void CDrawContext::restoreGlobalState ()
{
	if (!savedStates || savedStates->empty ())
		return;
	const SavedState s = savedStates->back ();
	savedStates->pop_back ();
	fillColor = s.fillColor;
	frameColor = s.frameColor;
	fontColor = s.fontColor;
	lineWidth = s.lineWidth;
	font = s.font;
	globalAlpha = s.globalAlpha;
	clipRect = s.clipRect;
	updateRect = s.updateRect;
	cairo_restore (cr);
}

} // namespace VSTGUI
