#pragma once
// CNoiseGate: the first member of the chain. It attenuates the mono signal while its level stays
// below a threshold, so that the pitch shifters do not shift background noise. Fast-attack
// envelope followers turn the level into an opening m in 0..1, and the strength s (0..1) turns
// the opening into a gain between 1 (open) and 1 - s (closed).
//
// Modes:
//   0 wideband: one follower on the whole signal.
//   1 phase-keeping: eight complementary first-order splits at 2 kHz and two at 500 Hz scale only
//     the part above the split frequency; each split adds back exactly what it removed when the
//     gate is open, so the open gate returns its input. A wideband stage follows.
//   2 crossover: a 9th-order Butterworth split at 1450 Hz and first-order splits at 500 Hz give a
//     low, mid and high band, run as lanes 0..2 of one four-lane group, each gated by its own
//     follower; an opening band opens every band below it. Fully open, the bands add up to an
//     all-pass (unity magnitude at every frequency).
//
// Threads: setSampleRate, setMode, disable and setThreshold run on the processor's set-up calls
// or inside the settings update of the audio thread; process and clearFilterStates on the audio
// thread. The DSP host drives `strength` (rampTo / jumpTo / finish) and the settle fields. Nothing
// here allocates, locks or throws.

#include "dsp/GateLanes.h"
#include "dsp/Ramp.h"

#include <cmath>
#include <cstdint>

namespace Tamso {

/** Scalar envelope follower (modes 0 and 1). */
template <typename T>
struct GateDetector
{
	T gain = T (1600);     // G: input scale; the opening rises over 1/G above the threshold
	T envelope = 0;        // follower state
	T threshold = 0;       // linear
	T coefficient = 0;     // a = 1.01 / (rate / 96 + 1)
	T gainThreshold = 0;   // G * threshold

	void setGain (T g)
	{
		gain = g;
		gainThreshold = g * threshold;
	}
};

/** Four-lane envelope follower of the crossover (lanes 0..2: low, mid, high; lane 3 unused). */
template <typename T>
struct BandDetector
{
	alignas (32) T envelope[4] = {0, 0, 0, 0};
	alignas (32) T gain[4] = {T (1600), T (1600), T (1600), 0};
	alignas (32) T coefficient[4] = {0, 0, 0, 0};
	alignas (32) T offset[4] = {0, 0, 0, 0};       // -threshold term per lane
	T thresholdGain[3] = {T (1600), T (1600), T (1600)};
};

/** First-order section, transposed direct form: y = b0 v + state; state = b1 v - a1 y. */
template <typename T>
struct FirstOrderSection
{
	T b0 = 1;
	T b1 = 0;
	T a1 = 0;
	T state = 0;
};

/** Second-order section: y = b0 v + s1; s1 = b1 v + s2 - a1 y; s2 = b2 v - a2 y. */
template <typename T>
struct BiquadSection
{
	T b0 = 1;
	T b1 = 0;
	T b2 = 0;
	T a1 = 0;
	T a2 = 0;
	T s1 = 0;
	T s2 = 0;
};

/** Four-lane first-order section with the pole stored negated: state = b1 v + a1n y. */
template <typename T>
struct BandSection
{
	alignas (32) T b0[4] = {0, 0, 0, 0};
	alignas (32) T b1[4] = {0, 0, 0, 0};
	alignas (32) T a1n[4] = {0, 0, 0, 0};
	alignas (32) T state[4] = {0, 0, 0, 0};
};

/** Four-lane second-order section: s1 = (a1n y + s2) + b1 v; s2 = a2n y + b2 v. */
template <typename T>
struct BandBiquad
{
	alignas (32) T b0[4] = {0, 0, 0, 0};
	alignas (32) T b1[4] = {0, 0, 0, 0};
	alignas (32) T b2[4] = {0, 0, 0, 0};
	alignas (32) T a1n[4] = {0, 0, 0, 0};
	alignas (32) T a2n[4] = {0, 0, 0, 0};
	alignas (32) T s1[4] = {0, 0, 0, 0};
	alignas (32) T s2[4] = {0, 0, 0, 0};
};

template <typename T>
class CNoiseGate
{
public:
	// Stored products 2*pi*f for the design frequencies.
	static constexpr double kTwoPi2000 = 12566.370614359172;
	static constexpr double kTwoPi500 = 3141.592653589793;
	static constexpr double kTwoPi1450 = 9110.6186954104;
	// No design angle goes beyond 0.96 pi, so no design reaches the Nyquist frequency.
	static constexpr double kMaxAngle = 3.015928947446201;
	// 9th-order Butterworth: damping 2 sin ((2k - 1) pi / 18) of the second-order sections k = 1..4.
	static constexpr double kDamping[4] = {0.3472963553338606, 1.0, 1.5320888862379558, 1.8793852415718166};

