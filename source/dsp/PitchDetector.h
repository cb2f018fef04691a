#pragma once
// CPitchDetector: the harmonizer's period estimate of a monophonic input, made once per hop from
// the power spectrum of the analysis frame.
//
// The power spectrum, placed in the work spectrum W by the hop's polar conversion, is turned into
// the frame's autocorrelation r by one inverse real FFT of acN points (2048, or 4096 with the
// large FFT). acN is at most the analysis size, so the autocorrelation lives on its own lag axis
// whose rate is sampleRate * acN / fftSize: 48000 Hz for the 48 kHz family of rates and 44100 Hz
// for the 44.1 kHz family, in every processing mode. A period is a lag on that axis.
//
// The search weighs up to 16 local maxima of r after its first upward zero crossing, checks the
// strongest for octave relatives, and keeps its result from hop to hop: a frame that yields no
// usable period leaves the previous one in place. While the period is locked (kVoiced) a candidate
// within 10 % of it wins at once, so the estimate does not flip between octaves on a held note. A
// lock set while a note still filled the frame after its onset is checked on the first full frame
// (confirmLock), and with the short autocorrelation on the following frame's hops while no full
// frame has borne it out (the harmonizer decides when to ask).
//
// Threads: prepare, configure, makeBlockBuffers and releaseBuffers run on the set-up thread (they
// allocate, and the transforms' setup may plan and lock). select runs wherever the shifter's
// configure runs, the audio thread included (a processing-mode change at the silent point of the
// output fade): it only picks from what prepare made. reset, loadPowerSpectrum, detectPitch and
// searchPeriod run on the audio thread once per hop: they use only the memory made by the set-up,
// never allocate, lock or throw, and every loop is bounded by the table sizes (confirmLock, which
// detectPitch calls when asked to check the lock, too).

#include "dsp/AlignedArray.h"
#include "dsp/PitchShifter.h"
#include "dsp/RealFft.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <type_traits>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace Tamso {

/** Most local maxima of the autocorrelation that one search weighs. */
constexpr int32_t kPitchCandidates = 16;

/** The larger autocorrelation size (Stable, Maximum); Responsive uses half of it. */
constexpr int32_t kLargestAutocorrelation = 4096;

/** Which check of the period lock (CPitchDetector::confirmLock) a frame gets. */
enum class LockCheckKind : int32_t
{
	kNone,           // no check: the search alone
	kFirstFullFrame, // any estimate of the frame's own that differs from the lock replaces it
	kAgain,          // only an estimate the frame locks itself replaces it
};

/** What a check of the period lock (CPitchDetector::confirmLock) found in the frame. */
enum class LockCheck : int32_t
{
	kNotChecked, // no check asked for, or no lock held (or the frame had no energy) to check
	kBorneOut,   // the frame bears the lock out: a strong maximum within its 10 %, or its own
	             // locked estimate is the locked period or an octave of it; the lock stands
	kUnsettled,  // the frame decides nothing, or agrees only without locking; the lock stands
	kReleased,   // the frame's own estimate is another period: it replaced the lock
};

template <typename T>
class CPitchDetector
{
	static_assert (std::is_same_v<T, float> || std::is_same_v<T, double>, "float or double");

public:
	using Complex = std::complex<double>;

	/** Memory and transforms for analysis frames of up to maxFftSize points (a power of two,
	    2048 or more) in every processing mode: lagToBin for maxFftSize / 2 bins, the work spectrum
	    and the autocorrelation for the larger acN (4096), both transforms (2048 and 4096 points)
	    planned, and the lag list for maxFftSize / 4 maxima once the block buffers are wanted.
	    Does nothing when already prepared for that size. Set-up thread: allocates, and planning
	    may lock; throws std::bad_alloc. */
	void prepare (int32_t maxFftSize)
	{
		if (maxFftSize == preparedFftSize)
			return;
		const auto bins = static_cast<size_t> (maxFftSize / 2);
		lagToBin.allocate (bins, true);
		workSpectrum.allocate (static_cast<size_t> (kLargestAutocorrelation), true);
		autocorrelation.allocate (static_cast<size_t> (kLargestAutocorrelation), true);
		if constexpr (std::is_same_v<T, float>)
			autocorrelationSingle.allocate (static_cast<size_t> (kLargestAutocorrelation / 2), true);
		transforms[0].setup (kLargestAutocorrelation / 2);
		transforms[1].setup (kLargestAutocorrelation);
		lagCapacity = maxFftSize / 4;
		preparedFftSize = maxFftSize;
		// A lag list made for a smaller frame could not hold this frame's maxima.
		if (blockBuffersWanted)
			lagPeaks.allocate (static_cast<size_t> (lagCapacity), true);
		// Nothing selected yet: the sizes below belong to the old memory.
		autocorrelationSize = 0;
		halfAutocorrelationSize = 0;
		binCount = 0;
	}

