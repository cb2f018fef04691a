#pragma once
// Interface and class ids as the host compares them: byte for byte, because an id handed over by
// a plug-in may sit at any address (the SDK's own comparison reads 64-bit words).

#include "pluginterfaces/base/funknown.h"

#include <cstring>

namespace Tamso::Host {

inline bool sameId (const void* a, const Steinberg::TUID b)
{
	return a && std::memcmp (a, b, sizeof (Steinberg::TUID)) == 0;
}

} // namespace Tamso::Host
