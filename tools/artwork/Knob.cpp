// "knob_S.png" and "knob_handle_Bk.png". The editor draws the knob picture, then its value arc
// (3 units wide, bright) on the track radius, then the handle centred on that radius at the
// value's angle. The picture holds the cap and the dim track the arc runs in.

#include "Artwork.h"
#include "Shapes.h"
#include "Style.h"

#include <cmath>

namespace artwork {

namespace {

constexpr double kCapRadius = 14.5;
constexpr double kFaceRadius = 11.6;
constexpr double kTrackWidth = 4.2;

double radians (double degrees)
{
	return degrees * M_PI / 180.0;
}

} // namespace

void drawKnob (Canvas& canvas)
{
	cairo_t* cr = canvas.cr ();
	const double cx = canvas.width () / 2.0, cy = canvas.height () / 2.0;
	const double a0 = radians (kKnobStartAngle), a1 = radians (kKnobStartAngle + kKnobSweep);

	// Track: a groove along the sweep, open at the bottom.
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	cairo_set_line_width (cr, kTrackWidth + 1);
	setColour (cr, grey (255, 0.07)); // its lit outer lip
	cairo_arc (cr, cx, cy + 0.5, kKnobArcRadius, a0, a1);
	cairo_stroke (cr);
	cairo_set_line_width (cr, kTrackWidth);
	setColour (cr, grey (14));
	cairo_arc (cr, cx, cy, kKnobArcRadius, a0, a1);
	cairo_stroke (cr);
	cairo_set_line_width (cr, kTrackWidth - 1.6);
	setColour (cr, grey (30));
	cairo_arc (cr, cx, cy + 0.35, kKnobArcRadius, a0, a1);
	cairo_stroke (cr);

	// Shadow of the cap.
	cairo_pattern_t* shadow = cairo_pattern_create_radial (cx, cy + 1.6, kCapRadius - 1.5, cx, cy + 1.6, kCapRadius + 2.2);
	addStop (shadow, 0, grey (0, 0.6));
	addStop (shadow, 1, grey (0, 0));
	cairo_arc (cr, cx, cy + 1.6, kCapRadius + 2.2, 0, 2 * M_PI);
	cairo_set_source (cr, shadow);
	cairo_fill (cr);
	cairo_pattern_destroy (shadow);

	// Skirt: lit from above.
	cairo_pattern_t* skirt = cairo_pattern_create_linear (0, cy - kCapRadius, 0, cy + kCapRadius);
	addStop (skirt, 0, grey (138));
	addStop (skirt, 0.5, grey (70));
	addStop (skirt, 1, grey (34));
	cairo_arc (cr, cx, cy, kCapRadius, 0, 2 * M_PI);
	cairo_set_source (cr, skirt);
	cairo_fill (cr);
	cairo_pattern_destroy (skirt);

	// Knurl: fine ridges round the skirt.
	cairo_set_line_width (cr, 0.45);
	for (int i = 0; i < 48; ++i)
	{
		const double a = 2 * M_PI * i / 48;
		const double lit = 0.5 - 0.5 * std::sin (a); // brighter on the upper side
		setColour (cr, grey (i % 2 ? 0 : 255, i % 2 ? 0.22 : 0.05 + 0.09 * lit));
		cairo_move_to (cr, cx + std::cos (a) * (kFaceRadius + 0.6), cy + std::sin (a) * (kFaceRadius + 0.6));
		cairo_line_to (cr, cx + std::cos (a) * (kCapRadius - 0.3), cy + std::sin (a) * (kCapRadius - 0.3));
		cairo_stroke (cr);
	}
	cairo_arc (cr, cx, cy, kCapRadius - 0.25, 0, 2 * M_PI);
	cairo_set_line_width (cr, 0.5);
	setColour (cr, grey (0, 0.5));
	cairo_stroke (cr);

	// Face: spun metal, slightly dished, with its rim catching the light.
	cairo_arc (cr, cx, cy, kFaceRadius + 0.5, 0, 2 * M_PI);
	setColour (cr, grey (20));
	cairo_fill (cr);
	cairo_pattern_t* face = cairo_pattern_create_linear (0, cy - kFaceRadius, 0, cy + kFaceRadius);
	addStop (face, 0, grey (60));
	addStop (face, 1, grey (86));
	cairo_arc (cr, cx, cy, kFaceRadius, 0, 2 * M_PI);
	cairo_set_source (cr, face);
	cairo_fill (cr);
	cairo_pattern_destroy (face);
	const int wedges = 180;
	for (int i = 0; i < wedges; ++i)
	{
		const double a = 2 * M_PI * i / wedges, b = 2 * M_PI * (i + 1.2) / wedges;
		// A broad sheen across the face and three narrow glints, as turned metal shows them.
		const double shine =
		    std::pow (std::fabs (std::cos (a - 2.3)), 6) + 0.5 * std::pow (std::fabs (std::cos (a * 3 + 0.4)), 24);
		cairo_move_to (cr, cx, cy);
		cairo_arc (cr, cx, cy, kFaceRadius - 0.2, a, b);
		cairo_close_path (cr);
		setColour (cr, grey (255, 0.11 * shine));
		cairo_fill (cr);
	}
	cairo_arc (cr, cx, cy, kFaceRadius, M_PI * 0.15, M_PI * 0.85);
	cairo_set_line_width (cr, 0.7);
	setColour (cr, grey (255, 0.22));
	cairo_stroke (cr);
	cairo_arc (cr, cx, cy, kFaceRadius, M_PI * 1.15, M_PI * 1.85);
	setColour (cr, grey (0, 0.35));
	cairo_stroke (cr);
}

void drawKnobHandle (Canvas& canvas)
{
	cairo_t* cr = canvas.cr ();
	const double c = canvas.width () / 2.0;
	// Light rim, so that the dot reads on the dark track; black core, so that it reads on the arc.
	cairo_arc (cr, c, c, 4.7, 0, 2 * M_PI);
	setColour (cr, grey (0, 0.55));
	cairo_fill (cr);
	cairo_arc (cr, c, c, 4.0, 0, 2 * M_PI);
	setColour (cr, grey (228));
	cairo_fill (cr);
	cairo_pattern_t* core = cairo_pattern_create_radial (c - 0.8, c - 1.0, 0.2, c, c, 2.9);
	addStop (core, 0, grey (58));
	addStop (core, 1, grey (4));
	cairo_arc (cr, c, c, 2.9, 0, 2 * M_PI);
	cairo_set_source (cr, core);
	cairo_fill (cr);
	cairo_pattern_destroy (core);
}

} // namespace artwork
