#pragma once
// CHarmonizer: the pitch shifter that harmonizes a monophonic voice. Once per hop the detected
// period is turned into a pitch ratio through a 13-point harmony map over one octave of input
// pitch (relative to the key's tonic), read linearly, along an S-curve or stepped, and multiplied
// by the user's sweep.
//
// The shifter's hop calls in here through the harmonizer base's hooks: the power spectrum of the
// polar conversion goes to the detector's work spectrum, the detector runs after the transient
// test, and updateHarmonyRatio then sets this hop's ratio, so the phase propagation and the grain
// of the same hop already use it.
//
// Threads: construction on the set-up thread, and the detector's memory and transforms are made
// there too (setSampleRate, setMaxBlockSize, releaseBuffers). buildScaleMap, setCustomShifts,
// updateHarmonyRatio, the detection hooks and the member writes of the DSP host run on the audio
// thread (parameter changes are applied at the start of a block, the per-hop work inside the
// block process, a processing-mode change's configure at the silent point of the output fade).
// None of them allocates, locks or throws, and every loop has a fixed bound: values that come
// from a damaged state are kept inside the tables here, not trusted.

#include "dsp/PitchDetector.h"
#include "dsp/PitchShifter.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Tamso {

/** (int32) v for a plain parameter value, defined for every double: truncates toward zero, NaN
    gives 0 and magnitudes beyond 2^24 saturate there (so that a following "- 12" cannot overflow).
    A list index in range converts exactly as a plain cast would. */
inline int32_t plainToInt32 (double v) noexcept
{
	constexpr double limit = 16777216.0; // 2^24
	if (!(v == v))
		return 0;
	if (v >= limit)
		return static_cast<int32_t> (limit);
	if (v <= -limit)
		return -static_cast<int32_t> (limit);
	return static_cast<int32_t> (v);
}

/** Row 0: 2^(k/12), row 1: 2^(-k/12), k = 0..12; each entry the nearest value of T. The key
    reference and the map's x axis use row 0; the harmony intervals below use row 1. */
template <typename T>
inline constexpr T SemitoneRatioTable[2][13] = {
	{1.0, 1.0594630943592953, 1.122462048309373, 1.189207115002721, 1.2599210498948732, 1.3348398541700344,
	 1.4142135623730951, 1.4983070768766815, 1.5874010519681996, 1.681792830507429, 1.7817974362806785,
	 1.887748625363387, 2.0},
	{1.0, 0.9438743126816935, 0.8908987181403393, 0.8408964152537145, 0.7937005259840998, 0.7491535384383408,
	 0.7071067811865476, 0.6674199270850172, 0.6299605249474366, 0.5946035575013605, 0.5612310241546865,
	 0.5297315471796477, 0.5},
};

template <>
inline constexpr float SemitoneRatioTable<float>[2][13] = {
	{1.0f, 1.05946314f, 1.12246203f, 1.18920708f, 1.25992107f, 1.33483982f, 1.41421354f, 1.49830711f, 1.58740103f,
	 1.68179286f, 1.78179741f, 1.8877486f, 2.0f},
	{1.0f, 0.9438743f, 0.890898705f, 0.840896428f, 0.793700516f, 0.749153554f, 0.707106769f, 0.66741991f,
	 0.629960537f, 0.594603539f, 0.561231017f, 0.529731572f, 0.5f},
};

/** Harmony interval in semitones by direction (0 above, 1 below), scale type (Natural Minor, Harm.
    Minor, Melodic Minor, Minor Triad, Rel. Major Triad) and input pitch class j above the key's
    tonic (0..11); entry 12 is the interval used while no pitch is known. */
inline constexpr int32_t HarmonyIntervalTable[2][5][13] = {
	{
		{3, 3, 3, 4, 3, 3, 3, 3, 4, 4, 4, 3, 3},
		{3, 3, 3, 4, 3, 3, 3, 4, 4, 4, 4, 3, 3},
		{3, 3, 3, 4, 3, 4, 3, 3, 3, 3, 4, 3, 3},
		{3, 3, 3, 4, 3, 3, 3, 5, 4, 4, 4, 3, 3},
		{3, 3, 3, 4, 3, 3, 3, 3, 4, 4, 5, 3, 3},
	},
	{
		{4, 4, 4, 3, 3, 3, 4, 4, 3, 3, 3, 4, 4},
		{4, 4, 3, 3, 3, 3, 4, 4, 3, 3, 3, 4, 4},
		{3, 4, 3, 3, 3, 3, 4, 4, 3, 3, 3, 4, 4},
		{5, 4, 4, 3, 3, 3, 4, 4, 3, 3, 3, 4, 4},
		{4, 4, 4, 5, 3, 3, 4, 4, 3, 3, 3, 4, 4},
	},
};

