#pragma once
// CRampSmoother3: three values that glide independently and linearly to their targets, one
// step per sample. The shifter's post-filter sections keep their three coefficients in one, so
// that a ratio change moves the filter over a few milliseconds instead of in one jump.
//
// Threads: setLength from the set-up thread (or the audio thread inside a settings update);
// setTarget, snap and advance on the audio thread. Nothing allocates.

#include <cstdint>

namespace Tamso {

template <typename T>
struct CRampSmoother3
{
	T current[3] = {0, 0, 0};
	T target[3] = {0, 0, 0};
	T step[3] = {0, 0, 0};
	T invLength[3] = {0, 0, 0};
	int32_t length[3] = {0, 0, 0};
	int32_t counter[3] = {0, 0, 0};
	int32_t ramping = 0; // bit i: channel i is ramping

	/** Samples per ramp for all three channels (n >= 1); a running ramp ends at its target. */
	void setLength (int32_t n)
	{
		for (int32_t i = 0; i < 3; ++i)
		{
			length[i] = n;
			invLength[i] = T (1) / T (n);
		}
		snap ();
	}

	/** Starts channel i gliding from its current value to x over its length; no ramp when equal. */
	void setTarget (int32_t i, T x)
	{
		target[i] = x;
		counter[i] = 0;
		if (x != current[i])
		{
			step[i] = (x - current[i]) * invLength[i];
			ramping |= 1 << i;
		}
		else
		{
			step[i] = 0;
			ramping &= ~(1 << i);
		}
	}

	/** Every channel jumps to its target; only acts while some channel ramps. */
	void snap ()
	{
		if (ramping == 0)
			return;
		for (int32_t i = 0; i < 3; ++i)
		{
			current[i] = target[i];
			step[i] = 0;
			counter[i] = 0;
		}
		ramping = 0;
	}

	/** One sample; true while any channel still ramps. */
	bool advance ()
	{
		if (ramping == 0)
			return false;
		for (int32_t i = 0; i < 3; ++i)
		{
			current[i] += step[i];
			counter[i] += 1;
			if ((ramping & (1 << i)) && counter[i] == length[i])
			{
				current[i] = target[i];
				step[i] = 0;
				counter[i] = 0;
				ramping &= ~(1 << i);
			}
		}
		return ramping != 0;
	}
};

} // namespace Tamso