	/** Derived sizes for an analysis of fftSize points (at most the prepared size) at sampleRate
	    Hz; largeFft selects acN = 4096 (Stable, Maximum) instead of 2048. Selects the prepared
	    transform by copying it and refills lagToBin. Keeps pitchPeriod: the shifter's configure
	    ends with its reset. Runs on the audio thread when the DSP host applies a processing-mode
	    change: allocates, plans and locks nothing. Without a prepare for this size it leaves the
	    detector unselected (acN 0), which decides nothing. */
	void select (T sampleRate, int32_t fftSize, bool largeFft) noexcept
	{
		if (preparedFftSize == 0 || fftSize > preparedFftSize || fftSize < kLargestAutocorrelation / 2)
		{
			autocorrelationSize = 0;
			halfAutocorrelationSize = 0;
			return;
		}
		analysisSize = fftSize;
		binCount = fftSize / 2;
		maxPeaks = fftSize / 4;

		// acN is at most the analysis size: 2048 points unless the frame has 4096 or more.
		autocorrelationSize = (largeFft && fftSize >= kLargestAutocorrelation) ? kLargestAutocorrelation
		                                                                         : kLargestAutocorrelation / 2;
		halfAutocorrelationSize = autocorrelationSize / 2;
		autocorrelationRate = sampleRate * T (autocorrelationSize) / T (fftSize);
		// 16 lags (3000 Hz) at the 48 kHz family, 15 at the 44.1 kHz family.
		minLag = static_cast<int32_t> (std::ceil (autocorrelationRate * T (1.0 / 3000.0)));
		// 486 (acN 2048) or 972 (acN 4096): beyond it r[2 L] would leave the searched half.
		doubleLagLimit = static_cast<int32_t> (std::floor (T (autocorrelationSize / 4) * T (0.95)));
		// Analysis bins of 1500 Hz and of about 100 Hz: 64/128 and 5/9 at 48 kHz, 70/140 and 5/10 at 44.1 kHz.
		lowCutTriggerBin = static_cast<int32_t> (std::ceil (T (fftSize) / sampleRate * T (1500)));
		lowCutBins = static_cast<int32_t> (std::ceil (T (fftSize) / sampleRate * T (100)));

		// Entry i: the analysis bin of the frequency whose period is i lags (entry 0 is never read).
		for (int32_t i = 1; i < halfAutocorrelationSize; ++i)
			lagToBin[static_cast<size_t> (i)] = autocorrelationSize / i;

		// A copy shares the plans made by prepare: no planning, no lock.
		const RealFft& transform = transforms[autocorrelationSize == kLargestAutocorrelation ? 1 : 0];
		if (autocorrelationFft.size () != transform.size ())
			autocorrelationFft = transform;
	}

	/** prepare for fftSize when it exceeds the prepared size, then select. Set-up thread (the
	    harmonizer prepares at setSampleRate and only selects afterwards). */
	void configure (T sampleRate, int32_t fftSize, bool largeFft)
	{
		if (fftSize > preparedFftSize)
			prepare (fftSize);
		select (sampleRate, fftSize, largeFft);
	}

	/** Makes lagPeaks for the prepared size when absent, as setMaxBlockSize makes the peak list. */
	void makeBlockBuffers ()
	{
		blockBuffersWanted = true;
		if (lagPeaks.empty () && lagCapacity > 0)
			lagPeaks.allocate (static_cast<size_t> (lagCapacity), true);
	}

	/** Frees lagPeaks (releaseBuffers); the next makeBlockBuffers makes it again. */
	void releaseBuffers ()
	{
		blockBuffersWanted = false;
		lagPeaks.release ();
	}

	/** No period known: pitchPeriod 0 and kVoiced cleared in the shifter's flags. */
	void reset (int32_t& flags) noexcept
	{
		pitchPeriod = 0;
		flags &= ~kVoiced;
	}

