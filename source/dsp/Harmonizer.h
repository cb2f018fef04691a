#pragma once
// CHarmonizer: the pitch shifter that harmonizes a monophonic voice from its detected pitch.
// (Pass-through until the harmonizer is built.)

#include "dsp/PitchShifter.h"

#include <cstdint>

namespace Tamso {

template <typename T, int kFftBits, int kOverlapBits, int kGrainBits, int kReserved5, int kReserved6,
          int kReserved7, int kAlignment, int kReserved12>
class CHarmonizer
: public CPitchShifter<T, 1, kFftBits, kOverlapBits, kGrainBits, kReserved5, kReserved6, kReserved7, 0, 0, 4,
                       kAlignment, kReserved12>
{
public:
	using Base = CPitchShifter<T, 1, kFftBits, kOverlapBits, kGrainBits, kReserved5, kReserved6, kReserved7, 0, 0, 4,
	                           kAlignment, kReserved12>;

	CHarmonizer (T frequency, T bandwidth, T gainDb, double rise, T outputGain)
	: Base (frequency, bandwidth, gainDb, rise, outputGain)
	{
		buildScaleMap ();
	}

	void buildScaleMap () {}
	/** v: 12 signed semitone shifts (-12..+12) in pitch-class order, tonic first. */
	void setCustomShifts (const int32_t* v) {}

	int32_t direction = 1;
	int32_t trackMode = 1;
	int32_t key = 0;
	int32_t scaleType = 0;
	T referencePitch = 440;
	T keyReference = 440;
	T rateOverKey = 0;
	T sweepRatio = 1;
	T defaultHarmonyRatio = 1;
};

} // namespace Tamso
