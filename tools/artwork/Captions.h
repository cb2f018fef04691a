#pragma once
// The panel's texts. The editor draws no captions of its own, so the panel carries all of them,
// placed around the control rectangles of the layout table.

#include "Shapes.h"
#include "Text.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace artwork {

struct Caption
{
	enum class Role
	{
		Label,  // names a control
		Legend, // heads a group; a divider line runs on from it
		Brand,  // product, maker, hint
	};
	Role role;
	std::string text;
	Font font;
	TextPlacement at;
	Colour colour;
};

/** Every text of the panel at its place. */
std::vector<Caption> panelCaptions (cairo_t* cr);

/** The check that keeps the panel usable whatever the layout table says: no caption's ink (with
    a clear unit around it) touches a control's rectangle, no two captions overlap, and every
    caption lies inside the panel. Throws std::runtime_error naming the offending caption. */
void checkCaptions (cairo_t* cr, const std::vector<Caption>& captions);

/** Where the legend of the custom-interval grid sits: the divider line's height. */
double customLegendLine ();

} // namespace artwork
