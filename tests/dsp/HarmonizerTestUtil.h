#pragma once
// Helpers of the harmonizer tests and tools that run it through the DSP host: a host set up as the
// processor sets it up (optionally with a factory preset row), sung-like test signals, the
// expected output pitch worked out from the harmony intervals and the shifter's grain geometry
// independently of the code under test, a band-limited frequency measurement and a time-domain
// pitch tracker.

#include "PitchFrame.h"

#include "dsp/AlignedArray.h"
#include "dsp/DSP.h"
#include "dsp/RealFft.h"
#include "plugin/ParamIds.h"
#include "plugin/ValueLists.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace HarmonizerTest {

constexpr double kRate = 48000;

//----------------------------------------------------------------------------------------------
// The DSP host as the processor drives it

/** A CDSP<T> with the processor's two plain-value arrays: the table's defaults, "Type" =
    Harmonizer, then the factory preset row (ids 1..3 and 5..32, as the processor loads it) when
    one is given, then the extra values; rate 48 kHz, settings applied, reset, block size. */
template <typename T>
struct Host
{
	struct Value
	{
		uint32_t id;
		double value;
	};

	Host (int32_t preset, int32_t block, std::initializer_list<Value> extra = {})
	{
		using namespace Steinberg::Vst;
		for (int32_t id = 0; id < kNumParams; ++id)
		{
			const double v = id == kParamFactoryPreset ? 0.0 : ParamDefTable[id].defaultValue;
			if (id < kNumPluginParams)
				params[id] = v;
			else
				gui[id - kNumPluginParams] = v;
		}
		params[kParamType] = 1;
		if (preset >= 0)
			for (int32_t id = 1; id < kNumPresetColumns; ++id)
				if (id != 4)
					params[id] = FactoryPresetTable[preset][id];
		for (const Value& v : extra)
			params[v.id] = v.value;
		dsp = std::make_unique<Tamso::CDSP<T>> (params, gui, std::vector<double> {});
		dsp->setSampleRate (static_cast<int32_t> (kRate));
		dsp->updateSettings ();
		dsp->reset ();
		dsp->setMaxBlockSize (static_cast<uint64_t> (block));
		blockSize = block;
	}

	void set (uint32_t id, double value)
	{
		params[id] = value;
		dsp->setParameter (id);
	}

	/** Runs x[from, to) through the chain and the output fade in blocks of the block size;
	    perBlock (if given) is called after every block. */
	template <typename F>
	void process (std::vector<T>& x, size_t from, size_t to, F&& perBlock)
	{
		for (size_t i = from; i < to; i += static_cast<size_t> (blockSize))
		{
			const auto n = static_cast<int32_t> (std::min<size_t> (static_cast<size_t> (blockSize), to - i));
			int32_t silence = 0;
			T* channels[1] = {x.data () + i};
			dsp->processBlock (x.data () + i, n, &silence);
			dsp->applyOutputRampMono (channels, n);
			perBlock ();
		}
	}
	void process (std::vector<T>& x) { process (x, 0, x.size (), [] {}); }

	Tamso::CDSP<T>& operator* () { return *dsp; }
	auto& harmonizer () { return dsp->harmonizer; }

	double params[Steinberg::Vst::kNumPluginParams] = {};
	double gui[Steinberg::Vst::kNumGuiSettings] = {};
	std::unique_ptr<Tamso::CDSP<T>> dsp;
	int32_t blockSize = 0;
};

//----------------------------------------------------------------------------------------------
// Signals

template <typename T>
std::vector<T> toType (const std::vector<double>& x)
{
	return std::vector<T> (x.begin (), x.end ());
}

/** The voice-like formant pulse train of the detector tests at f Hz, n samples. */
template <typename T>
std::vector<T> voice (double f, size_t n)
{
	return toType<T> (TamsoTest::formantPulses (f, kRate, static_cast<int32_t> (n)));
}

/** A sung note whose pitch moves continuously: f0(t) = centre x 2^((depth sin(2 pi rate t) +
    glide t) / 12), with the harmonics of a vowel "a" (formants at 700, 1200 and 2600 Hz, a tilt of
    -6 dB/octave above 200 Hz) up to 4 kHz, and a 20 ms fade-in. Phase accumulated sample by sample,
    so the waveform itself has no jump. */
