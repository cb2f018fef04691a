// "buttonInv.png": the bypass button, two 29 × 15 states stacked. Upper half (value 0, the
// effect is processing): a lit green lamp. Lower half (value 1, bypassed): the lamp dark.

#include "Artwork.h"
#include "Shapes.h"
#include "Style.h"

namespace artwork {

namespace {

constexpr Colour kLampOn {0.45, 1.0, 0.52};
constexpr Colour kLampGlow {0.25, 0.95, 0.38};
constexpr Colour kLampOff = grey (34);

void drawState (cairo_t* cr, double width, double top, double height, bool lit)
{
	const Box body {1.0, top + 1.0, width - 2.0, height - 2.0};
	// Key cap.
	roundedRect (cr, body.grown (0.5), 3.5);
	setColour (cr, grey (0, 0.55));
	cairo_fill (cr);
	cairo_pattern_t* face = cairo_pattern_create_linear (0, body.y, 0, body.bottom ());
	addStop (face, 0, grey (lit ? 104 : 92));
	addStop (face, 1, grey (lit ? 58 : 50));
	roundedRect (cr, body, 3);
	cairo_set_source (cr, face);
	cairo_fill (cr);
	cairo_pattern_destroy (face);
	cairo_set_line_width (cr, 0.6);
	setColour (cr, grey (255, 0.25));
	cairo_move_to (cr, body.x + 2.5, body.y + 0.5);
	cairo_line_to (cr, body.right () - 2.5, body.y + 0.5);
	cairo_stroke (cr);

	// Lamp: a short bar across the middle.
	const Box lamp {body.x + body.width / 2 - 6, body.y + body.height / 2 - 2.2, 12, 4.4};
	// The dark rim around the lamp shows in both states; the lit or dark lamp is drawn over it.
	roundedRect (cr, lamp.grown (0.8), 2.8);
	setColour (cr, grey (0, 0.6));
	cairo_fill (cr);
	if (lit)
	{
		const double cx = lamp.x + lamp.width / 2, cy = lamp.y + lamp.height / 2;
		// The glow is clipped to the key cap so it cannot spill outside it; save/restore drops the
		// clip again before the lamp's core is filled.
		cairo_save (cr);
		roundedRect (cr, body, 3);
		cairo_clip (cr);
		// A radial fade from radius 1 to 11 around the lamp's centre, going from 0.55 alpha to
		// fully transparent.
		cairo_pattern_t* glow = cairo_pattern_create_radial (cx, cy, 1, cx, cy, 11);
		addStop (glow, 0, {kLampGlow.r, kLampGlow.g, kLampGlow.b, 0.55});
		addStop (glow, 1, {kLampGlow.r, kLampGlow.g, kLampGlow.b, 0});
		cairo_set_source (cr, glow);
		cairo_paint (cr);
		cairo_pattern_destroy (glow);
		cairo_restore (cr);
		// The core runs pale at the top, through kLampOn in the middle, to a deeper green at the
		// bottom.
		cairo_pattern_t* core = cairo_pattern_create_linear (0, lamp.y, 0, lamp.bottom ());
		addStop (core, 0, {0.85, 1.0, 0.85});
		addStop (core, 0.5, kLampOn);
		addStop (core, 1, {0.2, 0.75, 0.3});
		roundedRect (cr, lamp, 2.2);
		cairo_set_source (cr, core);
		cairo_fill (cr);
		cairo_pattern_destroy (core);
	}
	else
	{
		roundedRect (cr, lamp, 2.2);
		setColour (cr, kLampOff);
		cairo_fill (cr);
		// An unlit lamp keeps only a faint line one unit below its top, so it still reads as
		// glass.
		cairo_set_line_width (cr, 0.6);
		setColour (cr, grey (255, 0.12));
		cairo_move_to (cr, lamp.x + 2, lamp.y + 1);
		cairo_line_to (cr, lamp.right () - 2, lamp.y + 1);
		cairo_stroke (cr);
	}
}

} // namespace

void drawButton (Canvas& canvas)
{
	const double half = canvas.height () / 2.0;
	// Upper half lit for value 0 (processing), lower half dark for value 1 (bypassed).
	drawState (canvas.cr (), canvas.width (), 0, half, true);
	drawState (canvas.cr (), canvas.width (), half, half, false);
}

} // namespace artwork
