#pragma once
// Test-side stand-in for the harmonizer hop's analysis (window, forward FFT, power spectrum, peak
// list) and the generated monophonic signals that the detector tests and the detection-quality
// bench feed it. The shifter's own analysis replaces this once the detector runs inside it; the
// rules here are the same: the asymmetric analysis window of a grain, the power of bins
// 0..N/2-1, the strongest bin (bin 0 excluded; on equal maxima the lowest bin mod 4, then the first
// bin), every strict local maximum a peak, and the 1 % floor.

#include "dsp/AlignedArray.h"
#include "dsp/PitchDetector.h"
#include "dsp/RealFft.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace TamsoTest {

/** The shifter's analysis window of n points for a grain of d samples: a slow rise to 1 at
    n - d/2, then a fast fall over d/2 samples. */
inline std::vector<double> analysisWindow (int32_t n, int32_t d)
{
	std::vector<double> w (static_cast<size_t> (n));
	const int32_t h = d / 2;
	const int32_t a = n - h;
	for (int32_t i = 0; i <= a; ++i)
		w[static_cast<size_t> (i)] = 0.5 - 0.5 * std::cos (M_PI * i / a);
	for (int32_t k = 1; k < h; ++k)
		w[static_cast<size_t> (a + k)] = 0.5 - 0.5 * std::cos (M_PI * (h - k) / h);
	return w;
}

/** One analysed frame, as the hop hands it to the detector. */
struct FrameAnalysis
{
	std::vector<double> power;         // binCount entries
	std::vector<double> magnitudes;    // sqrt of power, bin 0 zeroed
	std::vector<int32_t> peakBins;     // ascending
	std::vector<int32_t> binAboveFloor; // 1 where the magnitude exceeds 1 % of the maximum
	int32_t peakCount = 0;
	int32_t maxBin = 0;
	double maxMagnitude = 0;
	double dcMagnitude = 0;
};

/** Analyses the n = fft.size() samples of frame under window. */
class FrameAnalyser
{
public:
	FrameAnalyser (int32_t n, int32_t grainLength)
	: n (n), window (analysisWindow (n, grainLength)), windowed (static_cast<size_t> (n)),
	  spectrum (static_cast<size_t> (n))
	{
		fft.setup (n);
	}

	FrameAnalysis analyse (const double* frame)
	{
		const int32_t bins = n / 2;
		for (int32_t i = 0; i < n; ++i)
			windowed[static_cast<size_t> (i)] = frame[i] * window[static_cast<size_t> (i)];
		fft.forward (windowed.data (), spectrum.data ());

		FrameAnalysis a;
		a.power.resize (static_cast<size_t> (bins));
		a.magnitudes.resize (static_cast<size_t> (bins));
		a.peakBins.resize (static_cast<size_t> (n / 4));
		a.binAboveFloor.assign (static_cast<size_t> (bins), 0);
		for (int32_t k = 0; k < bins; ++k)
		{
			const std::complex<double> z = spectrum[static_cast<size_t> (k)];
			a.power[static_cast<size_t> (k)] = z.real () * z.real () + z.imag () * z.imag ();
			a.magnitudes[static_cast<size_t> (k)] = std::sqrt (a.power[static_cast<size_t> (k)]);
		}
		a.dcMagnitude = a.magnitudes[0];
		a.magnitudes[0] = 0;

		// Four interleaved lanes, each keeping its first maximum; the lowest lane wins a tie.
		double laneMax[4] = {-1, -1, -1, -1};
		int32_t laneBin[4] = {0, 0, 0, 0};
		for (int32_t k = 0; k < bins; ++k)
		{
			const double m = a.magnitudes[static_cast<size_t> (k)];
			if (m > laneMax[k & 3])
			{
				laneMax[k & 3] = m;
				laneBin[k & 3] = k;
			}
		}
		int32_t best = 0;
		for (int32_t lane = 1; lane < 4; ++lane)
			if (laneMax[lane] > laneMax[best])
				best = lane;
		a.maxMagnitude = laneMax[best];
		a.maxBin = laneBin[best];

		const double floorValue = 0.01 * a.maxMagnitude;
		const auto& m = a.magnitudes;
		int32_t p = 0;
		for (int32_t k = 1; k <= bins - 2; ++k)
		{
			if (m[static_cast<size_t> (k - 1)] < m[static_cast<size_t> (k)] && m[static_cast<size_t> (k + 1)] < m[static_cast<size_t> (k)])
				a.peakBins[static_cast<size_t> (p++)] = k;
			a.binAboveFloor[static_cast<size_t> (k)] = m[static_cast<size_t> (k)] > floorValue ? 1 : 0;
		}
		if (m[static_cast<size_t> (bins - 1)] > m[static_cast<size_t> (bins - 2)] && p < n / 4)
			a.peakBins[static_cast<size_t> (p++)] = bins - 1;
		a.binAboveFloor[static_cast<size_t> (bins - 1)] = m[static_cast<size_t> (bins - 1)] > floorValue ? 1 : 0;
		a.peakCount = p;
		return a;
	}

private:
	int32_t n;
	std::vector<double> window;
	Tamso::AlignedArray<double> windowed;
	Tamso::AlignedArray<std::complex<double>> spectrum;
	Tamso::RealFft fft;
};