template <typename T>
std::vector<T> movingVoice (double centre, double vibratoSemitones, double vibratoHz, double glideSemitonesPerSecond,
                            size_t n, double amplitude = 0.3)
{
	struct Formant
	{
		double centre, bandwidth, gain;
	};
	const Formant formants[3] = {{700, 110, 1.0}, {1200, 120, 0.5}, {2600, 160, 0.25}};
	const int32_t harmonics = static_cast<int32_t> (4000.0 / (centre * std::exp2 ((vibratoSemitones + 12) / 12.0)));
	std::vector<double> gains (static_cast<size_t> (harmonics + 1), 0.0);
	for (int32_t h = 1; h <= harmonics; ++h)
	{
		const double f = h * centre;
		double g = 0;
		for (const auto& fm : formants)
		{
			const double q = (f - fm.centre) / (0.5 * fm.bandwidth);
			g += fm.gain / std::sqrt (1.0 + q * q);
		}
		gains[static_cast<size_t> (h)] = g / (1.0 + f / 200.0);
	}
	std::vector<T> x (n);
	double phase = 0;
	const double fade = 0.02 * kRate;
	for (size_t i = 0; i < n; ++i)
	{
		const double t = static_cast<double> (i) / kRate;
		const double semitones = vibratoSemitones * std::sin (2.0 * M_PI * vibratoHz * t) + glideSemitonesPerSecond * t;
		phase += 2.0 * M_PI * centre * std::exp2 (semitones / 12.0) / kRate;
		double v = 0;
		for (int32_t h = 1; h <= harmonics; ++h)
			v += gains[static_cast<size_t> (h)] * std::sin (h * phase + 0.7 * h);
		const double envelope = std::min (1.0, static_cast<double> (i) / fade);
		x[i] = static_cast<T> (amplitude * envelope * v);
	}
	return x;
}

/** A sung vowel "a" from silence, as a source-filter model independent of the harmonic sums above:
    a Rosenberg glottal pulse train of a firm (pressed) phonation, opening over 30 % of the period
    and closing over the next 10 %, whose frequency is f x 2^(v sin(2 pi 5.5 t) / 12) (v =
    vibratoSemitones), lip radiation as a first difference, and three two-pole formant resonators
    in cascade (700/110, 1220/120, 2600/160 Hz, centre/bandwidth), so that the harmonics near
    700 Hz, 12 to 17 dB above the fundamental at 98 to 220 Hz, are the strongest. Starts at full silence and rises
    over attackSeconds (raised cosine); the peak is `amplitude`. n samples at 48 kHz. */
template <typename T>
std::vector<T> sungVowel (double f, size_t n, double vibratoSemitones = 0.1, double attackSeconds = 0.02,
                          double amplitude = 0.3)
{
	std::vector<double> source (n);
	double phase = 0; // in periods
	double previous = 0;
	for (size_t i = 0; i < n; ++i)
	{
		const double t = static_cast<double> (i) / kRate;
		const double pulse = phase < 0.3   ? 0.5 - 0.5 * std::cos (M_PI * phase / 0.3)
		                     : phase < 0.4 ? std::cos (0.5 * M_PI * (phase - 0.3) / 0.1)
		                                   : 0.0;
		source[i] = pulse - previous;
		previous = pulse;
		phase += f * std::exp2 (vibratoSemitones * std::sin (2.0 * M_PI * 5.5 * t) / 12.0) / kRate;
		phase -= std::floor (phase);
	}
	struct Formant
	{
		double centre, bandwidth;
	};
	for (const Formant fm : {Formant {700, 110}, Formant {1220, 120}, Formant {2600, 160}})
	{
		const double r = std::exp (-M_PI * fm.bandwidth / kRate);
		const double a1 = 2.0 * r * std::cos (2.0 * M_PI * fm.centre / kRate);
		const double a2 = -r * r;
		const double gain = 1.0 - r;
		double y1 = 0, y2 = 0;
		for (double& v : source)
		{
			const double y = gain * v + a1 * y1 + a2 * y2;
			y2 = y1;
			y1 = y;
			v = y;
		}
	}
	double peak = 0;
	for (size_t i = 0; i < n; ++i)
	{
		const double t = static_cast<double> (i) / kRate;
		if (t < attackSeconds)
			source[i] *= 0.5 - 0.5 * std::cos (M_PI * t / attackSeconds);
		peak = std::max (peak, std::fabs (source[i]));
	}
	std::vector<T> x (n);
	for (size_t i = 0; i < n; ++i)
		x[i] = static_cast<T> (peak > 0 ? amplitude * source[i] / peak : 0.0);
	return x;
}

//----------------------------------------------------------------------------------------------
// Expected pitch, from the intervals and the grain geometry (not from the code under test)

/** Signed semitone shift per pitch class above the tonic (tonic .. 7th) and the default entry,
    for the harmony-scale list values 0..9. */