	CNoiseGate ()
	{
		bandSections[2].b0[2] = 1; // section C passes the high band through
	}

	/** Filter angle (1 / rate) * 2 pi f in radians, at most 0.96 pi. twoPiF: a stored product. */
	static T filterAngle (T twoPiF, T sampleRate)
	{
		const T w = (T (1) / sampleRate) * twoPiF;
		return w < T (kMaxAngle) ? w : T (kMaxAngle);
	}

	/** Host rate in Hz: filters of the current mode, settle tail, envelope coefficient
	    (0.002016 at 48 kHz, a time constant of about 10 ms) and the 2 ms strength ramp
	    (96 samples at 48 kHz; a running ramp ends at its target). */
	void setSampleRate (T sampleRate)
	{
		if (mode == 2)
			designCrossover (sampleRate);
		else if (mode == 1)
			designPhaseKeep (sampleRate);
		else
		{
			settleTail = 0;
			settleCount = 0;
		}

		const T a = T (1.01) / (sampleRate / envelopeDivisor + T (1));
		for (auto& d : detectors)
			d.coefficient = a;
		for (int k = 0; k < 3; ++k)
			bandDetector.coefficient[k] = a;

		strength.setLength (static_cast<int32_t> (std::lround (sampleRate * strengthRampTime)));

		if (!settled)
			settle ();
	}

	/** Mode 0 wideband, 1 phase-keeping, 2 crossover, at the host rate sampleRate (Hz); enables
	    the gate and clears its states. The threshold must be applied again afterwards. */
	void setMode (int32_t newMode, T sampleRate)
	{
		mode = newMode;
		if (newMode == 0)
		{
			// The settle tail stays as it is: 0 if the rate was set in this mode.
			detectors[0].setGain (T (1600));
		}
		else if (newMode == 1)
		{
			detectors[0].setGain (T (20000));
			detectors[1].setGain (T (9000));
			detectors[2].setGain (T (20000));
			designPhaseKeep (sampleRate);
		}
		else if (newMode == 2)
		{
			for (auto& d : detectors)
				d.setGain (T (3000));
			for (int k = 0; k < 3; ++k)
			{
				bandDetector.gain[k] = T (3000);
				bandDetector.thresholdGain[k] = T (3000);
			}
			designCrossover (sampleRate);
		}
		enabled = true;
		clearFilterStates ();
	}

	/** "Off": the gate passes every block and reports the incoming silence bit. */
	void disable () { enabled = false; }

	/** Threshold in dB full scale (the DSP host passes "Gate Threshold" - 155: -155..-55 dB). */
	void setThreshold (T levelDb)
	{
		const T t = std::exp2 (levelDb * T (0.16609640474436813)); // 10^(dB/20)
		for (int k = 0; k < 2; ++k)
		{
			detectors[k].threshold = t;
			detectors[k].gainThreshold = t * detectors[k].gain;
		}
		if (mode == 2)
		{
			// The high band's threshold is 20 dB above the others.
			bandDetector.offset[0] = -t * bandDetector.thresholdGain[0];
			bandDetector.offset[1] = -t * bandDetector.thresholdGain[1];
			bandDetector.offset[2] = T (-10) * t * bandDetector.thresholdGain[2];
		}
		else
		{
			detectors[2].threshold = t;
			detectors[2].gainThreshold = t * detectors[2].gain;
		}
	}

