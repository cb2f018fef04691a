/*
 * Writes and reads the state stream's 8-byte fields and makes stored values fit the parameter
 * table.
 */
#include "plugin/PluginState.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Steinberg {
namespace Vst {
namespace PluginState {

namespace {

// "TamsoSt1": lets a reader recognise the stream in a dump; nothing reads it back.
constexpr char kReservedField[8] = {'T', 'a', 'm', 's', 'o', 'S', 't', '1'};

bool writeBytes (IBStream* stream, const void* data)
{
	int32 written = 0;
	// A short write counts as a failure. The const_cast is needed because IBStream::write takes a
	// non-const pointer.
	return stream->write (const_cast<void*> (data), 8, &written) == kResultOk && written == 8;
}

} // namespace

bool writeReserved (IBStream* stream)
{
	return writeBytes (stream, kReservedField);
}

bool writeValue (IBStream* stream, double value)
{
	// The double's bytes are copied as they lie in memory, so the build refuses targets that are
	// not little-endian.
	static_assert (std::endian::native == std::endian::little, "the state stream is little-endian");
	unsigned char bytes[8];
	std::memcpy (bytes, &value, 8);
	return writeBytes (stream, bytes);
}

bool readValue (IBStream* stream, double& value)
{
	unsigned char bytes[8] = {};
	int32 read = 0;
	// On a short read, value is left untouched.
	if (stream->read (bytes, 8, &read) != kResultOk || read != 8)
		return false;
	std::memcpy (&value, bytes, 8);
	return true;
}

double sanitize (ParamID id, double value)
{
	// id must be 0..49, since it indexes the table unchecked.
	const ParamDef& d = ParamDefTable[id];
	if (d.notAvailable || !std::isfinite (value))
		return d.defaultValue;
	// For example, a stored Zoom of 2.6 rounds to 3 and stays inside 0..4, while an Input Source
	// of 7 clamps to 3.
	if (d.kind != Range)
		value = std::round (value);
	return std::clamp (value, d.minValue, d.maxValue);
}

} // namespace PluginState
} // namespace Vst
} // namespace Steinberg
