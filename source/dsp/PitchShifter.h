#pragma once
// CPitchShifter: the phase-vocoder pitch shifter. (Pass-through until the engine is built.)
//
// Template constants: kFftBits, kOverlapBits and kGrainBits are the base-2 exponents of the
// base FFT size (2048), the overlap (hop = N / 32) and the base minimum grain (256); kVariant
// selects the Zavoz Odurez (2) or the harmonizer base (0); kAlignment is the buffer alignment.
// The remaining constants select nothing in this build.

#include "dsp/Ramp.h"

#include <cstdint>

namespace Tamso {

enum PitchShifterFlags : int32_t
{
	kShifterEnabled = 0x1,
	kShiftingUp = 0x2,
	kLargeFft = 0x4,
	kHalfHop = 0x8,
	kTransientFrame = 0x10,
	kDcDominant = 0x20,
	kVoiced = 0x40,
	kReconfigure = 0x80,
};

template <typename T, int kChannels, int kFftBits, int kOverlapBits, int kGrainBits, int kReserved5,
          int kReserved6, int kReserved7, int kVariant, int kReserved9, int kReserved10, int kAlignment,
          int kReserved12>
class CPitchShifter
{
public:
	CPitchShifter (T frequency, T bandwidth, T gainDb, double rise, T outputGain) {}
	virtual ~CPitchShifter () = default;
	virtual void updateHarmonyRatio () {}
	virtual void reset () {}

	void setSampleRate (T rate) { sampleRate = rate; configure (); }
	void configure () {}
	void setMaxBlockSize (uint64_t n) {}
	void releaseBuffers () {}
	void updatePitchRatio () {}
	bool process (T* buffer, int32_t count, bool inputSettled) { return inputSettled; }

	int32_t flags = 0;
	int32_t latencySamples = 0;
	T pitchRatio = 1;
	T sampleRate = 0;
	T transientThreshold = T (1.25);
	T autocorrelationRate = 0;
	CRamp<T> mixRamp;
	bool settled = true;
	int32_t settleCount = 0;
};

} // namespace Tamso
