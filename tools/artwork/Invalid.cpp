// "invalid.png": laid over the panel while the host's sample rate is not supported. A veil with
// fine diagonal hatching greys the controls out, a warning sign (no words, so it reads in every
// language) stands in the middle, and a dark patch in the top-left corner carries the three
// status digits the editor writes there in white.

#include "Artwork.h"
#include "Shapes.h"
#include "Style.h"

#include "editor/EditorLayout.h"

#include <cmath>

namespace artwork {

namespace {

constexpr Colour kVeil {0.07, 0.07, 0.08, 0.66};
constexpr Colour kHatch {0, 0, 0, 0.22};
constexpr Colour kSignFill {1.0, 0.74, 0.16};
constexpr Colour kSignEdge {0.55, 0.36, 0.02};
constexpr Colour kSignMark {0.10, 0.08, 0.05};

void triangle (cairo_t* cr, double cx, double cy, double side, double radius)
{
	// Equilateral, point up, centred on (cx, cy) by its bounding box, with rounded corners.
	const double height = side * std::sqrt (3.0) / 2;
	const double pts[3][2] = {{cx, cy - height / 2}, {cx + side / 2, cy + height / 2}, {cx - side / 2, cy + height / 2}};
	cairo_new_sub_path (cr);
	for (int i = 0; i < 3; ++i)
	{
		const double* p = pts[i];
		const double* prev = pts[(i + 2) % 3];
		const double* next = pts[(i + 1) % 3];
		// Cut each corner at distance d along both edges and join with an arc-like curve.
		const double d = radius * std::sqrt (3.0);
		auto towards = [&] (const double* q, double& x, double& y) {
			const double dx = q[0] - p[0], dy = q[1] - p[1], len = std::hypot (dx, dy);
			x = p[0] + dx / len * d;
			y = p[1] + dy / len * d;
		};
		double ax, ay, bx, by;
		towards (prev, ax, ay);
		towards (next, bx, by);
		if (i == 0)
			cairo_move_to (cr, ax, ay);
		else
			cairo_line_to (cr, ax, ay);
		cairo_curve_to (cr, p[0] + (ax - p[0]) * 0.25, p[1] + (ay - p[1]) * 0.25, p[0] + (bx - p[0]) * 0.25,
		                p[1] + (by - p[1]) * 0.25, bx, by);
	}
	cairo_close_path (cr);
}

void drawSign (cairo_t* cr, double cx, double cy)
{
	const double side = 92;
	// Soft shadow, then the sign.
	for (int i = 6; i >= 1; --i)
	{
		triangle (cr, cx, cy + 3, side + i * 2.2, 8);
		setColour (cr, grey (0, 0.07));
		cairo_fill (cr);
	}
	triangle (cr, cx, cy, side, 8);
	cairo_pattern_t* fill = cairo_pattern_create_linear (0, cy - side / 2, 0, cy + side / 2);
	addStop (fill, 0, {1.0, 0.82, 0.30});
	addStop (fill, 1, kSignFill);
	cairo_set_source (cr, fill);
	cairo_fill_preserve (cr);
	cairo_pattern_destroy (fill);
	setColour (cr, kSignEdge);
	cairo_set_line_width (cr, 1.5);
	cairo_stroke (cr);
	triangle (cr, cx, cy + 1.2, side - 13, 5);
	setColour (cr, {kSignMark.r, kSignMark.g, kSignMark.b, 0.9});
	cairo_set_line_width (cr, 2.2);
	cairo_stroke (cr);

	// "!" drawn as shapes: a tapered bar and a dot.
	const double top = cy - 17, bottom = cy + 13;
	cairo_move_to (cr, cx - 4.2, top);
	cairo_line_to (cr, cx + 4.2, top);
	cairo_line_to (cr, cx + 2.4, bottom);
	cairo_line_to (cr, cx - 2.4, bottom);
	cairo_close_path (cr);
	setColour (cr, kSignMark);
	cairo_fill (cr);
	cairo_arc (cr, cx, top, 4.2, M_PI, 2 * M_PI);
	cairo_fill (cr);
	cairo_arc (cr, cx, bottom + 8.5, 3.8, 0, 2 * M_PI);
	cairo_fill (cr);
}

} // namespace

void drawInvalid (Canvas& canvas)
{
	cairo_t* cr = canvas.cr ();
	const double w = canvas.width (), h = canvas.height ();

	setColour (cr, kVeil);
	cairo_paint (cr);
	cairo_set_line_width (cr, 1.5);
	setColour (cr, kHatch);
	for (double x = -h; x < w; x += 7)
	{
		cairo_move_to (cr, x, h);
		cairo_line_to (cr, x + h, 0);
	}
	cairo_stroke (cr);

	drawSign (cr, w / 2, h / 2 - 4);

	// The status digits' patch: the label's rectangle, opaque enough for white text on any panel.
	const Box patch {0, 0, double (layout::kStatusLabelWidth), double (layout::kStatusLabelHeight)};
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_new_path (cr);
	cairo_move_to (cr, 0, 0);
	cairo_line_to (cr, patch.right (), 0);
	cairo_line_to (cr, patch.right (), patch.bottom () - 3);
	cairo_arc (cr, patch.right () - 3, patch.bottom () - 3, 3, 0, M_PI / 2);
	cairo_line_to (cr, 0, patch.bottom ());
	cairo_close_path (cr);
	setColour (cr, {0.02, 0.02, 0.02, 0.94});
	cairo_fill (cr);
	cairo_set_operator (cr, CAIRO_OPERATOR_OVER);
}

} // namespace artwork