/** CHarmonizer::trackMode */
enum HarmonyTrackMode : int32_t
{
	kTrackLinear = 0,
	kTrackCurve = 1,
	kTrackStepped = 2,
};

/** CHarmonizer::scaleType; 0..4 index HarmonyIntervalTable. */
enum HarmonyScaleType : int32_t
{
	kScaleNaturalMinor = 0,
	kScaleHarmonicMinor = 1,
	kScaleMelodicMinor = 2,
	kScaleMinorTriad = 3,
	kScaleRelativeMajorTriad = 4,
	kScaleCustom = 5,
};

/** The harmony ratio over one octave of input pitch c = f / keyReference in [1, 2]. */
template <typename T>
struct ScaleMap
{
	T x[13] = {};          // 2^(j/12): the 13 semitone points of the octave
	T y[13] = {};          // harmony ratio at x[j]; y[12] = y[0]
	T segmentScale[12] = {}; // 1 / (x[i+1] - x[i]) where the segment is not flat
	uint32_t segmentMask = 0; // bit i: y[i] != y[i+1]

	/** segmentMask and segmentScale from x and y; flat segments keep their old scale (never read). */
	void computeSlopes () noexcept
	{
		segmentMask = 0;
		for (int32_t i = 0; i < 12; ++i)
			if (y[i] != y[i + 1])
			{
				segmentMask |= uint32_t (1) << i;
				segmentScale[i] = T (1) / (x[i + 1] - x[i]);
			}
	}

	/** Harmony ratio at c (1 <= c <= 2) in the given HarmonyTrackMode; any other mode gives 1.
	    A c outside [1, 2] reads the nearest end segment, never outside the map. */
	T lookup (T c, int32_t trackMode) const noexcept
	{
		if (trackMode == kTrackLinear || trackMode == kTrackCurve)
		{
			int32_t j = 0;
			while (j < 11 && !(c <= x[j + 1]))
				++j;
			if (!((segmentMask >> j) & 1u) || c == x[j])
				return y[j];
			const T t = (c - x[j]) * segmentScale[j];
			if (trackMode == kTrackLinear)
				return y[j] + t * (y[j + 1] - y[j]);
			const T t2 = t * t;
			const T s = T (3) * t2 - T (2) * (t2 * t);
			return y[j] + s * (y[j + 1] - y[j]);
		}
		if (trackMode == kTrackStepped)
		{
			int32_t j = 1;
			while (j < 12 && !(x[j] >= c))
				++j;
			// At the exact midpoint the lower point's ratio.
			return std::fabs (c - x[j - 1]) > std::fabs (c - x[j]) ? y[j] : y[j - 1];
		}
		return T (1);
	}
};

/** c (finite, > 0) folded into the map's octave by powers of two: values above 2 are halved until
    they are at most 2, values below 1 doubled until they are at least 1, [1, 2] is kept (so 4 gives
    2 and 0.5 gives 1). Exact, and done on the exponent, so that any c ends in a fixed number of
    steps where repeated halving or doubling would run without end for infinity or zero. */
template <typename T>
T foldIntoOctave (T c) noexcept
{
	if (c >= T (1) && c <= T (2))
		return c;
	int exponent = 0;
	const T mantissa = std::frexp (c, &exponent); // c = mantissa * 2^exponent, mantissa in [0.5, 1)
	if (c > T (2) && mantissa == T (0.5))
		return T (2);
	return mantissa + mantissa;
}

template <typename T, int kFftBits, int kOverlapBits, int kGrainBits, int kReserved5, int kReserved6,
          int kReserved7, int kAlignment, int kReserved12>
