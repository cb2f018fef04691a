#pragma once
// A fading path of the shifter: grains made for an earlier ratio, playing out through the post
// filters they were made for while the new ones build up (see CPitchShifter's ratio update).

#include "dsp/AlignedArray.h"
#include "dsp/RampSmoother3.h"
#include "dsp/VectorLoops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Tamso {

/** A fading path. The post filters follow the effective ratio, and a design made for the
    new ratio can raise the old grains' content far above its steady level (shifting from -48
    to +48 semitones, the old 27.5 Hz tone passes the new filters 8 dB louder than the old
    ones). When the host changes the geometry between blocks, the grains made so far move to a
    fading path and play out there through the filters they had (coefficients and states),
    while the new grains start in an empty outputAccumulator through filters set at the new
    design. A path ends once its grains have played and its filters have rung out. With every
    path busy (automation that moves the shift faster than the grains play), the two paths
    (the main one included) made for the nearest ratios are joined, through the newer one's
    design. */
template <typename T>
struct CFadingPath
{
	AlignedArray<T> accumulator; // entry for entry with outputAccumulator
	CRampSmoother3<T> cut;
	CRampSmoother3<T> boost;
	T cutState[3] = {0, 0, 0};
	T boostState[3] = {0, 0, 0};
	T peak = 0;          // largest sample the path has had to play: its divergence guard's scale
	int32_t dirty = 0;   // leading entries of accumulator that may be non-zero
	int32_t ringOut = 0; // samples the filters still run once the grains have played
	uint32_t age = 0;    // order of the moves: a smaller value moved earlier
	double ratio = 1;    // the effective ratio the grains and the filters were made for
	bool active = false;

	/** Silences and frees the path. */
	void end ()
	{
		if (dirty > 0)
			std::memset (static_cast<void*> (accumulator.data ()), 0, sizeof (T) * static_cast<size_t> (dirty));
		dirty = 0;
		ringOut = 0;
		peak = 0;
		cutState[0] = cutState[1] = cutState[2] = 0;
		boostState[0] = boostState[1] = boostState[2] = 0;
		active = false;
	}

	/** Other grains (content[0, contentDirty) with the filter states they have reached) join this
	    path, which keeps its design: the filters are linear, so with one set of coefficients the summed states
	    continue both outputs. */
	void join (const T* content, int32_t contentDirty, const T* cutStates, const T* boostStates, T contentPeak)
	{
		vec::accumulate (accumulator.data (), content, contentDirty);
		for (int32_t i = 0; i < 3; ++i)
		{
			cutState[i] += cutStates[i];
			boostState[i] += boostStates[i];
		}
		dirty = std::max (dirty, contentDirty);
		peak = std::max (peak, contentPeak);
	}

	// Once its grains have played, a fading path's filters run on until every state is below a
	// millionth of the path's peak (-120 dB), at most one second (48000 samples at 48 kHz): the
	// broad bells are overdamped, and the slow one of their two poles rings for tens of
	// milliseconds at the lowest designs (a cut at 37.5 Hz).
	static constexpr int32_t kRingOutPerRate = 48000;

	/** Whether the filters have rung out (every state below a millionth of the peak). */
	bool rungOut () const
	{
		const T floor = T (1e-6) * peak;
		for (int32_t i = 0; i < 3; ++i)
			if (!(std::fabs (cutState[i]) <= floor) || !(std::fabs (boostState[i]) <= floor))
				return false;
		return true;
	}
};

} // namespace Tamso