inline constexpr int32_t kScaleShifts[10][13] = {
	{-4, -4, -4, -3, -3, -3, -4, -4, -3, -3, -3, -4, -4}, // Natural Minor -3rd
	{-4, -4, -3, -3, -3, -3, -4, -4, -3, -3, -3, -4, -4}, // Harm. Minor -3rd
	{-3, -4, -3, -3, -3, -3, -4, -4, -3, -3, -3, -4, -4}, // Melodic Minor -3rd
	{-5, -4, -4, -3, -3, -3, -4, -4, -3, -3, -3, -4, -4}, // Minor Triad -
	{-4, -4, -4, -5, -3, -3, -4, -4, -3, -3, -3, -4, -4}, // Rel. Major Triad -
	{3, 3, 3, 4, 3, 3, 3, 3, 4, 4, 4, 3, 3},              // Natural Minor +3rd
	{3, 3, 3, 4, 3, 3, 3, 4, 4, 4, 4, 3, 3},              // Harm. Minor +3rd
	{3, 3, 3, 4, 3, 4, 3, 3, 3, 3, 4, 3, 3},              // Melodic Minor +3rd
	{3, 3, 3, 4, 3, 3, 3, 5, 4, 4, 4, 3, 3},              // Minor Triad +
	{3, 3, 3, 4, 3, 3, 3, 3, 4, 4, 5, 3, 3},              // Rel. Major Triad +
};

/** The 13 shifts of a set of parameter values: the scale's row, or for "Custom Scale" (10) the
    custom list values minus 12 (entry 12 the tonic's). */
inline void shiftsFor (const double* params, int32_t out[13])
{
	using namespace Steinberg::Vst;
	const auto scale = static_cast<int32_t> (params[kParamHarmonyScale]);
	if (scale >= 0 && scale <= 9)
	{
		for (int32_t j = 0; j < 13; ++j)
			out[j] = kScaleShifts[scale][j];
		return;
	}
	for (int32_t j = 0; j < 12; ++j)
		out[j] = static_cast<int32_t> (params[kParamCustomTonic + j]) - 12;
	out[12] = out[0];
}

/** The harmony ratio the map gives at the detected frequency f for a key (0 = A): the pitch over
    the key's tonic folded into one octave, read Linear (0), Curve (1) or Stepped (2). */
inline double harmonyRatio (const int32_t shift[13], double f, int32_t key, int32_t trackMode)
{
	double c = f / (440.0 * std::exp2 (key / 12.0));
	while (c > 2.0)
		c *= 0.5;
	while (c < 1.0)
		c *= 2.0;
	double x[13], y[13];
	for (int32_t j = 0; j <= 12; ++j)
	{
		x[j] = std::exp2 (j / 12.0);
		y[j] = std::exp2 (shift[j == 12 ? 0 : j] / 12.0);
	}
	if (trackMode == 2)
	{
		int32_t j = 1;
		while (j < 12 && x[j] < c)
			++j;
		return std::fabs (c - x[j - 1]) > std::fabs (c - x[j]) ? y[j] : y[j - 1];
	}
	int32_t j = 0;
	while (j < 11 && c > x[j + 1])
		++j;
	double t = (c - x[j]) / (x[j + 1] - x[j]);
	if (trackMode == 1)
		t = 3 * t * t - 2 * t * t * t;
	return y[j] + t * (y[j + 1] - y[j]);
}

/** The ratio a shifter at 48 kHz plays for a requested ratio r in mode 0 (Responsive), 1
    (Stable) or 2 (Maximum): grain d, resampled to m = round(d / r), D = d / m. */
inline double playedRatio (double r, int32_t mode)
{
	const int32_t g = mode == 0 ? 1 : 2;
	const int32_t n = 2048 * g;
	const int32_t minGrain = mode == 2 ? 128 * g : 256 * g;
	int32_t d;
	if (r <= 1.0)
		d = minGrain;
	else if (r >= 8.0)
		d = n;
	else
	{
		d = static_cast<int32_t> (std::floor ((mode == 1 ? 512.0 : 256.0) * r + 0.5)) * g;
		if (mode == 1)
			d >>= 1;
	}
	const double m = std::round (d / r);
	return d / m;
}

//----------------------------------------------------------------------------------------------
// Measurement

struct Peak
{
	double frequency = 0; // Hz, interpolated
	double magnitude = 0; // of the Hann-windowed transform
};

/** Strongest component of x[start, start + length) between lo and hi Hz (Hann window, 2^17-point
    zero-padded transform, parabolic interpolation on the log magnitude). lo = 0 and hi = rate / 2
    search the whole spectrum. */
