#pragma once
// PluginState: the processor's state stream, read by the processor and by the controller.
// 400 bytes, little-endian: one reserved 8-byte field (readers skip it), then the plain values of
// ids 1..49 as IEEE-754 doubles in id order. No header, version or checksum.

#include "plugin/ParamIds.h"

#include "pluginterfaces/base/ibstream.h"

#include <cstdint>

namespace Steinberg {
namespace Vst {
namespace PluginState {

constexpr int32_t kStateBytes = 400;
constexpr int64_t kFirstValueOffset = 8;
constexpr ParamID kFirstId = 1;
constexpr ParamID kLastId = 49;

/** Writes the reserved leading field. */
bool writeReserved (IBStream* stream);
/** Writes one value; false unless all 8 bytes were written. */
bool writeValue (IBStream* stream, double value);
/** Reads one 8-byte field; false unless all 8 bytes arrived. */
bool readValue (IBStream* stream, double& value);

/** A stored value made safe for the DSP: a non-finite value becomes the default, the value is
    kept inside the parameter's range, list and toggle values are made whole, and a
    not-available parameter always reads as its default. */
double sanitize (ParamID id, double value);

} // namespace PluginState
} // namespace Vst
} // namespace Steinberg