/** Runs one hop of the detector on an analysed frame: the power goes to W, bin 0 decides
    kDcDominant, then detectPitch. flags carries kVoiced from hop to hop. */
template <typename T>
void detectOnFrame (Tamso::CPitchDetector<T>& detector, int32_t& flags, const FrameAnalysis& a)
{
	detector.loadPowerSpectrum (a.power.data (), static_cast<int32_t> (a.power.size ()));
	detector.dcMagnitude = a.dcMagnitude;
	if (a.dcMagnitude > a.maxMagnitude)
		flags |= Tamso::kDcDominant;
	else
		flags &= ~Tamso::kDcDominant;
	detector.detectPitch (flags, a.maxBin, a.peakBins.data (), a.peakCount, a.binAboveFloor.data ());
}

//----------------------------------------------------------------------------------------------
// Generated monophonic signals, n samples at rate from sample 0 (phase in radians)

inline std::vector<double> sine (double frequency, double rate, int32_t n, double amplitude = 0.5, double phase = 0.3)
{
	std::vector<double> x (static_cast<size_t> (n));
	for (int32_t i = 0; i < n; ++i)
		x[static_cast<size_t> (i)] = amplitude * std::sin (2.0 * M_PI * frequency * i / rate + phase);
	return x;
}

/** Band-limited sawtooth: harmonics h below 0.45 * rate with amplitude 1/h. */
inline std::vector<double> sawtooth (double frequency, double rate, int32_t n, double amplitude = 0.3)
{
	std::vector<double> x (static_cast<size_t> (n), 0.0);
	for (int32_t h = 1; h * frequency < 0.45 * rate; ++h)
		for (int32_t i = 0; i < n; ++i)
			x[static_cast<size_t> (i)] += amplitude / h * std::sin (2.0 * M_PI * h * frequency * i / rate);
	return x;
}

/** A voice-like tone: a band-limited pulse train whose harmonics are shaped by a -6 dB/octave
    tilt above 200 Hz and three formant resonances (vowel "a": 700, 1200 and 2600 Hz), so that
    a harmonic near 700 Hz, not the fundamental, is the strongest. */
inline std::vector<double> formantPulses (double frequency, double rate, int32_t n, double amplitude = 0.3)
{
	struct Formant
	{
		double centre, bandwidth, gain;
	};
	const Formant formants[3] = {{700, 110, 1.0}, {1200, 120, 0.5}, {2600, 160, 0.25}};
	std::vector<double> x (static_cast<size_t> (n), 0.0);
	for (int32_t h = 1; h * frequency < 0.45 * rate; ++h)
	{
		const double f = h * frequency;
		double g = 0;
		for (const auto& fm : formants)
		{
			const double q = (f - fm.centre) / (0.5 * fm.bandwidth);
			g += fm.gain / std::sqrt (1.0 + q * q);
		}
		g *= 1.0 / (1.0 + f / 200.0);
		for (int32_t i = 0; i < n; ++i)
			x[static_cast<size_t> (i)] += amplitude * g * std::sin (2.0 * M_PI * f * i / rate + 0.7 * h);
	}
	return x;
}

/** Adds white noise of the given amplitude with a fixed seed. */
inline void addNoise (std::vector<double>& x, double amplitude, uint32_t seed)
{
	std::mt19937 rng (seed);
	std::uniform_real_distribution<double> dist (-amplitude, amplitude);
	for (double& v : x)
		v += dist (rng);
}

} // namespace TamsoTest