	/** Gates count samples in place; silentIn: the input is known to be silent. Returns true
	    once the input has been silent for the settle tail (from the block after the one in
	    which the tail ran out), after which silent blocks are not touched.
	    Lanes selects the four-lane arithmetic of mode 2 (the scalar reference gives equal bits). */
	template <class Lanes = VectorLanes<T>>
	bool process (T* buffer, int32_t count, bool silentIn)
	{
		if (!enabled)
		{
			if (!settled)
				settle ();
			return silentIn;
		}
		if (silentIn && settled)
			return true;

		if (count > 0)
		{
			switch (mode)
			{
				case 0: processWideband (buffer, count); break;
				case 1: processPhaseKeep (buffer, count); break;
				case 2: processCrossover<Lanes> (buffer, count); break;
				default: break;
			}
			recoverFromNonFinite (buffer, count);
		}

		if (!silentIn)
		{
			settled = false;
			settleCount = 0;
			return false;
		}
		settleCount += count;
		if (settleCount >= settleTail)
		{
			settled = true;
			strength.finish ();
			clearFilterStates ();
		}
		return false;
	}

	/** Zeroes every recursive state: all filter sections of both band modes and every envelope,
	    so that the gate starts clean (and closed) when input returns after it settled. */
	void clearFilterStates ()
	{
		for (auto& d : detectors)
			d.envelope = 0;
		for (auto& s : sections)
			s.state = 0;
		for (auto& q : biquads)
			q.s1 = q.s2 = 0;
		for (int k = 0; k < 4; ++k)
		{
			bandDetector.envelope[k] = 0;
			for (auto& s : bandSections)
				s.state[k] = 0;
			for (auto& q : bandBiquads)
				q.s1[k] = q.s2[k] = 0;
		}
	}

	//------------------------------------------------------------------------------------------
	// Filter designs

	/** Mode 1 at rate r: eight first-order low-passes at 2 kHz, two low-passes and one
	    high-pass at 500 Hz, the second-order Butterworth high-pass at 2 kHz; 3 ms settle tail
	    (144 samples at 48 kHz, truncated). */
	void designPhaseKeep (T r)
	{
		const T w2 = filterAngle (T (kTwoPi2000), r);
		const T w5 = filterAngle (T (kTwoPi500), r);

		const FirstOrderSection<T> lp2 = firstOrder (w2, false);
		for (int k = 0; k < 8; ++k)
			setCoefficients (sections[k], lp2);
		const FirstOrderSection<T> lp5 = firstOrder (w5, false);
		setCoefficients (sections[8], lp5);
		setCoefficients (sections[9], lp5);
		setCoefficients (sections[10], firstOrder (w5, true));

		// Second-order Butterworth high-pass, the bilinear design written with W = w^2 so that
		// it reads like the crossover's sections: b0 = (1 + c) / (2 + sqrt2 s).
		const T s = std::sin (w2);
		const T c = std::cos (w2);
		const T W = w2 * w2;
		const T sqrt2 = T (1.414213562373095);
		const T lowW = (T (1) - c) * W;
		const T highW = (T (1) + c) * W;
		const T d2 = lowW + highW + sqrt2 * s * W;
		BiquadSection<T>& q = biquads[0];
		q.b0 = highW / d2;
		q.b1 = T (-2) * q.b0;
		q.b2 = q.b0;
		q.a1 = T (2) * (lowW - highW) / d2;
		q.a2 = (lowW + highW - sqrt2 * s * W) / d2;

		settleTail = static_cast<int32_t> (r * T (0.003));
		settleCount = 0;
	}

