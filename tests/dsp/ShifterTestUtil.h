#pragma once
// Helpers shared by the pitch-shifter tests: the two shifter types, set-up by processing mode,
// signal generators and a frequency estimator.

#include "dsp/AlignedArray.h"
#include "dsp/PitchShifter.h"
#include "dsp/RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace ShifterTest {

template <typename T>
using Zavoz = Tamso::CPitchShifter<T, 1, 11, 5, 8, 1, 0, 0, 2, 0, 4, 32, 3>;
template <typename T>
using HarmonizerBase = Tamso::CPitchShifter<T, 1, 11, 5, 8, 1, 0, 0, 0, 0, 4, 32, 3>;

enum Mode : int32_t
{
	kResponsive = 0,
	kStable = 1,
	kMaximum = 2,
};

inline const char* modeName (int32_t mode)
{
	return mode == kResponsive ? "Responsive" : mode == kStable ? "Stable" : "Maximum";
}

/** The mode bits as the DSP host writes them. */
template <typename Shifter>
void setModeBits (Shifter& s, int32_t mode)
{
	s.flags &= ~(Tamso::kLargeFft | Tamso::kHalfHop);
	if (mode == kStable)
		s.flags |= Tamso::kLargeFft;
	else if (mode == kMaximum)
		s.flags |= Tamso::kLargeFft | Tamso::kHalfHop;
}

/** A shifter as the host leaves it: rate, mode, ratio, buffers, enabled, mix w (no ramp). */
template <typename Shifter>
void prepare (Shifter& s, double rate, int32_t mode, double ratio, int32_t block, double mix = 1.0)
{
	using T = decltype (s.pitchRatio);
	setModeBits (s, mode);
	s.pitchRatio = static_cast<T> (ratio);
	s.setSampleRate (static_cast<T> (rate));
	s.setMaxBlockSize (static_cast<uint64_t> (block));
	s.flags |= Tamso::kShifterEnabled;
	s.mixRamp.jumpTo (static_cast<T> (mix));
	s.settled = false;
}

/** Runs x through the shifter in blocks (live input); returns the output. */
template <typename Shifter, typename T>
std::vector<T> run (Shifter& s, const std::vector<T>& x, int32_t block)
{
	std::vector<T> y (x);
	for (size_t i = 0; i < y.size (); i += static_cast<size_t> (block))
	{
		const auto n = static_cast<int32_t> (std::min<size_t> (static_cast<size_t> (block), y.size () - i));
		s.process (y.data () + i, n, false);
	}
	return y;
}

template <typename T>
std::vector<T> sine (double freq, double rate, size_t length, double amplitude = 0.5)
{
	std::vector<T> x (length);
	for (size_t i = 0; i < length; ++i)
		x[i] = static_cast<T> (amplitude * std::sin (2.0 * M_PI * freq * static_cast<double> (i) / rate));
	return x;
}

template <typename T>
std::vector<T> noise (size_t length, uint32_t seed, double amplitude = 0.5)
{
	std::mt19937 rng (seed);
	std::uniform_real_distribution<double> dist (-amplitude, amplitude);
	std::vector<T> x (length);
	for (auto& v : x)
		v = static_cast<T> (dist (rng));
	return x;
}

/** Frequency of the strongest component of x[start, start + length): Hann window, 2^17-point
    zero-padded transform, parabolic interpolation on the log magnitude (well below 0.1 cent for a
    clean tone at the lengths used here). */
template <typename T>
double strongestFrequency (const std::vector<T>& x, size_t start, size_t length, double rate)
{
	const int32_t n = 1 << 17;
	Tamso::AlignedArray<double> frame (static_cast<size_t> (n));
	Tamso::AlignedArray<std::complex<double>> spectrum (static_cast<size_t> (n));
	for (size_t i = 0; i < length; ++i)
		frame[i] = static_cast<double> (x[start + i]) * (0.5 - 0.5 * std::cos (2.0 * M_PI * double (i) / double (length)));
	Tamso::RealFft fft;
	fft.setup (n);
	fft.forward (frame.data (), spectrum.data ());
	int32_t best = 1;
	for (int32_t k = 1; k < n / 2; ++k)
		if (std::abs (spectrum[k]) > std::abs (spectrum[best]))
			best = k;
	const double a = std::log (std::abs (spectrum[best - 1]));
	const double b = std::log (std::abs (spectrum[best]));
	const double c = std::log (std::abs (spectrum[best + 1]));
	const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
	return (best + offset) * rate / n;
}

template <typename T>
double rms (const std::vector<T>& x, size_t start, size_t length)
{
	double sum = 0;
	for (size_t i = start; i < start + length; ++i)
		sum += static_cast<double> (x[i]) * static_cast<double> (x[i]);
	return std::sqrt (sum / static_cast<double> (length));
}

inline double cents (double ratio)
{
	return 1200.0 * std::log2 (ratio);
}

} // namespace ShifterTest
