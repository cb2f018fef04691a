/*
 * Defines IEditorProbe's interface id, against which queryInterface matches requests.
 */
#include "editor/EditorProbe.h"

namespace Tamso {
DEF_CLASS_IID (IEditorProbe)
}
