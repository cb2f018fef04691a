#pragma once
// The editor's layout table as the artwork reads it: every control rectangle on the panel.

#include "Text.h"

#include "editor/EditorLayout.h"

#include <vector>

namespace artwork {

namespace layout = Steinberg::Vst::EditorLayout;
using Steinberg::Vst::ParamID;

inline Box rectOf (const layout::ControlSpec& c)
{
	return {double (c.x), double (c.y), double (c.width), double (c.height)};
}

/** Every control the editor places: the table, the custom-interval grid and the input source. */
std::vector<layout::ControlSpec> panelControls ();

/** The control of a parameter (the first of that kind); throws if the table has none. */
const layout::ControlSpec& findControl (ParamID id, layout::ControlKind kind);

/** The smallest box holding every control of the panel. */
Box controlsBounds ();

/** The smallest box holding every control of the given parameters. */
Box unionOf (std::initializer_list<ParamID> ids);

} // namespace artwork
