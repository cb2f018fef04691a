// "slider_h_S.png" and "slider_h_handle.png": the gate-threshold slider. The handle's left edge
// travels from 0 to (groove width − handle width), so its centre line runs over the slot from
// 3.5 to 51.5 units.

#include "Artwork.h"
#include "Shapes.h"
#include "Style.h"

#include "editor/EditorLayout.h"

#include <cmath>

namespace artwork {

void drawSlider (Canvas& canvas)
{
	cairo_t* cr = canvas.cr ();
	const double w = canvas.width (), h = canvas.height ();
	const double travel0 = layout::kSliderHandle.width / 2.0;
	const double travel1 = w - layout::kSliderHandle.width / 2.0;

	// Scale marks at the ends, the quarters and the middle, above and below the slot.
	cairo_set_line_width (cr, 1);
	for (int i = 0; i <= 4; ++i)
	{
		const double x = std::round (travel0 + (travel1 - travel0) * i / 4) + 0.5;
		const double len = i % 2 == 0 ? 3.0 : 2.0;
		setColour (cr, grey (200, i % 2 == 0 ? 0.6 : 0.4));
		cairo_move_to (cr, x, 1);
		cairo_line_to (cr, x, 1 + len);
		cairo_move_to (cr, x, h - 1);
		cairo_line_to (cr, x, h - 1 - len);
		cairo_stroke (cr);
	}

	// Slot.
	const Box slot {1.5, h / 2 - 2.5, w - 3, 5};
	roundedRect (cr, slot.grown (0.5), 3);
	setColour (cr, grey (255, 0.10));
	cairo_fill (cr);
	roundedRect (cr, slot, 2.5);
	setColour (cr, grey (8));
	cairo_fill (cr);
	cairo_save (cr);
	roundedRect (cr, slot, 2.5);
	cairo_clip (cr);
	cairo_pattern_t* inside = cairo_pattern_create_linear (0, slot.y, 0, slot.bottom ());
	addStop (inside, 0, grey (0));
	addStop (inside, 1, grey (40));
	cairo_set_source (cr, inside);
	cairo_paint (cr);
	cairo_pattern_destroy (inside);
	cairo_restore (cr);
}

void drawSliderHandle (Canvas& canvas)
{
	cairo_t* cr = canvas.cr ();
	const double w = canvas.width (), h = canvas.height ();
	const Box body {0.5, 0.5, w - 1, h - 1};
	roundedRect (cr, {0, 0.5, w, h - 0.5}, 2);
	setColour (cr, grey (0, 0.6));
	cairo_fill (cr);
	cairo_pattern_t* face = cairo_pattern_create_linear (0, body.y, 0, body.bottom ());
	addStop (face, 0, grey (226));
	addStop (face, 0.48, grey (178));
	addStop (face, 0.52, grey (150));
	addStop (face, 1, grey (120));
	roundedRect (cr, body, 1.6);
	cairo_set_source (cr, face);
	cairo_fill (cr);
	cairo_pattern_destroy (face);
	// Index line down the middle.
	cairo_set_line_width (cr, 1);
	setColour (cr, grey (20));
	cairo_move_to (cr, w / 2, 2.5);
	cairo_line_to (cr, w / 2, h - 2.5);
	cairo_stroke (cr);
}

} // namespace artwork
