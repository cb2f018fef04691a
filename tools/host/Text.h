#pragma once
// Conversions between the host's UTF-8 strings and the UTF-16 strings of the VST 3 interfaces.

#include "pluginterfaces/vst/vsttypes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Tamso::Host {

/** UTF-8 to UTF-16; malformed bytes become U+FFFD. */
std::u16string toUtf16 (std::string_view utf8);

/** UTF-16 to UTF-8, reading at most maxUnits code units or up to the first NUL. */
std::string toUtf8 (const Steinberg::char16* text, size_t maxUnits = static_cast<size_t> (-1));

/** Writes text into a String128, truncated to 127 units and always NUL-terminated. */
void toString128 (std::string_view utf8, Steinberg::Vst::String128 out);

/** A String128 as UTF-8 (bounded by its 128 units even without a terminating NUL). */
inline std::string fromString128 (const Steinberg::Vst::String128 text)
{
	return toUtf8 (text, 128);
}

} // namespace Tamso::Host
