#pragma once
// The shifter's post filters: two bell sections after the overlap-add, a cut at the shifted
// frequency and a boost at its square root, whose coefficients glide to each new design
// (CRampSmoother3). Their states run in locals over a block, under a guard that restarts them
// from zero when they diverge.
//
// Threads: the audio thread (designs come from the ratio update, which runs there too).

#include "dsp/PeakPicking.h"
#include "dsp/RampSmoother3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Tamso {

/** Bell section design (gain gainDb at f0, bandwidth as quality): new smoother targets.
    secondFrequency (a two-frequency design) is not used: always -1. */
template <typename T>
void designPostFilter (CRampSmoother3<T>& smoother, T f0, T bandwidth, T gainDb, T sr,
                       T secondFrequency = T (-1))
{
	T a, theta, k, s, c, q, v;
	if constexpr (std::is_same_v<T, double>)
	{
		a = std::exp2 (gainDb * 0.16609640474436813);
		const double omega = std::min (kTwoPi * f0, 3.015928947446201 * sr);
		theta = std::min (omega / sr, 3.015928947446201);
		const double x = omega * 0.5 / sr;
		k = x / std::tan (x);
		s = std::sin (theta);
		c = std::cos (theta);
		q = 1.0 / (k * bandwidth);
		v = theta / std::sqrt (a);
	}
	else
	{
		a = exp2f (gainDb * 0.1660964f);
		const float omega = std::min (6.2831855f * f0, 3.015929f * sr);
		theta = std::min (omega / sr, 3.015929f);
		const float x = omega * 0.5f / sr;
		k = x / tanf (x);
		s = sinf (theta);
		c = cosf (theta);
		q = 1.0f / (k * bandwidth);
		// A correctly rounded root, not the rsqrtss estimate: that estimate differs between
		// processor makers, and a Newton step does not make it exact, so the float output
		// would differ from one machine to the next.
		v = theta / std::sqrt (a);
	}
	const T theta2 = theta * theta;
	const T den = q * (s * theta * v) + ((T (1) - c) * theta2 + theta2 * (T (1) + c));
	const T g = std::sqrt ((T (1) + c) / den);
	smoother.setTarget (0, (s * theta * T (2) * g) / (T (1) + c));
	smoother.setTarget (1, g * (v * q));
	smoother.setTarget (2, a - T (1));
}

/** One sample of a bell section: coefficients c[3], states st[3] (band-pass, its integrator,
    previous input). All-zero coefficients pass x unchanged. */
template <typename T>
T bellSection (const T* c, T* st, T x)
{
	st[1] = st[1] + c[0] * st[0];
	st[0] = st[0] - c[0] * (c[1] * (st[0] - T (0.5) * (x + st[2])) + st[1]);
	st[2] = x;
	return x + c[2] * st[0];
}

/** The two post-filter sections over in[0, count) into out, states in locals. After every
    sample the guard checks the band states against limit (twice the block's wet peak; it also
    trips on anything that is not a number, so one NaN cannot stay in the states): when it
    trips, the states restart from zero with the coefficients at their targets and the result
    is false (out is then not to be used). */
template <typename T>
bool runPostFilters (const T* in, T* out, int32_t count, T limit, CRampSmoother3<T>& cut, T* cutStates,
                     CRampSmoother3<T>& boost, T* boostStates)
{
	T cs[3] = {cutStates[0], cutStates[1], cutStates[2]};
	T bs[3] = {boostStates[0], boostStates[1], boostStates[2]};
	bool diverged = false;
	for (int32_t i = 0; i < count; ++i)
	{
		cut.advance ();
		const T y = bellSection (cut.current, cs, in[i]);
		boost.advance ();
		out[i] = bellSection (boost.current, bs, y);
		if (!(std::fabs (cs[0]) <= limit) || !(std::fabs (bs[0]) <= limit))
		{
			diverged = true;
			break;
		}
	}
	if (diverged)
	{
		cs[0] = cs[1] = cs[2] = 0;
		bs[0] = bs[1] = bs[2] = 0;
		cut.snap ();
		boost.snap ();
	}
	std::copy (cs, cs + 3, cutStates);
	std::copy (bs, bs + 3, boostStates);
	return !diverged;
}

} // namespace Tamso