template <typename T>
Peak strongestIn (const std::vector<T>& x, size_t start, size_t length, double lo, double hi)
{
	const int32_t n = 1 << 17;
	Tamso::AlignedArray<double> frame (static_cast<size_t> (n));
	Tamso::AlignedArray<std::complex<double>> spectrum (static_cast<size_t> (n));
	for (size_t i = 0; i < length; ++i)
		frame[i] = static_cast<double> (x[start + i]) * (0.5 - 0.5 * std::cos (2.0 * M_PI * double (i) / double (length)));
	Tamso::RealFft fft;
	fft.setup (n);
	fft.forward (frame.data (), spectrum.data ());
	const auto first = std::max<int32_t> (1, static_cast<int32_t> (std::ceil (lo * n / kRate)));
	const auto last = std::min<int32_t> (n / 2 - 2, static_cast<int32_t> (std::floor (hi * n / kRate)));
	int32_t best = first;
	for (int32_t k = first; k <= last; ++k)
		if (std::abs (spectrum[k]) > std::abs (spectrum[best]))
			best = k;
	const double a = std::log (std::abs (spectrum[best - 1]));
	const double b = std::log (std::abs (spectrum[best]));
	const double c = std::log (std::abs (spectrum[best + 1]));
	const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
	return {(best + offset) * kRate / n, std::abs (spectrum[best])};
}

/** Fundamental frequency of x[start, start + window + rate / lo) by the YIN method: the difference
    function d(tau) = sum over the window of (x[j] - x[j + tau])^2 for the lags of hi .. lo Hz, its
    cumulative-mean normalised form d'(tau) = d(tau) tau / sum_{1..tau} d, the first lag whose d'
    dips below 0.15 followed down to its local minimum (the global minimum when none dips), and a
    parabola through the three d' values around it. 0 when the window is silent or too short.
    Independent of the harmonizer's detector: no spectrum, no autocorrelation, no lock. */
template <typename T>
double yinPitch (const std::vector<T>& x, size_t start, size_t window, double lo, double hi)
{
	const auto maxLag = static_cast<size_t> (std::ceil (kRate / lo)) + 1;
	const auto minLag = std::max<size_t> (2, static_cast<size_t> (std::floor (kRate / hi)));
	if (start + window + maxLag + 1 > x.size () || minLag + 2 > maxLag)
		return 0;
	std::vector<double> d (maxLag + 2, 0.0);
	double energy = 0;
	for (size_t j = 0; j < window; ++j)
		energy += static_cast<double> (x[start + j]) * static_cast<double> (x[start + j]);
	if (!(energy > 1e-12))
		return 0;
	for (size_t tau = 1; tau <= maxLag + 1; ++tau)
	{
		double sum = 0;
		for (size_t j = 0; j < window; ++j)
		{
			const double diff = static_cast<double> (x[start + j]) - static_cast<double> (x[start + j + tau]);
			sum += diff * diff;
		}
		d[tau] = sum;
	}
	std::vector<double> normalised (maxLag + 2, 1.0);
	double running = 0;
	for (size_t tau = 1; tau <= maxLag + 1; ++tau)
	{
		running += d[tau];
		normalised[tau] = running > 0 ? d[tau] * static_cast<double> (tau) / running : 1.0;
	}
	size_t best = 0;
	for (size_t tau = minLag; tau <= maxLag; ++tau)
		if (normalised[tau] < 0.15)
		{
			while (tau + 1 <= maxLag && normalised[tau + 1] < normalised[tau])
				++tau;
			best = tau;
			break;
		}
	if (best == 0)
	{
		best = minLag;
		for (size_t tau = minLag; tau <= maxLag; ++tau)
			if (normalised[tau] < normalised[best])
				best = tau;
	}
	const double a = normalised[best - 1], b = normalised[best], c = normalised[best + 1];
	const double curvature = a - 2.0 * b + c;
	const double offset = curvature > 0 ? 0.5 * (a - c) / curvature : 0.0;
	return kRate / (static_cast<double> (best) + std::clamp (offset, -0.5, 0.5));
}

/** Median of yinPitch over windows of 1024 samples every `hop` samples from `from` up to `to`
    (the last window ends before to); 0 when no window gave a pitch. */
template <typename T>
double medianPitch (const std::vector<T>& x, size_t from, size_t to, double lo, double hi, size_t hop = 1024)
{
	const size_t window = 1024;
	const auto span = window + static_cast<size_t> (std::ceil (kRate / lo)) + 2;
	std::vector<double> pitches;
	for (size_t s = from; s + span <= to; s += hop)
	{
		const double p = yinPitch (x, s, window, lo, hi);
		if (p > 0)
			pitches.push_back (p);
	}
	if (pitches.empty ())
		return 0;
	std::nth_element (pitches.begin (), pitches.begin () + static_cast<std::ptrdiff_t> (pitches.size () / 2),
	                  pitches.end ());
	return pitches[pitches.size () / 2];
}

inline double cents (double ratio)
{
	return 1200.0 * std::log2 (ratio);
}

} // namespace HarmonizerTest
