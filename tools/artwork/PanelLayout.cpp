/*
 * Gathers every control rectangle the editor places into one list, finds a single control by
 * parameter and kind, and reduces chosen controls to the smallest box around them. The two box
 * functions walk panelControls, so anything added there widens controlsBounds too.
 */
#include "PanelLayout.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace artwork {

std::vector<layout::ControlSpec> panelControls ()
{
	// Table controls come first, then the 4 × 3 custom grid column by column, then the input
	// source last.
	std::vector<layout::ControlSpec> all (std::begin (layout::kControls), std::end (layout::kControls));
	for (int32_t column = 0; column < 4; ++column)
		for (int32_t row = 0; row < 3; ++row)
			all.push_back (layout::customControl (column, row));
	all.push_back (layout::kInputSource);
	return all;
}

// Only the table and the input source are searched, not the custom grid; the first match of id and
// kind wins.
const layout::ControlSpec& findControl (ParamID id, layout::ControlKind kind)
{
	for (const auto& c : layout::kControls)
		if (c.id == id && c.kind == kind)
			return c;
	if (layout::kInputSource.id == id && layout::kInputSource.kind == kind)
		return layout::kInputSource;
	throw std::runtime_error ("the layout has no control of kind " + std::to_string (int (kind)) + " for id "
	                          + std::to_string (id));
}

namespace {

template <typename Filter>
Box bounds (Filter include)
{
	bool any = false;
	double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
	for (const auto& c : panelControls ())
	{
		if (!include (c))
			continue;
		const Box r = rectOf (c);
		// The first included control seeds the box and later ones only widen it, so the zero
		// starting values never count.
		x0 = any ? std::min (x0, r.x) : r.x;
		y0 = any ? std::min (y0, r.y) : r.y;
		x1 = any ? std::max (x1, r.right ()) : r.right ();
		y1 = any ? std::max (y1, r.bottom ()) : r.bottom ();
		any = true;
	}
	// An empty selection throws rather than return a zero box.
	if (!any)
		throw std::runtime_error ("no control for the requested ids");
	return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

Box controlsBounds ()
{
	return bounds ([] (const layout::ControlSpec&) { return true; });
}

Box unionOf (std::initializer_list<ParamID> ids)
{
	return bounds ([&] (const layout::ControlSpec& c) {
		return std::find (ids.begin (), ids.end (), c.id) != ids.end ();
	});
}

} // namespace artwork
