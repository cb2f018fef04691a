#pragma once
// Small drawing helpers shared by the pictures. Coordinates in editor units.

#include "Text.h"

#include <cairo.h>

namespace artwork {

/** A colour with alpha, each 0..1. */
struct Colour
{
	double r;
	double g;
	double b;
	double a = 1.0;
};

/** A grey level given in 8-bit steps (0..255) with alpha 0..1. */
constexpr Colour grey (double level, double alpha = 1.0)
{
	return {level / 255.0, level / 255.0, level / 255.0, alpha};
}

void setColour (cairo_t* cr, const Colour& c);
void addStop (cairo_pattern_t* pattern, double offset, const Colour& c);

void roundedRect (cairo_t* cr, const Box& box, double radius);

/** A sunken area: darkened by depth (0..1), shaded inside its upper edge and lit along its
    lower edge, as if cut into the surface with the light above. */
void recess (cairo_t* cr, const Box& box, double radius, double depth);

/** A line cut into the surface from (x0, y) to (x1, y): dark, with a lit edge below. */
void engravedLine (cairo_t* cr, double x0, double x1, double y);

} // namespace artwork
