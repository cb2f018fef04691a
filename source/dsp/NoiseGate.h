#pragma once
// CNoiseGate: the first member of the chain. (Pass-through until the gate is built.)

#include "dsp/Ramp.h"

#include <cstdint>

namespace Tamso {

template <typename T>
class CNoiseGate
{
public:
	CNoiseGate () = default;

	void setSampleRate (T sampleRate) { strength.setLength (static_cast<int32_t> (sampleRate * T (0.002) + T (0.5))); }
	void setMode (int32_t newMode, T sampleRate) { mode = newMode; enabled = true; clearFilterStates (); }
	void disable () { enabled = false; }
	void setThreshold (T levelDb) {}
	bool process (T* buffer, int32_t count, bool silentIn) { return silentIn; }
	void clearFilterStates () {}

	bool enabled = false;
	int32_t mode = 0;
	CRamp<T> strength;
	bool settled = true;
	int32_t settleTail = 0;
	int32_t settleCount = 0;
};

} // namespace Tamso