	/** W[k] = (power[k], 0) for the bins k <= acN/2 below binCount (the polar conversion's step 3). */
	void loadPowerSpectrum (const double* power, int32_t bins) noexcept
	{
		if (halfAutocorrelationSize == 0)
			return;
		const int32_t last = bins - 1 < halfAutocorrelationSize ? bins - 1 : halfAutocorrelationSize;
		Complex* w = workSpectrum.data ();
		for (int32_t k = 0; k <= last; ++k)
			w[k] = Complex (power[k], 0.0);
	}

	/** The hop's period estimate from W, which the polar conversion has filled. flags: the
	    shifter's flag word (reads kDcDominant, kTransientFrame and kVoiced, writes kVoiced);
	    maxBin: the frame's strongest bin; peakBins/peakCount/binAboveFloor: the frame's peak list and
	    floor marks. Writes pitchPeriod. W is used as work space.
	    checkLock: check a held lock against this frame before the search (confirmLock); the
	    harmonizer asks on the first frame that lies wholly after an onset (a transient frame),
	    since a lock set before it was set on a frame that the note only partly filled, where the
	    few periods in the frame can let a strong harmonic pass for the period, and in Responsive
	    again on later frames while none has borne the lock out. Returns what the check found
	    (LockCheck::kNotChecked when none was asked for or none could be made). */
	LockCheck detectPitch (int32_t& flags, int32_t maxBin, const int32_t* peakBins, int32_t peakCount,
	                       const int32_t* binAboveFloor, LockCheckKind checkLock = LockCheckKind::kNone) noexcept
	{
		if (flags & kDcDominant)
		{
			fail (flags);
			return LockCheck::kNotChecked;
		}
		if (halfAutocorrelationSize == 0 || lagPeaks.empty ())
			return LockCheck::kNotChecked; // not set up: nothing to decide

		// The DC power would add a constant to every lag; bin N/2 has no power value when acN = N.
		Complex* w = workSpectrum.data ();
		w[0] = Complex (0.0, 0.0);
		if (autocorrelationSize == analysisSize)
			w[halfAutocorrelationSize] = Complex (0.0, 0.0);
		// A frame dominated by content above 1500 Hz loses its hum below about 100 Hz, which would
		// otherwise lift the long lags.
		if (maxBin > lowCutTriggerBin)
			for (int32_t k = 0; k < lowCutBins; ++k)
				w[k] = Complex (0.0, 0.0);

		double* r = autocorrelation.data ();
		autocorrelationFft.inverse (w, r);

		const T* searched;
		if constexpr (std::is_same_v<T, float>)
		{
			float* rs = autocorrelationSingle.data ();
			for (int32_t k = 0; k < halfAutocorrelationSize; ++k)
				rs[k] = static_cast<float> (r[k]);
			searched = rs;
		}
		else
			searched = r;
		const LockCheck check = checkLock != LockCheckKind::kNone
		                            ? confirmLock (searched, flags, peakBins, peakCount, binAboveFloor, checkLock)
		                            : LockCheck::kNotChecked;
		if (check != LockCheck::kReleased)
			searchPeriod (searched, flags, peakBins, peakCount, binAboveFloor);
		return check;
	}