class CHarmonizer
: public CPitchShifter<T, 1, kFftBits, kOverlapBits, kGrainBits, kReserved5, kReserved6, kReserved7, 0, 0, 4,
                       kAlignment, kReserved12>
{
public:
	using Base = CPitchShifter<T, 1, kFftBits, kOverlapBits, kGrainBits, kReserved5, kReserved6, kReserved7, 0, 0, 4,
	                           kAlignment, kReserved12>;

	/** The shifter's arguments (Hz, bandwidth, dB, spectral-rise factor, gain); the map starts as
	    "Natural Minor -3rd" with Curve tracking. */
	CHarmonizer (T frequency, T bandwidth, T gainDb, double rise, T outputGain)
	: Base (frequency, bandwidth, gainDb, rise, outputGain)
	{
		buildScaleMap ();
	}

	/** Rebuilds scaleMap and defaultHarmonyRatio from direction and scaleType (or the custom
	    shifts), and sets the shifter's ratio to the default harmony times the sweep. */
	void buildScaleMap () noexcept
	{
		const bool custom = scaleType == kScaleCustom;
		for (int32_t j = 0; j < 12; ++j)
			scaleMap.y[j] = custom ? customRatio (j) : scaleRatio (j);
		scaleMap.y[12] = scaleMap.y[0];
		for (int32_t j = 0; j < 13; ++j)
			scaleMap.x[j] = SemitoneRatioTable<T>[0][j];
		scaleMap.computeSlopes ();
		defaultHarmonyRatio = custom ? customRatio (12) : scaleRatio (12);
		this->pitchRatio = clampPitchRatio (defaultHarmonyRatio * sweepRatio);
		this->updatePitchRatio ();
	}

	/** v: 12 signed semitone shifts in pitch-class order, tonic first (-12..+12; a value beyond
	    that range counts as its nearer end). The map follows only while the custom scale is
	    selected. */
	void setCustomShifts (const int32_t* v) noexcept
	{
		for (int32_t i = 0; i < 12; ++i)
		{
			const int32_t shift = v[i] < -12 ? -12 : (v[i] > 12 ? 12 : v[i]);
			customInterval[i] = shift < 0 ? -shift : shift;
			customDescending[i] = shift < 0 ? 1 : 0;
		}
		customInterval[12] = customInterval[0];
		customDescending[12] = customDescending[0];
		if (scaleType == kScaleCustom)
			buildScaleMap ();
	}

	/** Once per hop, after the period estimate: the ratio for the detected pitch (the default
	    harmony while none is known) times the sweep, clamped to [0.0625, 16]. */
	void updateHarmonyRatio () override
	{
		this->pitchRatio = clampPitchRatio (harmonyRatio () * sweepRatio);
		this->updatePitchRatio ();
	}

	/** The harmony ratio for the current period: the map at the detected pitch over the key's
	    tonic folded into one octave, or defaultHarmonyRatio while no period is known. A pitch that
	    cannot be placed (no rate yet, or a damaged key reference) also gives the default. */
	T harmonyRatio () const noexcept
	{
		const int32_t period = pitchDetector.pitchPeriod;
		if (period <= 0)
			return defaultHarmonyRatio;
		const T c = rateOverKey / T (period);
		if (!(c > T (0)) || !std::isfinite (c))
			return defaultHarmonyRatio;
		return scaleMap.lookup (foldIntoOctave (c), trackMode);
	}

	/** Clears the signal history, and the period estimate with it. */
	void reset () override
	{
		Base::reset ();
		pitchDetector.reset (this->flags);
		hopsSinceOnset = kNoOnset;
		lockRechecks = 0;
	}

	/** r clamped to the shifter's range [0.0625, 16]; a ratio that is not a number gives 1. */
	static T clampPitchRatio (T r) noexcept
	{
		if (!(r == r))
			return T (1);
		return r < T (0.0625) ? T (0.0625) : (r > T (16) ? T (16) : r);
	}

	int32_t direction = 1;                  // 0: harmony above, 1: below
	int32_t trackMode = kTrackCurve;        // HarmonyTrackMode
	int32_t key = 0;                        // tonic 0..11: A, A#, B, C, .. G#
	int32_t scaleType = kScaleNaturalMinor; // HarmonyScaleType
	T referencePitch = 440;                 // Hz of key 0
	T keyReference = 440;                   // referencePitch * 2^(key/12), Hz
	T rateOverKey = 0;                      // autocorrelation rate / keyReference; 0 until a rate is set
	T sweepRatio = 1;                       // the user's sweep, unclamped
	T defaultHarmonyRatio = 1;              // the map's default entry; set by buildScaleMap
	int32_t customInterval[13] = {3, 3, 3, 4, 3, 3, 3, 3, 4, 4, 4, 3, 3}; // |shift| per pitch class; [12] = [0]
	int32_t customDescending[13] = {};      // 1 where the custom shift is negative; [12] = [0]
	ScaleMap<T> scaleMap;
	CPitchDetector<T> pitchDetector;        // the per-hop period estimate

	/** Whether the first full frame after an onset checks the period lock (see
	    CPitchDetector::confirmLock), and in Responsive the following frame's hops while none has
	    borne it out. true (the default): a lock set while a low note still filled the frame, on
	    the period of a strong harmonic, lets go when a full frame neither bears it out nor agrees
	    with it. false: the lock holds as first set. Kept for comparison measurements
	    (pitch_detect_bench --quality --no-lock-check). */
	bool checkLockOnFullFrame = true;

protected:
	// The shifter's detection hooks.

	/** setSampleRate: the detector's memory and both transforms for the largest mode at this
	    rate (analysis frames of 4096 x the rate factor). */
	void prepareDetection () override { pitchDetector.prepare (2 * Base::kBaseFftSize * this->rateFactor); }

	/** configure: the detector's sizes for this frame, picked from what prepareDetection made. */
	void configureDetection () override
	{
		const bool large = (this->flags & (kLargeFft | kHalfHop)) != 0;
		pitchDetector.select (this->sampleRate, this->fftSize, large);
	}

	void makeDetectionBuffers (bool make) override
	{
		if (make)
			pitchDetector.makeBlockBuffers ();
		else
			pitchDetector.releaseBuffers ();
	}

	void loadPowerSpectrum (const double* power, int32_t bins) override
	{
		pitchDetector.loadPowerSpectrum (power, bins);
	}

	void detectPitch () override
	{
		// A transient frame while no count runs starts one (an onset); transients within the next
		// frame's worth of hops do not restart it, since a low voice can raise one with every
		// glottal pulse. The frame hopsPerFrame hops after the onset is the first that lies wholly
		// after it: 32 hops in Responsive and Stable, 64 in Maximum.
		const int32_t hopsPerFrame = this->hopSize > 0 ? this->fftSize / this->hopSize : 0;
		if (hopsSinceOnset <= hopsPerFrame)
			++hopsSinceOnset;
		else if (this->flags & kTransientFrame)
			hopsSinceOnset = 0;
		const bool firstFullFrame = checkLockOnFullFrame && hopsPerFrame > 0 && hopsSinceOnset == hopsPerFrame;
		// With the short autocorrelation (Responsive) a full frame of a low voice need not decide:
		// the period of a note below about 65 Hz stands out only in the frames that begin near a
		// glottal pulse. A lock the first full frame left unsettled is checked again on each hop of
		// the next frame's worth, until a frame bears it out or replaces it with a period it locks
		// itself. The large autocorrelation holds enough periods to decide on its first full
		// frame, and keeps the single check.
		const bool recheck = !firstFullFrame && lockRechecks > 0;
		if (recheck)
			--lockRechecks;
		const LockCheckKind kind =
		    firstFullFrame ? LockCheckKind::kFirstFullFrame : (recheck ? LockCheckKind::kAgain : LockCheckKind::kNone);
		const LockCheck check = pitchDetector.detectPitch (this->flags, this->maxBin, this->peakBins.data (),
		                                                   this->peakCount, this->binAboveFloor.data (), kind);
		if (firstFullFrame)
			lockRechecks = (check == LockCheck::kUnsettled && pitchDetector.autocorrelationSize < kLargestAutocorrelation)
			                   ? hopsPerFrame
			                   : 0;
		else if (recheck && check != LockCheck::kUnsettled)
			lockRechecks = 0;
	}

private:
	static constexpr int32_t kNoOnset = std::numeric_limits<int32_t>::max ();

	int32_t hopsSinceOnset = kNoOnset; // hops since the onset being counted; kNoOnset while none is
	int32_t lockRechecks = 0;          // hops left in which an unsettled lock is checked again

	/** Interval ratio of the table scale at pitch class j (12: the default entry). */
	T scaleRatio (int32_t j) const noexcept
	{
		const int32_t dir = direction == 0 ? 0 : 1;
		const int32_t type = (scaleType >= 0 && scaleType <= 4) ? scaleType : kScaleNaturalMinor;
		return SemitoneRatioTable<T>[dir][HarmonyIntervalTable[dir][type][j]];
	}

	/** Ratio of the custom shift of pitch class j (12: the tonic's copy). */
	T customRatio (int32_t j) const noexcept
	{
		const int32_t row = customDescending[j] != 0 ? 1 : 0;
		const int32_t interval = customInterval[j];
		return SemitoneRatioTable<T>[row][(interval >= 0 && interval <= 12) ? interval : 0];
	}
};

} // namespace Tamso
