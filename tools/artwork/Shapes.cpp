/*
 * Cairo helpers that set sources from a Colour, trace a rounded-rectangle path, and build two
 * surface effects on that path: a sunken recess and an engraved line. The two effects wrap their
 * work in cairo_save/cairo_restore, so the caller's source, clip and line width come back
 * unchanged. roundedRect only adds a path and setColour replaces the source.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace artwork {

void setColour (cairo_t* cr, const Colour& c)
{
	cairo_set_source_rgba (cr, c.r, c.g, c.b, c.a);
}

void addStop (cairo_pattern_t* pattern, double offset, const Colour& c)
{
	cairo_pattern_add_color_stop_rgba (pattern, offset, c.r, c.g, c.b, c.a);
}

void roundedRect (cairo_t* cr, const Box& b, double radius)
{
	// The radius is capped at half the smaller side so the four arcs never overlap. For example, a
	// 10×4 box with radius 3 gets r = 2, which turns the short ends into semicircles.
	const double r = std::min ({radius, b.width / 2, b.height / 2});
	// Starting a new sub-path keeps the first arc from being joined to the current point.
	cairo_new_sub_path (cr);
	cairo_arc (cr, b.right () - r, b.y + r, r, -M_PI / 2, 0);
	cairo_arc (cr, b.right () - r, b.bottom () - r, r, 0, M_PI / 2);
	cairo_arc (cr, b.x + r, b.bottom () - r, r, M_PI / 2, M_PI);
	cairo_arc (cr, b.x + r, b.y + r, r, M_PI, 3 * M_PI / 2);
	cairo_close_path (cr);
}

void recess (cairo_t* cr, const Box& box, double radius, double depth)
{
	cairo_save (cr);
	roundedRect (cr, box, radius);
	setColour (cr, grey (0, depth));
	cairo_fill_preserve (cr);

	// Shade inside the upper edge.
	cairo_clip (cr);
	// The shade band is at most 4 units tall and never more than a third of the box. A 9-unit box
	// gets a 3-unit band.
	const double shade = std::min (4.0, box.height / 3);
	cairo_pattern_t* top = cairo_pattern_create_linear (0, box.y, 0, box.y + shade);
	// With depth 0.3 the factor is min(1, 0.66) = 0.66, so the top of the shade has alpha 0.297.
	addStop (top, 0, grey (0, 0.45 * std::min (1.0, depth * 2.2)));
	addStop (top, 1, grey (0, 0));
	cairo_set_source (cr, top);
	cairo_paint (cr);
	cairo_pattern_destroy (top);
	cairo_restore (cr);

	// Lit lower edge: the outline's lower half, fading out towards the sides.
	cairo_save (cr);
	// The outline is grown by half a unit and stroked 1 unit wide, so the light lies just outside
	// the recess. The gradient keeps the upper 60 % transparent.
	roundedRect (cr, box.grown (0.5), radius + 0.5);
	cairo_pattern_t* edge = cairo_pattern_create_linear (0, box.y, 0, box.bottom () + 0.5);
	addStop (edge, 0, grey (255, 0));
	addStop (edge, 0.6, grey (255, 0));
	addStop (edge, 1, grey (255, 0.13));
	cairo_set_source (cr, edge);
	cairo_set_line_width (cr, 1);
	cairo_stroke (cr);
	cairo_pattern_destroy (edge);
	cairo_restore (cr);
}

void engravedLine (cairo_t* cr, double x0, double x1, double y)
{
	cairo_save (cr);
	cairo_set_line_width (cr, 1);
	setColour (cr, grey (0, 0.45));
	// The +0.5 and +1.5 offsets centre each 1-unit line within the unit rows y and y+1.
	cairo_move_to (cr, x0, y + 0.5);
	cairo_line_to (cr, x1, y + 0.5);
	cairo_stroke (cr);
	setColour (cr, grey (255, 0.09));
	cairo_move_to (cr, x0, y + 1.5);
	cairo_line_to (cr, x1, y + 1.5);
	cairo_stroke (cr);
	cairo_restore (cr);
}

} // namespace artwork
