/*
 * Generates deterministic mono test signals as vectors of doubles: a sine, silence, seeded white
 * noise and a synthetic sung vowel. A negative count gives an empty vector. The vowel sums
 * band-limited harmonics of a gliding pitch, passes them through three band-pass resonators
 * retuned every 32 samples, applies an attack and release envelope and finally scales the result
 * to the requested peak.
 */
#include "Signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace Tamso::Host {

std::vector<double> makeSine (int64_t count, double rate, double frequency, double amplitude, double phase)
{
	std::vector<double> out (static_cast<size_t> (std::max<int64_t> (0, count)));
	// Phase step in radians per sample; 1000 Hz at 48000 Hz gives about 0.1309.
	const double w = 2.0 * std::numbers::pi * frequency / rate;
	for (size_t i = 0; i < out.size (); ++i)
		out[i] = amplitude * std::sin (w * static_cast<double> (i) + phase);
	return out;
}

std::vector<double> makeSilence (int64_t count)
{
	return std::vector<double> (static_cast<size_t> (std::max<int64_t> (0, count)), 0.0);
}

std::vector<double> makeNoise (int64_t count, double amplitude, uint32_t seed)
{
	std::vector<double> out (static_cast<size_t> (std::max<int64_t> (0, count)));
	// mt19937 yields values in [0, 2^32); dividing by 2^31 and subtracting 1 maps them to [-1, 1).
	std::mt19937 generator (seed);
	// Built from the generator's raw output: the distributions' results differ between libraries.
	for (double& x : out)
		x = amplitude * (static_cast<double> (generator ()) / 2147483648.0 - 1.0);
	return out;
}

namespace {

/** Band-pass resonator, 0 dB at its centre (the usual bilinear-transform design). */
struct Resonator
{
	// Coefficients are already divided by a0; the band-pass numerator is b0, 0, -b0, which next
	// folds into b0 * (x - x2).
	double b0 = 0, a1 = 0, a2 = 0;
	double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

	void tune (double frequency, double bandwidth, double rate)
	{
		const double w0 = 2.0 * std::numbers::pi * frequency / rate;
		// With Q = frequency / bandwidth this is sin(w0) / (2Q).
		const double alpha = std::sin (w0) * bandwidth / (2.0 * frequency);
		const double a0 = 1.0 + alpha;
		b0 = alpha / a0;
		a1 = -2.0 * std::cos (w0) / a0;
		a2 = (1.0 - alpha) / a0;
	}

	// Direct form I: the two previous inputs and outputs are shifted after each sample.
	double next (double x)
	{
		const double y = b0 * (x - x2) - a1 * y1 - a2 * y2;
		x2 = x1;
		x1 = x;
		y2 = y1;
		y1 = y;
		return y;
	}
};

// 0 at 0 and 1 at 1 with flat ends; 0.5 maps to 0.5.
double smoothStep (double x)
{
	x = std::clamp (x, 0.0, 1.0);
	return x * x * (3.0 - 2.0 * x);
}

} // namespace

std::vector<double> makeDemoVoice (int64_t count, double rate, double amplitude)
{
	std::vector<double> out (static_cast<size_t> (std::max<int64_t> (0, count)));
	// A zero, negative or NaN rate leaves count zeros.
	if (out.empty () || !(rate > 0.0))
		return out;

	const double seconds = static_cast<double> (count) / rate;
	// At 48000 Hz the limit is 12000 Hz; at 16000 Hz it is 7200 Hz.
	const double harmonicLimit = std::min (12000.0, 0.45 * rate); // Hz
	const double taper = 1500.0; // harmonics fade out over the last 1.5 kHz below the limit
	// Formants (Hz) and bandwidths of "ah" and "oh", with their levels.
	const double formantsA[3] = {800.0, 1150.0, 2900.0};
	const double formantsO[3] = {450.0, 800.0, 2830.0};
	const double bandwidths[3] = {90.0, 110.0, 160.0};
	const double levels[3] = {1.0, 0.6, 0.25};
	Resonator resonators[3];
	// Source tilt k^-1.2 for every harmonic that can occur (the pitch never falls below 150 Hz).
	std::vector<double> tilt (static_cast<size_t> (harmonicLimit / 150.0) + 2);
	for (size_t k = 1; k < tilt.size (); ++k)
		tilt[k] = std::pow (static_cast<double> (k), -1.2);

	double phase = 0.0; // of the fundamental, in cycles
	const int retune = 32;
	for (size_t i = 0; i < out.size (); ++i)
	{
		const double t = static_cast<double> (i) / rate;
		const double progress = seconds > 0.0 ? t / seconds : 0.0;
		// Formants move from "ah" to "oh" along the smoothstep of the progress, retuned every 32
		// samples instead of every sample.
		if (i % retune == 0)
		{
			const double vowel = smoothStep (progress);
			for (int f = 0; f < 3; ++f)
			{
				const double frequency = formantsA[f] + (formantsO[f] - formantsA[f]) * vowel;
				resonators[f].tune (std::min (frequency, 0.45 * rate), bandwidths[f], rate);
			}
		}

		const double glide = 4.0 * smoothStep (progress);                              // semitones
		// Vibrato is absent before 0.25 s and at full depth from 0.85 s.
		const double vibratoDepth = 0.35 * smoothStep ((t - 0.25) / 0.6);              // semitones
		const double vibrato = vibratoDepth * std::sin (2.0 * std::numbers::pi * 5.3 * t);
		// The pitch rises from 165 Hz to about 207.9 Hz (four semitones), plus vibrato.
		const double f0 = 165.0 * std::exp2 ((glide + vibrato) / 12.0);

		// Harmonic k as the k-th power of the fundamental's rotation.
		const double c1 = std::cos (2.0 * std::numbers::pi * phase);
		const double s1 = std::sin (2.0 * std::numbers::pi * phase);
		// ck and sk are advanced by angle addition, so each harmonic's sine costs two multiplies
		// instead of a sin call.
		double ck = c1, sk = s1;
		double source = 0.0;
		for (size_t k = 1; k < tilt.size (); ++k)
		{
			const double frequency = static_cast<double> (k) * f0;
			if (frequency >= harmonicLimit)
				break;
			// A harmonic at 11000 Hz under a 12000 Hz limit gets 1000 / 1500, about 0.67.
			const double fade = std::min (1.0, (harmonicLimit - frequency) / taper);
			source += fade * sk * tilt[k];
			const double c = ck * c1 - sk * s1;
			sk = sk * c1 + ck * s1;
			ck = c;
		}
		phase += f0 / rate;
		// Keeps the phase in [0, 1) so it does not lose precision over long signals.
		phase -= std::floor (phase);

		// A little of the unfiltered source is mixed in next to the three formants.
		double y = 0.03 * source;
		for (int f = 0; f < 3; ++f)
			y += levels[f] * resonators[f].next (source);

		// Raised-cosine ramps: 60 ms in, 120 ms out before the end.
		const double attack = 0.5 - 0.5 * std::cos (std::numbers::pi * std::clamp (t / 0.06, 0.0, 1.0));
		const double release = 0.5 - 0.5 * std::cos (std::numbers::pi * std::clamp ((seconds - t) / 0.12, 0.0, 1.0));
		out[i] = y * attack * release;
	}

	double peak = 0.0;
	for (double x : out)
		peak = std::max (peak, std::abs (x));
	// An all-zero result is left as it is instead of being divided by zero.
	if (peak > 0.0)
		for (double& x : out)
			x *= amplitude / peak;
	return out;
}

} // namespace Tamso::Host