	/** Mode 2 at rate r. Lanes: low = LP9(1450) LP(500)^2, mid = LP9(1450) HP(500)^2,
	    high = HP9(1450) AP(500); lane 3 keeps its values. 6 ms settle tail (288 samples at
	    48 kHz, truncated). */
	void designCrossover (T r)
	{
		const T w = filterAngle (T (kTwoPi1450), r);
		const T s = std::sin (w);
		const T c = std::cos (w);

		// Section A: the real pole of the 9th-order split.
		{
			const T ws = w * s;
			const T wc = w * (T (1) + c);
			const T d = wc + ws;
			BandSection<T>& a = bandSections[0];
			for (int k = 0; k < 2; ++k)
				a.b0[k] = a.b1[k] = ws / d;
			a.b0[2] = wc / d;
			a.b1[2] = -wc / d;
			const T a1n = (wc - ws) / d;
			for (int k = 0; k < 3; ++k)
				a.a1n[k] = a1n;
		}

		// Band biquads 1..4: the conjugate pole pairs of the 9th-order split.
		{
			const T W = w * w;
			const T lowW = (T (1) - c) * W;
			const T highW = (T (1) + c) * W;
			const T j = lowW + highW;
			for (int n = 0; n < 4; ++n)
			{
				const T damping = T (kDamping[n]);
				const T l = T (1) / (j + damping * s * W);
				BandBiquad<T>& q = bandBiquads[n];
				const T lp = lowW * l;
				const T hp = highW * l;
				for (int k = 0; k < 2; ++k)
				{
					q.b0[k] = lp;
					q.b1[k] = T (2) * lp;
					q.b2[k] = lp;
				}
				q.b0[2] = hp;
				q.b1[2] = T (-2) * hp;
				q.b2[2] = hp;
				const T a1n = T (2) * (highW - lowW) * l;
				const T a2n = (damping * s * W - j) * l;
				for (int k = 0; k < 3; ++k)
				{
					q.a1n[k] = a1n;
					q.a2n[k] = a2n;
				}
			}
		}

		// Sections B and C at 500 Hz. LP^2 - HP^2 is the first-order all-pass (z^-1 - Q) /
		// (1 - Q z^-1); the high band gets its negative from section B, so the open sum is
		// (LP9 - HP9) times that all-pass.
		{
			const T v = filterAngle (T (kTwoPi500), r);
			const T s5 = std::sin (v);
			const T c5 = std::cos (v);
			const T vs = v * s5;
			const T vc = v * (T (1) + c5);
			const T d = vc + vs;
			const T q = (vc - vs) / d;
			for (int n = 1; n <= 2; ++n)
			{
				BandSection<T>& b = bandSections[n];
				b.b0[0] = b.b1[0] = vs / d;
				b.b0[1] = vc / d;
				b.b1[1] = -vc / d;
				b.a1n[0] = b.a1n[1] = q;
			}
			BandSection<T>& b = bandSections[1];
			b.b0[2] = q;
			b.b1[2] = T (-1);
			b.a1n[2] = q;
			// Section C's lane 2 keeps its pass-through.
		}

		settleTail = static_cast<int32_t> (r * T (0.006));
		settleCount = 0;
	}

	//------------------------------------------------------------------------------------------
	// Members, in declaration order

	T envelopeDivisor = T (96);       // a = 1.01 / (rate / 96 + 1)
	T strengthRampTime = T (0.002);   // seconds
	bool enabled = false;
	int32_t mode = 0;
	CRamp<T> strength;                // 0..1; the DSP host drives it
	GateDetector<T> detectors[3];     // 0: modes 0 and 1; 1, 2: mode 1
	BandDetector<T> bandDetector;     // mode 2
	FirstOrderSection<T> sections[11];
	BiquadSection<T> biquads[8];
	BandSection<T> bandSections[3];   // A, B, C
	BandBiquad<T> bandBiquads[4];     // 1..4
	bool settled = true;
	int32_t settleTail = 0;           // silent samples before the gate settles
	int32_t settleCount = 0;

private:
	// Min and max as the vector instructions do them (a NaN first operand yields the second).
	static T lmin (T a, T b) { return a < b ? a : b; }
	static T lmax (T a, T b) { return a > b ? a : b; }

	/** One follower step on |x|; d rises from 0 at the threshold to 1 at threshold + 1/G. Above
	    the envelope it moves toward up to 3d (fast attack); below it toward k d, k in -0.5..1
	    (a faster release than toward d). Returns the opening min (e, 1). */
	static T follow (T& e, T magnitude, T gain, T gainThreshold, T a)
	{
		T d = gain * magnitude - gainThreshold;
		d = lmin (d, T (1));
		d = lmax (d, T (0));
		const T k = T (1) + T (2) * lmax (d - e, T (-0.75));
		e = e - a * (e - k * d);
		return lmin (e, T (1));
	}

	static FirstOrderSection<T> firstOrder (T w, bool highPass)
	{
		// The bilinear designs with K = tan (w / 2), written without the tangent.
		const T s = std::sin (w);
		const T c = std::cos (w);
		const T ws = w * s;
		const T wc = w * (T (1) + c);
		const T d = wc + ws;
		FirstOrderSection<T> f;
		if (highPass)
		{
			f.b0 = wc / d;
			f.b1 = -wc / d;
		}
		else
			f.b0 = f.b1 = ws / d;
		f.a1 = (ws - wc) / d;
		return f;
	}

