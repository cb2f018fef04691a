#pragma once
// CRamp: a linear ramp of one value. The output gain fade, the gate's strength and the
// shifter's mix use it. All operations are cheap and run on the audio thread.

#include <cstdint>

namespace Tamso {

template <typename T>
struct CRamp
{
	T value = 0;
	T target = 0;
	T step = 0;
	T invLength = 0;
	int32_t length = 1;
	int32_t counter = 0;
	bool active = false;

	/** Samples per ramp (n >= 1); a running ramp ends at its target. */
	void setLength (int32_t n)
	{
		length = n;
		invLength = T (1) / T (n);
		if (active)
			finish ();
	}

	/** Starts a ramp from the current value to x over `length` samples. */
	void rampTo (T x)
	{
		target = x;
		counter = 0;
		if (x != value)
		{
			step = (x - value) * invLength;
			active = true;
		}
		else
		{
			step = 0;
			active = false;
		}
	}

	/** Jumps to the target and stops. */
	void finish ()
	{
		active = false;
		value = target;
		step = 0;
		counter = 0;
	}

	/** Sets value and target at once, with no ramp. */
	void jumpTo (T x)
	{
		value = x;
		target = x;
		step = 0;
		counter = 0;
		active = false;
	}

	/** One sample: call before the value is used. */
	void next ()
	{
		if (!active)
			return;
		value += step;
		if (++counter == length)
			finish ();
	}
};

} // namespace Tamso
