/*
 * Defines the processor and controller class identifiers declared in the header.
 */
#include "plugin/PluginIds.h"

namespace Steinberg {
namespace Vst {

const FUID kProcessorUID (0x5A7C3E91, 0x4B2D4F6A, 0x9E18C0D3, 0x71A5B24F);
const FUID kControllerUID (0xC3D1902B, 0x6E8A4C57, 0xA4F2175E, 0x0B93D6C8);

} // namespace Vst
} // namespace Steinberg
