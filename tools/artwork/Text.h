#pragma once
// Text on the artwork through pango. Sizes are in editor units; the metrics are unhinted so
// that a text has the same width at every scale and the "@2x" pictures match the 100 % ones.

#include <cairo.h>

#include <string>

namespace artwork {

struct Font
{
	const char* family;
	double size; // em size in units
	bool bold;
	double tracking; // extra space after each letter, units
	bool italic = false;
};

enum class Align
{
	Left,
	Centre,
	Right,
};

struct Box
{
	double x;
	double y;
	double width;
	double height;

	double right () const { return x + width; }
	double bottom () const { return y + height; }
	bool intersects (const Box& o) const
	{
		return x < o.right () && o.x < right () && y < o.bottom () && o.y < bottom ();
	}
	Box grown (double d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
};

/** Where a text goes: x is its left edge, centre or right edge (by align), baseline is the
    baseline of its first line. Lines are separated by "\n" and aligned among themselves. */
struct TextPlacement
{
	double x;
	double baseline;
	Align align;
};

/** The boxes a text covers when placed: logical (the font's line boxes) and ink (what shows). */
struct TextExtents
{
	Box logical;
	Box ink;
};

TextExtents measureText (cairo_t* cr, const std::string& text, const Font& font, const TextPlacement& at);

/** Draws with the current source of cr. */
void drawText (cairo_t* cr, const std::string& text, const Font& font, const TextPlacement& at);

/** Height of a capital letter above the baseline, for centring capitals on a line. */
double capHeight (const Font& font);

/** Distance between the baselines of two lines of a text. */
double lineSpacing (cairo_t* cr, const Font& font);

} // namespace artwork