	/** On the first full frame after an onset, a lock held from the frames before is checked against
	    this frame (and, where the harmonizer asks, on later frames too). While a low note fills the
	    frame after its onset, the frame holds only a few of its periods, and the period of its
	    strongest harmonic (a voice's first formant near 700 Hz) can pass for the note's; locked there,
	    the 10 % rule would keep that harmonic for as long as the note is held: a wrong scale degree.
	    The full frame shows it: no local maximum within the lock's 10 % exceeds 0.8 r[0] (the value at
	    which the search itself takes a lag as the period; 0.35 to 0.55 r[0] on such voices, above 0.95
	    on held tones whose lock is right), and the frame's own estimate (the search as if unlocked and
	    with no period before) is a period that is neither within the lock's 10 % nor an octave of the
	    locked one. Then the lock lets go and the frame's estimate stands, locked or not as the search
	    decided. In every other case the lock stands: octaves give the same harmony; a high tone whose
	    full frame peaks strongest at two or three periods (a period between whole lags) still
	    correlates above 0.95 at the locked one; and a frame that decides nothing has nothing to put in
	    the lock's place.
	    A frame that decides nothing, or agrees without locking its estimate itself, has not borne
	    the lock out either (kUnsettled): with the short autocorrelation a 50 to 65 Hz voice has
	    only about two periods in the searched lags, so its period stands out only in the frames
	    that begin near a glottal pulse, and a frame between them can decide nothing or weigh the
	    lag of the first formant (where its harmonics fall in phase) as the period. Whether to look
	    again on the next frames is the caller's choice; such a later check (kAgain) lets the lock
	    go only for an estimate the frame locks itself, since the frames between pulses that agree
	    with the formant lag do so without locking it, and would otherwise take a right lock away
	    for a hop at each check.
	    Returns kReleased when the lock was let go (pitchPeriod and flags hold the frame's
	    estimate; the caller's search must not run); otherwise the caller's search is still to
	    run, everything as it was on entry. */
	LockCheck confirmLock (const T* r, int32_t& flags, const int32_t* peakBins, int32_t peakCount,
	                       const int32_t* binAboveFloor, LockCheckKind kind = LockCheckKind::kFirstFullFrame) noexcept
	{
		const int32_t locked = pitchPeriod;
		if (!(flags & kVoiced) || locked <= 0 || !(r[0] > T (0)))
			return LockCheck::kNotChecked;
		const T confirming = T (0.8) * r[0];
		for (int32_t lag = locked - locked / 10; lag <= locked + locked / 10 && lag < halfAutocorrelationSize - 1; ++lag)
			if (lag > 0 && r[lag] > confirming && r[lag - 1] < r[lag] && r[lag] > r[lag + 1])
				return LockCheck::kBorneOut;
		int32_t ownFlags = flags & ~kVoiced;
		pitchPeriod = 0;
		searchPeriod (r, ownFlags, peakBins, peakCount, binAboveFloor);
		const int32_t own = pitchPeriod;
		pitchPeriod = locked;
		if (own <= 0)
			return LockCheck::kUnsettled;
		const bool ownLocked = (ownFlags & kVoiced) != 0;
		if (std::fabs (T (1) - T (own) / T (locked)) < T (0.1) || octaveRelated (own, locked))
			return ownLocked ? LockCheck::kBorneOut : LockCheck::kUnsettled;
		if (kind == LockCheckKind::kAgain && !ownLocked)
			return LockCheck::kUnsettled;
		pitchPeriod = own;
		flags = ownFlags;
		return LockCheck::kReleased;
	}