	static void setCoefficients (FirstOrderSection<T>& dst, const FirstOrderSection<T>& src)
	{
		dst.b0 = src.b0;
		dst.b1 = src.b1;
		dst.a1 = src.a1;
	}

	static T runSection (FirstOrderSection<T>& f, T v)
	{
		const T y = f.b0 * v + f.state;
		f.state = f.b1 * v - f.a1 * y;
		return y;
	}

	static T runBiquad (BiquadSection<T>& q, T v)
	{
		const T y = q.b0 * v + q.s1;
		q.s1 = q.b1 * v + q.s2 - q.a1 * y;
		q.s2 = q.b2 * v - q.a2 * y;
		return y;
	}

	void settle ()
	{
		settled = true;
		settleCount = 0;
		clearFilterStates ();
	}

	// Mode 0, per sample: x * (1 + s (m - 1)), computed as ((m - 1) s + 1).
	void processWideband (T* buffer, int32_t count)
	{
		CRamp<T> ramp = strength;
		GateDetector<T> det = detectors[0];
		T e = det.envelope;
		for (int32_t i = 0; i < count; ++i)
		{
			ramp.next ();
			const T s = ramp.value;
			const T x = buffer[i];
			const T m = follow (e, std::fabs (x), det.gain, det.gainThreshold, det.coefficient);
			buffer[i] = x * ((m - T (1)) * s + T (1));
		}
		detectors[0].envelope = e;
		strength = ramp;
	}

	// Mode 1, per sample: the part above 2 kHz (biquad 0) drives follower 2, whose gain scales
	// the high part of eight 2 kHz splits; the part above 500 Hz of the result drives follower 1
	// for the two 500 Hz splits; follower 0 on the result scales the output.
	void processPhaseKeep (T* buffer, int32_t count)
	{
		CRamp<T> ramp = strength;
		FirstOrderSection<T> sec[11];
		for (int k = 0; k < 11; ++k)
			sec[k] = sections[k];
		BiquadSection<T> hp = biquads[0];
		const GateDetector<T> d0 = detectors[0], d1 = detectors[1], d2 = detectors[2];
		T e0 = d0.envelope, e1 = d1.envelope, e2 = d2.envelope;

		for (int32_t i = 0; i < count; ++i)
		{
			ramp.next ();
			const T s = ramp.value;
			const T rest = T (1) - s;
			const T x = buffer[i];

			const T h = runBiquad (hp, x);
			const T g2 = s * follow (e2, std::fabs (h), d2.gain, d2.gainThreshold, d2.coefficient) + rest;
			T v = x;
			for (int k = 0; k < 8; ++k)
			{
				const T lp = runSection (sec[k], v);
				v = (v - lp) * g2 + lp;
			}

			const T h5 = runSection (sec[10], v);
			const T g1 = s * follow (e1, std::fabs (h5), d1.gain, d1.gainThreshold, d1.coefficient) + rest;
			for (int k = 8; k < 10; ++k)
			{
				const T lp = runSection (sec[k], v);
				v = (v - lp) * g1 + lp;
			}

			const T m0 = follow (e0, std::fabs (v), d0.gain, d0.gainThreshold, d0.coefficient);
			buffer[i] = (s * m0 + rest) * v;
		}

		for (int k = 0; k < 11; ++k)
			sections[k].state = sec[k].state;
		biquads[0].s1 = hp.s1;
		biquads[0].s2 = hp.s2;
		detectors[0].envelope = e0;
		detectors[1].envelope = e1;
		detectors[2].envelope = e2;
		strength = ramp;
	}

	template <class L>
	struct LaneSection
	{
		typename L::V b0, b1, a1n, state;
	};

	template <class L>
	struct LaneBiquad
	{
		typename L::V b0, b1, b2, a1n, a2n, s1, s2;
	};

	template <class L>
	static typename L::V runLanes (LaneSection<L>& f, typename L::V v)
	{
		const auto y = L::add (L::mul (f.b0, v), f.state);
		f.state = L::add (L::mul (f.b1, v), L::mul (f.a1n, y));
		return y;
	}

	template <class L>
	static typename L::V runLanes (LaneBiquad<L>& q, typename L::V v)
	{
		const auto y = L::add (L::mul (q.b0, v), q.s1);
		q.s1 = L::add (L::add (L::mul (q.a1n, y), q.s2), L::mul (q.b1, v));
		q.s2 = L::add (L::mul (q.a2n, y), L::mul (q.b2, v));
		return y;
	}

