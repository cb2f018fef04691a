// "about.png": the about panel. Title in the top band; the editor writes its white text lines
// from y 70 down at x 20, so that area stays dark and quiet; a close mark in the top-right
// corner where a click closes the panel.

#include "Artwork.h"
#include "Shapes.h"
#include "Style.h"

#include "editor/EditorLayout.h"

namespace artwork {

namespace {

constexpr double kTitleBand = 58;
constexpr uint32_t kGrainSeed = 0x51c9;

void drawCloseMark (cairo_t* cr, double width)
{
	// Centred in the corner that closes the panel.
	const double size = 15;
	const double corner = layout::kAboutCloseSize;
	const Box box {width - corner + (corner - size) / 2, (corner - size) / 2, size, size};
	roundedRect (cr, box, 3);
	setColour (cr, grey (255, 0.08));
	cairo_fill_preserve (cr);
	setColour (cr, grey (170));
	cairo_set_line_width (cr, 1);
	cairo_stroke (cr);
	const double inset = 4.5;
	cairo_set_line_width (cr, 1.6);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	setColour (cr, grey (225));
	cairo_move_to (cr, box.x + inset, box.y + inset);
	cairo_line_to (cr, box.right () - inset, box.bottom () - inset);
	cairo_move_to (cr, box.right () - inset, box.y + inset);
	cairo_line_to (cr, box.x + inset, box.bottom () - inset);
	cairo_stroke (cr);
}

} // namespace

void drawAbout (Canvas& canvas)
{
	cairo_t* cr = canvas.cr ();
	const double w = canvas.width (), h = canvas.height ();

	cairo_pattern_t* base = cairo_pattern_create_linear (0, 0, 0, h);
	addStop (base, 0, grey (40));
	addStop (base, 1, grey (28));
	cairo_set_source (cr, base);
	cairo_paint (cr);
	cairo_pattern_destroy (base);
	canvas.addGrain (0, 0, w, h, kGrainSeed, 1.6);

	// Title band.
	cairo_pattern_t* band = cairo_pattern_create_linear (0, 0, 0, kTitleBand);
	addStop (band, 0, grey (255, 0.07));
	addStop (band, 1, grey (255, 0.03));
	cairo_rectangle (cr, 0, 0, w, kTitleBand);
	cairo_set_source (cr, band);
	cairo_fill (cr);
	cairo_pattern_destroy (band);
	engravedLine (cr, 0, w, kTitleBand);

	const double x = layout::kAboutTextX;
	setColour (cr, kTextShadow);
	drawText (cr, "Tamso", kBrandFont, {x, 39.8, Align::Left});
	setColour (cr, kBrandColour);
	drawText (cr, "Tamso", kBrandFont, {x, 39, Align::Left});
	const TextExtents title = measureText (cr, "Tamso", kBrandFont, {x, 39, Align::Left});
	setColour (cr, kDimCaptionColour);
	drawText (cr, "BRINDLE MOTH", kMakerFont, {title.ink.right () + 12, 39, Align::Left});

	drawCloseMark (cr, w);

	cairo_set_line_width (cr, 1);
	setColour (cr, grey (255, 0.10));
	cairo_move_to (cr, 0, 0.5);
	cairo_line_to (cr, w, 0.5);
	cairo_stroke (cr);
}

} // namespace artwork