	/** Steps 4 to 16 of the estimate on an autocorrelation r of at least acN/2 entries (r[0] the
	    frame's energy). Called by detectPitch; callable alone with any r of that length. */
	void searchPeriod (const T* r, int32_t& flags, const int32_t* peakBins, int32_t peakCount,
	                   const int32_t* binAboveFloor) noexcept
	{
		if (halfAutocorrelationSize == 0 || lagPeaks.empty ())
			return;
		const T r0 = r[0];
		if (!(r0 > T (0)))
		{
			fail (flags);
			return;
		}
		const int32_t half = halfAutocorrelationSize;

		// The first upward zero crossing: the maxima before it belong to the zero-lag peak.
		int32_t k0 = -1;
		for (int32_t k = 1; k <= half - 2; ++k)
			if (r[k] < T (0) && r[k + 1] >= T (0))
			{
				k0 = k;
				break;
			}
		if (k0 < 0)
		{
			fail (flags);
			return;
		}

		int32_t* maxima = lagPeaks.data ();
		const int32_t maximaCount = findLagMaxima (r, k0, half, maxima);

		// Candidate pool: the 16 strongest maxima at or above minLag, in ascending lag order.
		Candidate pool[kPitchCandidates];
		int32_t poolSize = 0;
		int32_t weakest = 0;
		bool shortLag = false;
		for (int32_t i = 0; i < maximaCount; ++i)
		{
			const int32_t lag = maxima[i] + k0;
			if (lag < minLag)
			{
				shortLag = true;
				continue;
			}
			const T v = r[lag];
			if (poolSize < kPitchCandidates)
			{
				pool[poolSize] = {lag, v};
				if (poolSize == 0 || v < pool[weakest].value)
					weakest = poolSize;
				++poolSize;
			}
			else if (v > pool[weakest].value)
			{
				pool[weakest] = {lag, v};
				weakest = 0;
				for (int32_t j = 1; j < kPitchCandidates; ++j)
					if (pool[j].value < pool[weakest].value)
						weakest = j;
			}
		}
		if (poolSize == 0)
			return;

		// Strongest first; equal values keep their lag order.
		for (int32_t i = 1; i < poolSize; ++i)
		{
			const Candidate c = pool[i];
			int32_t j = i;
			for (; j > 0 && pool[j - 1].value < c.value; --j)
				pool[j] = pool[j - 1];
			pool[j] = c;
		}

		const int32_t previous = pitchPeriod;
		const bool locked = (flags & kVoiced) != 0;
		const T floorValue = T (0.3) * r0;
		bool octave[kPitchCandidates] = {};
		Candidate accepted[kPitchCandidates];
		int32_t m = 0;
		for (int32_t l = 0; l < poolSize; ++l)
		{
			const Candidate c = pool[l];
			bool related = false;
			for (int32_t j = 0; j < m; ++j)
				if (octaveRelated (c.lag, pool[j].lag))
				{
					octave[j] = true;
					related = true;
					break;
				}
			if (c.value < floorValue)
				continue;
			if (locked && m < 2 && previous > 0
			    && std::fabs (T (1) - T (c.lag) / T (previous)) < T (0.1))
			{
				pitchPeriod = c.lag;
				return;
			}
			if (!related)
				accepted[m++] = c;
		}
		if (m == 0)
			return;

		const int32_t lag0 = accepted[0].lag;
		if (octave[0] || lag0 > doubleLagLimit)
		{
			pitchPeriod = lag0;
			if ((flags & kTransientFrame) || shortLag)
				flags &= ~kVoiced;
			else
				flags |= kVoiced;
			return;
		}
		if (r[2 * lag0] >= floorValue)
		{
			setUnlocked (flags, lag0);
			return;
		}
		const int32_t bin = lagToBin[static_cast<size_t> (lag0)];
		if (m >= 2 && !octave[1] && binAboveFloor[bin] != 0)
		{
			for (int32_t p = 1; p < peakCount; ++p)
				if (peakBins[p] == bin)
				{
					setUnlocked (flags, lag0);
					break;
				}
			return;
		}
		for (int32_t d = 1; d <= m - 2; ++d)
			if (octave[d])
			{
				setUnlocked (flags, accepted[d].lag);
				return;
			}
		if (accepted[0].value > T (0.8) * r0)
			setUnlocked (flags, lag0);
	}

	/** True when lags a and b (both > 0) lie an octave apart: the larger is within 0.75 * 2^e of
	    the smaller times 2^e, for the power of two 2^e that brings it nearest (the larger one on a
	    tie). Equal lags are related (e = 0). */
	static bool octaveRelated (int32_t a, int32_t b) noexcept
	{
		const int32_t lo = a < b ? a : b;
		const int32_t hi = a < b ? b : a;
		const int32_t q = hi / lo;
		int32_t s = 0;
		while ((q >> (s + 1)) != 0)
			++s;
		const int32_t below = lo << s;
		const int32_t above = lo << (s + 1);
		const int32_t e = (hi - below < above - hi) ? s : s + 1;
		const int32_t nearest = lo << e;
		const int32_t distance = hi > nearest ? hi - nearest : nearest - hi;
		return T (distance) <= T (0.75) * T (int32_t (1) << e);
	}

	/** The local maxima of r over the lags from..end-1, ascending, stored as lag - from: an inner
	    lag (from < L < end - 1) when r[L-1] < r[L] > r[L+1], the last lag when it exceeds the one
	    before. Returns their number (at most (end - from) / 2 + 1). Plain scalar rule. */
	static int32_t findLagMaximaScalar (const T* r, int32_t from, int32_t end, int32_t* out) noexcept
	{
		int32_t count = 0;
		for (int32_t lag = from + 1; lag < end - 1; ++lag)
			if (r[lag - 1] < r[lag] && r[lag] > r[lag + 1])
				out[count++] = lag - from;
		if (end - 1 > from && r[end - 1] > r[end - 2])
			out[count++] = end - 1 - from;
		return count;
	}