	// Mode 2, per sample: x enters all four lanes, passes sections A, B, C and biquads 1..4
	// (lanes 0..2 are now the low, mid and high band u), the followers give the openings m,
	// the band gains are s * g + (1 - s) with g = {max (m0, m1, m2), max (m1, m2), m2}, and the
	// output is gain0 u0 - gain1 u1 + gain2 u2.
	template <class L>
	void processCrossover (T* buffer, int32_t count)
	{
		using V = typename L::V;
		LaneSection<L> sec[3];
		for (int n = 0; n < 3; ++n)
			sec[n] = {L::load (bandSections[n].b0), L::load (bandSections[n].b1), L::load (bandSections[n].a1n),
			          L::load (bandSections[n].state)};
		LaneBiquad<L> biq[4];
		for (int n = 0; n < 4; ++n)
			biq[n] = {L::load (bandBiquads[n].b0),  L::load (bandBiquads[n].b1),  L::load (bandBiquads[n].b2),
			          L::load (bandBiquads[n].a1n), L::load (bandBiquads[n].a2n), L::load (bandBiquads[n].s1),
			          L::load (bandBiquads[n].s2)};
		V e = L::load (bandDetector.envelope);
		const V gain = L::load (bandDetector.gain);
		const V offset = L::load (bandDetector.offset);
		const V a = L::load (bandDetector.coefficient);
		const V zero = L::zero ();
		const V one = L::set1 (T (1));
		const V two = L::set1 (T (2));
		const V floorDiff = L::set1 (T (-0.75));
		CRamp<T> ramp = strength;

		for (int32_t i = 0; i < count; ++i)
		{
			ramp.next ();
			const T s = ramp.value;

			V u = L::set1 (buffer[i]);
			u = runLanes<L> (sec[0], u);
			u = runLanes<L> (sec[1], u);
			u = runLanes<L> (sec[2], u);
			u = runLanes<L> (biq[0], u);
			u = runLanes<L> (biq[1], u);
			u = runLanes<L> (biq[2], u);
			u = runLanes<L> (biq[3], u);

			V d = L::add (L::mul (gain, L::abs (u)), offset);
			d = L::min (d, one);
			d = L::max (d, zero);
			const V k = L::add (one, L::mul (two, L::max (L::sub (d, e), floorDiff)));
			e = L::sub (e, L::mul (a, L::sub (e, L::mul (k, d))));
			const V g = L::cascadeMax (L::min (e, one));

			const V bandGain = L::add (L::mul (L::set1 (s), g), L::set1 (T (1) - s));
			buffer[i] = L::combine (L::mul (bandGain, u));
		}

		for (int n = 0; n < 3; ++n)
			L::store (bandSections[n].state, sec[n].state);
		for (int n = 0; n < 4; ++n)
		{
			L::store (bandBiquads[n].s1, biq[n].s1);
			L::store (bandBiquads[n].s2, biq[n].s2);
		}
		L::store (bandDetector.envelope, e);
		strength = ramp;
	}

	static void accumulate (T& acc, T x) { acc += x * T (0); }

	// One NaN or infinity in the input would stay in the recursive states for good. x * 0 is
	// NaN exactly for non-finite x, so one sum over the states finds it; the states are then
	// cleared, and the samples of this block that the damaged states made non-finite become 0.
	void recoverFromNonFinite (T* buffer, int32_t count)
	{
		T acc = 0;
		for (const auto& d : detectors)
			accumulate (acc, d.envelope);
		for (const auto& s : sections)
			accumulate (acc, s.state);
		for (const auto& q : biquads)
		{
			accumulate (acc, q.s1);
			accumulate (acc, q.s2);
		}
		for (int k = 0; k < 4; ++k)
		{
			accumulate (acc, bandDetector.envelope[k]);
			for (const auto& s : bandSections)
				accumulate (acc, s.state[k]);
			for (const auto& q : bandBiquads)
			{
				accumulate (acc, q.s1[k]);
				accumulate (acc, q.s2[k]);
			}
		}
		if (acc == T (0))
			return;
		clearFilterStates ();
		for (int32_t i = 0; i < count; ++i)
			if (!std::isfinite (buffer[i]))
				buffer[i] = T (0);
	}
};

} // namespace Tamso
