#include "editor/GUIEditor.h"

#include "plugin/Controller.h"

namespace Steinberg {
namespace Vst {

GUIEditor::GUIEditor (Controller* controller, int32* busFlags, int32* status)
: EditorView (controller), busFlags (busFlags), status (status)
{
}

} // namespace Vst
} // namespace Steinberg