	/** findLagMaximaScalar's result, four lags (eight in float) compared at a time. */
	static int32_t findLagMaxima (const T* r, int32_t from, int32_t end, int32_t* out) noexcept
	{
#if defined(__AVX2__)
		constexpr int32_t lanes = std::is_same_v<T, float> ? 8 : 4;
		int32_t count = 0;
		int32_t lag = from + 1;
		const int32_t innerEnd = end - 1; // inner lags are below it
		for (; lag + lanes <= innerEnd; lag += lanes)
		{
			uint32_t bits;
			if constexpr (std::is_same_v<T, float>)
			{
				const __m256 before = _mm256_loadu_ps (r + lag - 1);
				const __m256 at = _mm256_loadu_ps (r + lag);
				const __m256 after = _mm256_loadu_ps (r + lag + 1);
				const __m256 peak = _mm256_and_ps (_mm256_cmp_ps (before, at, _CMP_LT_OQ),
				                                   _mm256_cmp_ps (at, after, _CMP_GT_OQ));
				bits = static_cast<uint32_t> (_mm256_movemask_ps (peak));
			}
			else
			{
				const __m256d before = _mm256_loadu_pd (r + lag - 1);
				const __m256d at = _mm256_loadu_pd (r + lag);
				const __m256d after = _mm256_loadu_pd (r + lag + 1);
				const __m256d peak = _mm256_and_pd (_mm256_cmp_pd (before, at, _CMP_LT_OQ),
				                                    _mm256_cmp_pd (at, after, _CMP_GT_OQ));
				bits = static_cast<uint32_t> (_mm256_movemask_pd (peak));
			}
			while (bits != 0)
			{
				const int32_t lane = __builtin_ctz (bits);
				out[count++] = lag + lane - from;
				bits &= bits - 1;
			}
		}
		for (; lag < innerEnd; ++lag)
			if (r[lag - 1] < r[lag] && r[lag] > r[lag + 1])
				out[count++] = lag - from;
		if (end - 1 > from && r[end - 1] > r[end - 2])
			out[count++] = end - 1 - from;
		return count;
#else
		return findLagMaximaScalar (r, from, end, out);
#endif
	}

	/** The autocorrelation r[0 .. acN) of the last frame that reached the transform (for the
	    quality tools; the search itself reads its single-precision copy in the float build). */
	const double* lastAutocorrelation () const noexcept { return autocorrelation.data (); }

	//------------------------------------------------------------------------------------------
	// Set-up values (recomputed by every configure)

	int32_t autocorrelationSize = 0;     // acN: 2048, or 4096 with the large FFT
	int32_t halfAutocorrelationSize = 0; // acN / 2: lags 1 .. acN/2 - 1 are searched
	T autocorrelationRate = 0;           // Hz of the lag axis: sampleRate * acN / fftSize
	int32_t minLag = 0;                  // shortest candidate lag (3000 Hz)
	int32_t doubleLagLimit = 0;          // longest lag whose double is still searched
	int32_t lowCutTriggerBin = 0;        // analysis bin of 1500 Hz
	int32_t lowCutBins = 0;              // analysis bins below about 100 Hz
	int32_t analysisSize = 0;            // fftSize of the frame
	int32_t binCount = 0;                // fftSize / 2: analysis bins (lagToBin holds at least these)
	int32_t maxPeaks = 0;                // fftSize / 4 (lagPeaks holds at least these)

	AlignedArray<int32_t> lagPeaks; // local maxima of r, as offsets from the zero crossing
	AlignedArray<int32_t> lagToBin; // entry i = acN / i

	//------------------------------------------------------------------------------------------
	// Estimate, kept from hop to hop

	int32_t pitchPeriod = 0;  // lags on the autocorrelation axis; 0 = none

	AlignedArray<Complex> workSpectrum; // W: acN entries, 0 .. acN/2 used; overwritten by the transform
	RealFft autocorrelationFft;         // acN points

private:
	struct Candidate
	{
		int32_t lag;
		T value;
	};

	AlignedArray<double> autocorrelation;   // r: the transform's acN outputs
	AlignedArray<float> autocorrelationSingle; // float instantiation: r[0 .. acN/2) in single precision
	RealFft transforms[2];                   // 2048 and 4096 points, planned by prepare
	int32_t preparedFftSize = 0;             // largest analysis size the memory was made for
	int32_t lagCapacity = 0;                 // entries of lagPeaks: preparedFftSize / 4
	bool blockBuffersWanted = false;         // between makeBlockBuffers and releaseBuffers

	/** No usable frame: unlocked, and a transient frame also forgets the period. */
	void fail (int32_t& flags) noexcept
	{
		flags &= ~kVoiced;
		if (flags & kTransientFrame)
			pitchPeriod = 0;
	}

	void setUnlocked (int32_t& flags, int32_t lag) noexcept
	{
		pitchPeriod = lag;
		flags &= ~kVoiced;
	}
};

} // namespace Tamso
