/*
 * Places text with pango on a cairo context. Each call builds a fresh layout with unhinted
 * metrics, the Font's family, weight, style, absolute size and tracking, and the requested
 * alignment. The origin helper turns a TextPlacement into the layout's top-left corner by aligning
 * the ink and the first baseline. measureText and drawText share makeLayout and origin, so the
 * boxes measured are exactly where the text is drawn. capHeight is a fixed ratio, while
 * lineSpacing is measured from a two-line layout.
 */
#include "Text.h"

#include <pango/pangocairo.h>

#include <memory>

namespace artwork {

namespace {

// Releases the layout's reference when a Layout leaves scope, on every return path.
struct LayoutDeleter
{
	void operator() (PangoLayout* layout) const { g_object_unref (layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

Layout makeLayout (cairo_t* cr, const std::string& text, const Font& font, Align align)
{
	Layout layout (pango_cairo_create_layout (cr));
	PangoContext* context = pango_layout_get_context (layout.get ());
	cairo_font_options_t* options = cairo_font_options_create ();
	// Without hinted metrics, advances are not rounded to device pixels, so a text keeps the same
	// width at 100 % and 200 %.
	cairo_font_options_set_hint_metrics (options, CAIRO_HINT_METRICS_OFF);
	cairo_font_options_set_hint_style (options, CAIRO_HINT_STYLE_SLIGHT);
	cairo_font_options_set_antialias (options, CAIRO_ANTIALIAS_GRAY);
	pango_cairo_context_set_font_options (context, options);
	cairo_font_options_destroy (options);
	// The layout caches context state, so it must be told the font options changed before it
	// measures.
	pango_layout_context_changed (layout.get ());

	PangoFontDescription* description = pango_font_description_new ();
	pango_font_description_set_family (description, font.family);
	pango_font_description_set_weight (description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
	pango_font_description_set_style (description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
	// The absolute size is in units rather than points, converted to pango's fixed point. For
	// example, 9 units becomes 9 × PANGO_SCALE.
	pango_font_description_set_absolute_size (description, font.size * PANGO_SCALE);
	pango_layout_set_font_description (layout.get (), description);
	pango_font_description_free (description);

	if (font.tracking != 0)
	{
		PangoAttrList* attributes = pango_attr_list_new ();
		pango_attr_list_insert (attributes,
		                        pango_attr_letter_spacing_new (static_cast<int> (font.tracking * PANGO_SCALE)));
		pango_layout_set_attributes (layout.get (), attributes);
		pango_attr_list_unref (attributes);
	}
	// Alignment only arranges the lines of a multi-line text among themselves; origin places the
	// block as a whole.
	pango_layout_set_alignment (layout.get (), align == Align::Left     ? PANGO_ALIGN_LEFT
	                                           : align == Align::Centre ? PANGO_ALIGN_CENTER
	                                                                    : PANGO_ALIGN_RIGHT);
	pango_layout_set_text (layout.get (), text.c_str (), -1);
	return layout;
}

Box toBox (const PangoRectangle& r, double dx, double dy)
{
	return {dx + r.x / double (PANGO_SCALE), dy + r.y / double (PANGO_SCALE), r.width / double (PANGO_SCALE),
	        r.height / double (PANGO_SCALE)};
}

/** Top-left corner of the layout for a placement. Texts are aligned by their ink, not by their
    logical box: letter spacing and side bearings would otherwise push a right-aligned caption
    away from its control and a centred one off centre. */
void origin (PangoLayout* layout, const TextPlacement& at, double& left, double& top)
{
	PangoRectangle ink;
	pango_layout_get_extents (layout, &ink, nullptr);
	const double inkLeft = ink.x / double (PANGO_SCALE);
	const double width = ink.width / double (PANGO_SCALE);
	// For a right-aligned text at x = 100 with ink width 40 and an ink left of 1.5, edge is 60 and
	// left is 58.5.
	const double edge = at.align == Align::Left ? at.x : at.align == Align::Centre ? at.x - width / 2 : at.x - width;
	left = edge - inkLeft;
	// pango_layout_get_baseline gives the first line's baseline measured from the layout top.
	top = at.baseline - pango_layout_get_baseline (layout) / double (PANGO_SCALE);
}

} // namespace

TextExtents measureText (cairo_t* cr, const std::string& text, const Font& font, const TextPlacement& at)
{
	Layout layout = makeLayout (cr, text, font, at.align);
	double left, top;
	origin (layout.get (), at, left, top);
	PangoRectangle ink, logical;
	pango_layout_get_extents (layout.get (), &ink, &logical);
	// Both boxes are shifted by the same origin. The logical box can therefore start left of a
	// left-aligned x by the ink's side bearing.
	return {toBox (logical, left, top), toBox (ink, left, top)};
}

void drawText (cairo_t* cr, const std::string& text, const Font& font, const TextPlacement& at)
{
	Layout layout = makeLayout (cr, text, font, at.align);
	double left, top;
	origin (layout.get (), at, left, top);
	cairo_save (cr);
	cairo_move_to (cr, left, top);
	pango_cairo_show_layout (cr, layout.get ());
	cairo_restore (cr);
}

// The font is never queried here. A 9-unit font gives about 6.19.
double capHeight (const Font& font)
{
	// Liberation Sans (the face that answers for Arial) has capitals of 1409/2048 em.
	return font.size * 1409.0 / 2048.0;
}

double lineSpacing (cairo_t* cr, const Font& font)
{
	// Two lines of a capital give two baselines; their difference is the line spacing in units.
	Layout layout = makeLayout (cr, "A\nA", font, Align::Left);
	PangoLayoutIter* iter = pango_layout_get_iter (layout.get ());
	const int first = pango_layout_iter_get_baseline (iter);
	pango_layout_iter_next_line (iter);
	const int second = pango_layout_iter_get_baseline (iter);
	pango_layout_iter_free (iter);
	return (second - first) / double (PANGO_SCALE);
}

} // namespace artwork
