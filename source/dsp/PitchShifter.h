#pragma once
// CPitchShifter: the phase-vocoder pitch shifter with resampled grains.
//
// Every hop it analyses the last fftSize input samples through an asymmetric window, advances the
// phase of every bin by the effective ratio D times the bin's measured advance, locks the bins
// around each significant spectral peak to that peak (identity phase locking), resynthesises the
// frame and keeps its last grainLength samples, which it resamples to outputGrainLength samples:
// a grain of d samples played in m samples sounds D = d/m times higher. Frames that start a sound
// skip the vocoder and use the plain input. The grains overlap-add into the output accumulator;
// the wet signal goes through two ramped bell filters and is mixed with the input delayed by the
// same latency. When the grain geometry changes, grains made for the old ratio still sound while
// those for the new one arrive: their summed level is held to the steady level, and the old ones
// play out through the post filters they were made for (the fading paths).
//
// Template constants: kFftBits, kOverlapBits and kGrainBits are the base-2 exponents of the base
// FFT size (2048), the overlap (hop = N / 32) and the base minimum grain (256); kVariant selects
// the Zavoz Odurez (2) or the harmonizer base (0); kAlignment is the buffer alignment. The
// remaining constants select nothing in this build.
//
// Sample buffers are of type T; spectra, magnitudes and phases are double in both instantiations,
// and so is the analysis transform; the resynthesis transform runs at T's precision.
//
// This class holds the state and runs the hop's stages in order (runHop); each stage lives in a
// file of its own: the windows (GrainWindows.h), the transforms (SplitRealFft.h, RealFft.h), the
// polar form (PolarForm.h), the peaks and their regions (PeakPicking.h), the phase locking
// (PhaseLocking.h), the grain resampling (FrameResampler.h), the post filters (PostFilters.h) and
// the fading paths (FadingPath.h).
//
// Threads: construction, setSampleRate, setMaxBlockSize and releaseBuffers on the set-up thread
// while processing is stopped. configure runs there too, and on the audio thread when the DSP
// host applies a processing-mode change at the silent point of its output fade: it therefore
// never allocates or plans once setSampleRate has run (every buffer is made for the largest mode,
// every transform size prepared). updatePitchRatio, reset and process run on the audio thread and
// allocate, lock and throw nothing.

#include "dsp/AlignedArray.h"
#include "dsp/FadingPath.h"
#include "dsp/FrameResampler.h"
#include "dsp/GrainWindows.h"
#include "dsp/Ramp.h"
#include "dsp/RampSmoother3.h"
#include "dsp/RealFft.h"
#include "dsp/SplitRealFft.h"
#include "dsp/PeakPicking.h"
#include "dsp/PhaseLocking.h"
#include "dsp/PolarForm.h"
#include "dsp/PostFilters.h"
#include "dsp/VectorLoops.h"


#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Tamso {

enum PitchShifterFlags : int32_t
{
	kShifterEnabled = 0x1, // the shifter processes; clear: blocks pass through
	kShiftingUp = 0x2,     // effectiveRatio > 1
	kLargeFft = 0x4,       // Stable or Maximum: FFT size doubled
	kHalfHop = 0x8,        // Maximum: hop and minimum grain halved
	kTransientFrame = 0x10,
	kDcDominant = 0x20,
	kVoiced = 0x40,
	kReconfigure = 0x80, // updatePitchRatio rebuilds every window; cleared at the end of configure
};

template <typename T, int kChannels, int kFftBits, int kOverlapBits, int kGrainBits, int kReserved5,
          int kReserved6, int kReserved7, int kVariant, int kReserved9, int kReserved10, int kAlignment,
          int kReserved12>
class CPitchShifter
{
	static_assert (std::is_same_v<T, double> || std::is_same_v<T, float>);

public:
	using Complex = std::complex<double>;

	static constexpr int32_t kBaseFftSize = 1 << kFftBits;            // 2048
	static constexpr int32_t kBaseHop = kBaseFftSize >> kOverlapBits; // 64
	static constexpr int32_t kBaseGrain = 1 << kGrainBits;            // 256
	static constexpr bool kZavozOdurez = kVariant == 2;
	static constexpr bool kHarmonizerBase = kVariant == 0;

	/** frequency: post-filter base frequency (Hz); bandwidth: the bells' quality; gainDb: their
	    gain; rise: spectral-rise factor of the transient test (x 2048); outputGain: wet scale.
	    Allocates nothing. */
	CPitchShifter (T frequency, T bandwidth, T gainDb, double rise, T outputGain)
	: postFilterBandwidth (bandwidth)
	, postFilterGainDb (gainDb)
	, outputGain (outputGain)
	, cutFrequency (frequency)
	, boostFrequency (frequency)
	, postFilterFrequency (frequency)
	, spectralRiseThreshold (rise * kBaseFftSize)
	{
	}

	virtual ~CPitchShifter () = default;

	CPitchShifter (const CPitchShifter&) = delete;
	CPitchShifter& operator= (const CPitchShifter&) = delete;

	/** Harmony ratio per hop; the harmonizer overrides it. */
	virtual void updateHarmonyRatio () {}

	/** Clears the signal history (ratio, targets, flags and settled stay). Audio thread. */
	virtual void reset ()
	{
		inputCount = 0;
		smoothedLevel = 0;
		cutState[0] = cutState[1] = cutState[2] = 0;
		cutCoefficients.snap ();
		boostState[0] = boostState[1] = boostState[2] = 0;
		boostCoefficients.snap ();
		if (mixRamp.active)
			mixRamp.finish ();
		outputOffset = hopSize;
		if (fftSize > 0)
		{
			clearRange (prevMagnitudes.data (), binCount);
			clearRange (rotations.data (), binCount);
			ringStart = 0;
			clearRange (inputRing.data (), fftSize - hopSize);
			clearRange (accumulator (), std::max (accumulatorUsed, accumulatorDirty));
			clearRange (shares (), std::max (accumulatorUsed, accumulatorDirty));
		}
		previousKeptBins = 0;
		accumulatorStart = 0;
		accumulatorDirty = 0;
		levelTransition = 0;
		lastGrainKind = kNoGrain;
		for (FadingPath& path : fadingPaths)
			path.end ();
		if constexpr (kZavozOdurez)
			unityCount = unityHoldLength;
		if constexpr (kHarmonizerBase)
			flags &= ~kVoiced; // the period lock goes with the history
	}

	//------------------------------------------------------------------------------------------
	// Set-up

	/** Host rate in Hz (one of the ten supported). Makes every rate-dependent buffer for the
	    largest processing mode and prepares every transform size, then configures. */
	void setSampleRate (T rate)
	{
		sampleRate = rate;
		// The 48 kHz family is the one whose rate in kHz is whole (in double: in single precision
		// 768000 x 0.001 is not).
		const double kiloHertz = static_cast<double> (rate) * 0.001;
		if (kiloHertz == std::floor (kiloHertz))
			rateFactor = static_cast<int32_t> (rate / T (48000));
		else
			rateFactor = static_cast<int32_t> (rate / T (44100));
		rateFactor = std::max<int32_t> (rateFactor, 1);

		// 2 ms: 96 samples at 48 kHz, 88 at 44.1 kHz.
		const auto rampLength = static_cast<int32_t> (std::round (static_cast<double> (rate) * 0.002));
		cutCoefficients.setLength (rampLength);
		boostCoefficients.setLength (rampLength);
		mixRamp.setLength (rampLength);

		// 2560 samples per rounded multiple of 48 kHz: 17920 at 352.8 kHz, 20480 at 384 kHz.
		unityHoldLength = static_cast<int32_t> (std::fma (rate, T (1) / T (48000), T (0.5))) * 2560;

		makeRateBuffers (rateFactor);
		if constexpr (kHarmonizerBase)
			prepareDetection ();
		configure ();
	}

	/** Sizes for the rate and the processing-mode bits; windows and tables; then the ratio update
	    and reset. Allocates nothing once setSampleRate has run. */
	void configure ()
	{
		if (capacityFactor == 0)
			return;
		const bool large = (flags & (kLargeFft | kHalfHop)) != 0;
		const bool halfHop = (flags & kHalfHop) != 0;
		const int32_t g = large ? rateFactor * 2 : rateFactor;
		scaleFactor = g;

		const int32_t n = kBaseFftSize * g;
		const bool sizeChanged = n != fftSize;
		if (sizeChanged)
			flags |= kReconfigure;
		fftSize = n;
		frameSize = n;
		binCount = n / 2;
		maxPeaks = n / 4;

		hopSize = halfHop ? (kBaseHop * g) >> 1 : kBaseHop * g;
		minGrainLength = halfHop ? (kBaseGrain * g) >> 1 : kBaseGrain * g;
		latencySamples = minGrainLength;
		// 2^g bins below the kept band's edge (2, 4, 16, 256 for g = 1, 2, 4, 8). Beyond g = 8 the
		// doubling rule would exceed the kept band (2^16) or the shift width (2^32): there the taper
		// grows with g like the bin count, 32 g bins (512, 1024; 6 to 12 kHz at those sizes).
		taperBins = g <= 8 ? (1 << g) : 32 * g;
		synthesisGainBase = halfHop ? T (0.0834375) / T (2 * kBaseFftSize * g) : T (0.0834375) / T (n);

		// The buffers: made by setSampleRate for the largest mode; here only cleared.
		outputAccumulator.clear ();
		shareAccumulator.clear ();
		accumulatorStart = 0;
		for (FadingPath& path : fadingPaths)
			path.accumulator.clear ();
		accumulatorDirty = 0;
		ringStart = 0;
		clearRange (inputRing.data (), n + hopSize);
		clearRange (frameBuffer.data (), 2 * kBaseFftSize * g);
		clearRange (spectrum.data (), n);
		analysisSpectra.clear ();
		clearRange (prevMagnitudes.data (), binCount);
		clearRange (rotations.data (), binCount);
		clearBlockArrays ();
		if (analysisFft.size () != n)
		{
			analysisFft = analysisFftBySize[large ? 1 : 0];
			synthesisFft = synthesisFftBySize[large ? 1 : 0];
		}
		if (sizeChanged)
		{
			constexpr T pi = T (3.14159265358979323846);
			for (int32_t k = 0; k < n; ++k)
				piRamp[k] = pi * T (k);
			for (int32_t k = 0; k < n; ++k)
				piRampReversed[k] = piRamp[n - 1 - k];
		}
		if constexpr (kHarmonizerBase)
		{
			// The lag axis runs at 48000 (44100) Hz in every mode: acN grows with the frame.
			const int32_t autocorrelationPoints = large ? 2 * kBaseFftSize : kBaseFftSize;
			autocorrelationRate = sampleRate * T (autocorrelationPoints) / T (n);
			configureDetection ();
		}

		lockStartBin = large ? 64 : 32;
		lowBins = large ? 8 : 4;

		buildWindow (grainWindow.data (), minGrainLength);

		inputWriteOffset = n - hopSize;
		dryOffset = n - minGrainLength;

		// Expected phase advance per hop: 2 pi k / 32 (2 pi k / 64 under kHalfHop).
		phaseAdvance[0] = 0;
		for (int32_t k = 1; k < binCount; ++k)
		{
			if constexpr (std::is_same_v<T, double>)
				phaseAdvance[k] = (static_cast<double> (k) * kTwoPi * hopSize) / n;
			else
				phaseAdvance[k] = (static_cast<float> (k) * 6.2831855f * static_cast<float> (hopSize)) / static_cast<float> (n);
		}

		updatePitchRatio ();
		reset ();
		flags &= ~kReconfigure;
	}

	/** Makes the block-dependent arrays that are absent, for blocks of up to n samples. Set-up
	    thread. */
	void setMaxBlockSize (uint64_t n)
	{
		blockArraysWanted = true;
		blockLength = static_cast<int32_t> (std::min<uint64_t> (n, uint64_t (1) << 30));
		makeBlockArrays ();
		if constexpr (kHarmonizerBase)
			makeDetectionBuffers (true);
	}

	/** Frees the block-dependent arrays (their lengths stay recorded). Set-up thread. */
	void releaseBuffers ()
	{
		blockArraysWanted = false;
		releaseBlockArrays ();
		if constexpr (kHarmonizerBase)
			makeDetectionBuffers (false);
	}

	/** Samples the shifter may keep sounding after its input fell silent, at the current rate and
	    mode: a frame, the longest resampled grain (ratio 1/16) and a hop. 6208 at 48 kHz
	    Responsive, 12416 in Stable. */
	int32_t tailSamples () const { return fftSize == 0 ? 0 : fftSize + 2 * kBaseFftSize * scaleFactor + hopSize; }

	//------------------------------------------------------------------------------------------
	// Ratio

	/** Grain geometry, windows, kept band, synthesis scale, resampler and post-filter targets for
	    pitchRatio (in [0.0625, 16]). Does nothing before the first configure. */
	void updatePitchRatio ()
	{
		if (fftSize == 0)
			return;
		const int32_t oldGrain = grainLength;
		const int32_t oldOutputGrain = outputGrainLength;
		const double oldRatio = effectiveRatio;
		const bool rebuild = (flags & kReconfigure) != 0;
		const T r = pitchRatio;

		int32_t d;
		if (r <= T (1))
			d = minGrainLength;
		else if (r >= T (8))
			d = frameSize;
		else
		{
			const bool stable = (flags & kLargeFft) && !(flags & kHalfHop);
			d = static_cast<int32_t> (std::fma (stable ? T (512) : T (256), r, T (0.5))) * scaleFactor;
			if (stable)
				d >>= 1;
		}
		grainLength = d;
		halfGrainLength = d / 2;
		grainOffset = fftSize - d;

		if (rebuild)
		{
			buildAnalysisWindow (d);
			buildSynthesisWindowBase (d);
			for (int32_t i = 0; i < minGrainLength; ++i)
				halfGrainWindow[i] = T (0.5) * grainWindow[i];
		}
		else if (d != oldGrain)
		{
			buildAnalysisWindow (d);
			buildSynthesisWindowBase (d);
		}

		const auto m = static_cast<int32_t> (std::round (T (d) / r));
		const double ratio = static_cast<double> (d) / static_cast<double> (m);
		outputGrainLength = m;
		effectiveRatio = ratio;
		if (ratio > 1.0)
			flags |= kShiftingUp;
		else
			flags &= ~kShiftingUp;

		if (ratio > 1.0)
		{
			if (ratio != oldRatio || rebuild)
			{
				keptBins = static_cast<int32_t> (std::floor (binCount / ratio));
				clearedBins = fftSize - 2 * keptBins;
				halfClearedBins = clearedBins / 2;
			}
		}
		else
		{
			keptBins = binCount;
			halfClearedBins = 0;
		}

		const T s = T (ratio) * synthesisGainBase * T (fftSize) * outputGain / T (d);
		vec::scale (synthesisWindow.data (), synthesisWindowBase.data (), s, d);

		// A new geometry set between blocks (by the host): the grains made so far go on through the
		// post filters designed for them, on a fading path.
		const bool geometryChanged = d != oldGrain || m != oldOutputGrain;
		const bool split = geometryChanged && !rebuild && !inBlock && accumulatorDirty > 0;
		if (split)
			moveToFadingPath (oldRatio);

		const int32_t oldUsed = accumulatorUsed;
		accumulatorUsed = hopSize + m;
		// Entries up to the dirty length may still hold tails of longer grains: never clear those.
		if (accumulatorUsed > oldUsed && !outputAccumulator.empty ())
		{
			const int32_t from = std::max (oldUsed, accumulatorDirty);
			if (accumulatorUsed > from)
			{
				clearRange (accumulator () + from, accumulatorUsed - from);
				clearRange (shares () + from, accumulatorUsed - from);
			}
		}

		if (ratio != 1.0)
			frameResampler.set (m, d);

		// A new geometry: its grains meet the old ones in the overlap-add (configure resets).
		if (geometryChanged || rebuild)
			buildGrainShares ();
		if (geometryChanged && !rebuild)
			beginLevelTransition ();

		cutFrequency = postFilterFrequency * T (ratio);
		boostFrequency = postFilterFrequency * std::sqrt (T (ratio));
		designPostFilter (cutCoefficients, cutFrequency, postFilterBandwidth, -postFilterGainDb, sampleRate);
		designPostFilter (boostCoefficients, boostFrequency, postFilterBandwidth, postFilterGainDb, sampleRate);
		if (split)
		{
			// The main path now starts from silence: its filter starts at the new design.
			cutCoefficients.snap ();
			boostCoefficients.snap ();
		}
	}

	//------------------------------------------------------------------------------------------
	// The block process

	/** Shifts count samples of buffer in place (count <= the last setMaxBlockSize). inputSettled:
	    the stage before reports silence. Returns this shifter's settled report. Audio thread. */
	bool process (T* buffer, int32_t count, bool inputSettled)
	{
		// 1. A disabled shifter clears itself once and then passes the block untouched.
		if (!(flags & kShifterEnabled))
		{
			if (!settled)
			{
				settled = true;
				settleCount = 0;
				reset ();
			}
			return inputSettled;
		}
		// 2. Settled and still silent: nothing to do.
		if (inputSettled && settled)
			return true;
		count = std::max (count, 0);
		if (count > 0 && !buffersReady ())
			return inputSettled;
		// 3. Live input. After it, the frames keep resynthesising its history until fftSize silent
		// samples have entered, and the last grain with signal then plays for outputGrainLength
		// from its offset: the tail ends exactly there (not one grain after the input, which cut
		// upward shifts at nearly full level).
		if (!inputSettled)
		{
			settled = false;
			settleTarget = fftSize + outputGrainLength + outputOffset;
			settleCount = 0;
		}

		// A caller that breaks the block-size contract gets slices that fit the block arrays.
		for (int32_t done = 0; done < count;)
		{
			const int32_t n = std::min (count - done, blockLength);
			processSlice (buffer + done, n);
			done += n;
		}

		// 26. Settle accounting.
		if (inputSettled)
		{
			settleCount += count;
			if (settleCount >= settleTarget)
			{
				settled = true;
				reset ();
			}
		}
		else
		{
			settled = false;
			settleCount = 0;
		}
		return false;
	}

	//------------------------------------------------------------------------------------------
	// Per-hop steps (public so that tests can drive one hop's analysis)

	/** Step 10: the magnitudes of every bin below binCount, tapered below keptBins when shifting
	    up. No phases: the propagation takes only the peaks' (PhaseLocking.h). The harmonizer base
	    goes through the power spectrum (toPolarWithPower). */
	void toPolar ()
	{
		if constexpr (kHarmonizerBase)
		{
			toPolarWithPower ();
			return;
		}
		const Complex* X = analysis ();
		dcValue = X[0].real ();
		double* mag = magnitudes.data ();
		magnitudesOf (mag, X, binCount);
		taperEdge = (flags & kShiftingUp) ? keptBins : 0;
		if (taperEdge > 0)
			taperBelowKeptBand (mag);
	}

	/** The taper factor of bin keptBins - j (j = 1 .. taper - 1): j / taper, the kept band ends in
	    a ramp; the float shifter computes it in single precision. */
	double taperFactor (int32_t j, int32_t taper) const
	{
		if constexpr (std::is_same_v<T, double>)
			return static_cast<double> (j) / static_cast<double> (taper);
		else
			return static_cast<double> (static_cast<float> (j) / static_cast<float> (taper));
	}

	/** Scales the bins just below keptBins by j / taper (bin keptBins - j), so the kept band ends
	    in a ramp; bounded to the bins that exist below keptBins (bin 0 excluded). */
	void taperBelowKeptBand (double* values) const
	{
		const int32_t taper = std::min (taperBins, keptBins);
		for (int32_t j = 1; j < taper; ++j)
			values[keptBins - j] *= taperFactor (j, taper);
	}

	/** Step 10 of the harmonizer base: the power re^2 + im^2 of every bin, tapered below keptBins
	    when shifting up (the taper scales the power, so those magnitudes get its square root), is
	    handed to the detection (loadPowerSpectrum); the magnitudes are its square roots. The
	    analysis spectrum is left as the forward transform made it. */
	void toPolarWithPower ()
	{
		const Complex* X = analysis ();
		dcValue = X[0].real ();
		// The power goes to the scratch (free between the transform and the propagation), the
		// magnitudes are its roots, taken in the same pass; the few tapered bins take theirs again.
		double* power = phaseWork.data ();
		double* mag = magnitudes.data ();
		powerAndMagnitudesOf (power, mag, X, binCount);
		taperEdge = (flags & kShiftingUp) ? keptBins : 0;
		if (taperEdge > 0)
		{
			taperBelowKeptBand (power);
			for (int32_t j = std::max (keptBins - taperBins + 1, 1); j < keptBins; ++j)
				mag[j] = std::sqrt (power[j]);
		}
		loadPowerSpectrum (power, binCount);
	}

	/** Step 11: the largest magnitude and the peaks with their regions. */
	void findPeaks ()
	{
		double* mag = magnitudes.data ();
		if constexpr (kHarmonizerBase)
			dcMagnitude = mag[0];
		mag[0] = 0;
		largestMagnitude (mag, binCount, maxMagnitude, maxBin);
		if constexpr (kHarmonizerBase)
		{
			if (dcMagnitude > maxMagnitude)
				flags |= kDcDominant;
			else
				flags &= ~kDcDominant;
		}

		peakCount = pickPeaks (peakBins.data (), regionBounds.data (), mag, binCount, binAboveFloor.data (),
		                       0.01 * maxMagnitude);
		regionBounds[peakCount] = binCount;
		regionBounds[0] = 1;
	}

	/** Step 12: sets or clears kTransientFrame for this hop. */
	void detectTransient ()
	{
		bool transient;
		if (levelRatio > T (1))
			transient = levelRatio >= transientThreshold && spectralRiseReaches (spectralRiseThreshold);
		else
			transient = levelRatio == T (-1);
		if (transient)
			flags |= kTransientFrame;
		else
			flags &= ~kTransientFrame;
	}

	/** Whether the spectral rise (the sum of the ratios magnitudes[k] / prevMagnitudes[k] that are
	    at least 1, over 1024 bins, 2048 under kLargeFft) reaches threshold. The terms are not
	    negative, so the running sum never falls: the sum stops as soon as it has reached the
	    threshold, with the decision of the whole sum. */
	bool spectralRiseReaches (double threshold) const
	{
		const int32_t bins = (flags & kLargeFft) ? kBaseFftSize : kBaseFftSize / 2;
		const double* mag = magnitudes.data ();
		const double* prev = prevMagnitudes.data ();
		double rise = 0;
		for (int32_t k = 0; k < bins; ++k)
		{
			const double r = mag[k] / prev[k]; // 0/0 is NaN: not counted
			if (r >= 1.0)
			{
				rise += r;
				if (rise >= threshold)
					return true;
			}
		}
		return rise >= threshold;
	}

	/** Steps 13 and 14: every region turns with its peak (PhaseLocking.h) and the synthesis
	    spectrum is its analysis spectrum turned, into spectrum (left out when rebuild is false:
	    the hop's grain does not come from it); then the history. */
	void propagatePhases (bool rebuild = true)
	{
		const Complex* X = analysis ();
		double* rot = rotations.data ();
		if ((flags & kTransientFrame) || peakCount == 0)
		{
			// 13.1: the phases start afresh from the analysis; the spectrum stays as analysed.
			clearRange (rot, binCount);
			if (rebuild)
				std::memcpy (static_cast<void*> (spectrum.data ()), X, sizeof (Complex) * static_cast<size_t> (binCount + 1));
		}
		else
		{
			// 13.2: regions, and the rotation of each from its peak, all from the history before
			// any entry of it changes.
			LockRegion* regions = lockRegionList.data ();
			const int32_t count = lockRegions (regions, peakBins.data (), regionBounds.data (), binAboveFloor.data (),
			                                   peakCount, keptBins, perBinLowBand, lowBins, lockStartBin);
			double* R = regionRotation.data ();
			double* c = regionCosine.data ();
			double* s = regionSine.data ();
			regionRotations (R, c, s, regions, count, X, previousAnalysis (), previousKeptBins, rot,
			                 phaseAdvance.data (), effectiveRatio);
			if (perBinLowBand)
				lowBandRotations (phaseWork.data ());
			// Above the kept band no phase goes into the history: a bin that was kept before keeps
			// the synthesis phase it had as its rotation.
			for (int32_t k = keptBins; k < std::min (previousKeptBins, binCount); ++k)
				rot[k] = synthesisPhase (k);
			// 13.3 and 14: the regions turned below keptBins.
			rotateRegions (rebuild ? spectrum.data () : nullptr, X, regions, count, R, c, s, rot, keptBins);
			if (perBinLowBand)
				applyLowBand (phaseWork.data (), rebuild);
			if (rebuild)
			{
				taperRebuiltSpectrum ();
				// 14: DC passes unchanged and Nyquist is cleared.
				spectrum[0] = Complex (dcValue, 0.0);
				spectrum[binCount] = Complex (0.0, 0.0);
			}
		}
		// 13.5: history.
		std::memcpy (prevMagnitudes.data (), magnitudes.data (), sizeof (double) * static_cast<size_t> (binCount));
		previousKeptBins = keptBins;
		analysisIndex ^= 1;
	}

	/** The synthesis phase of bin k as the next hop continues it (in [-pi, pi]). */
	double synthesisPhase (int32_t k) const { return wrapPhase (previousPhase (k) + rotations[k]); }

	/** The analysis phase of bin k that the next hop compares with: the last frame's, 0 above the
	    kept band of that frame. */
	double previousPhase (int32_t k) const
	{
		if (k >= previousKeptBins)
			return 0.0;
		const Complex z = previousAnalysis ()[k];
		return std::atan2 (z.imag (), z.real ());
	}

	/** This hop's analysis spectrum (binCount + 1 entries): the forward transform writes it. */
	Complex* analysis () { return analysisSpectra.data () + analysisIndex * analysisStride (); }
	const Complex* analysis () const { return analysisSpectra.data () + analysisIndex * analysisStride (); }
	/** The hop before's, read by the propagation below previousKeptBins. */
	const Complex* previousAnalysis () const { return analysisSpectra.data () + (analysisIndex ^ 1) * analysisStride (); }

	/** Whether this hop's grain is the pass-through (the Zavoz Odurez at an effective ratio of 1
	    held for unityHoldLength samples): then nothing of the frame's resynthesis is heard. */
	bool passThroughDue () const
	{
		if constexpr (kZavozOdurez)
			return effectiveRatio == 1.0 && unityCount >= unityHoldLength;
		return false;
	}

	/** Step 18: the grain of this hop (outputGrainLength samples); returns where it lies, the
	    start of frameBuffer or, when resampled, of wetBlock. */
	const T* synthesizeFrame ()
	{
		T* frame = frameBuffer.data ();
		passThroughGrain = false;
		if (effectiveRatio != 1.0)
		{
			// The resampled grain stays where the resampler wrote it: the overlap-add reads it
			// there.
			vec::multiply (frame, synthesisWindow.data (), frame + grainOffset, grainLength);
			frameResampler.resample (wetBlock.data (), frame);
			if constexpr (kZavozOdurez)
				unityCount = 0;
			return wetBlock.data ();
		}
		if constexpr (kZavozOdurez)
		{
			if (unityCount >= unityHoldLength)
			{
				// Pass-through: four overlapping half-Hann grains add up to the input delayed by
				// minGrainLength. A grain longer than that (Maximum mode just above ratio 1) is
				// silent beyond it, so nothing of the frame's transform reaches the output.
				vec::multiply (frame, halfGrainWindow.data (), frameInput () + dryOffset, minGrainLength);
				passThroughGrain = true;
				if (outputGrainLength > minGrainLength)
					clearRange (frame + minGrainLength, outputGrainLength - minGrainLength);
				return frame;
			}
		}
		vec::multiply (frame, synthesisWindow.data (), frame + grainOffset, grainLength);
		if constexpr (kZavozOdurez)
			unityCount += hopSize;
		return frame;
	}

	/** Window of even length into w (GrainWindows.h). */
	void buildWindow (T* w, int32_t length) const { buildHannWindow (w, piRamp.data (), length); }

	/** The analysis window for a grain of d samples (GrainWindows.h). */
	void buildAnalysisWindow (int32_t d)
	{
		Tamso::buildAnalysisWindow (analysisWindow.data (), piRamp.data (), piRampReversed.data (), fftSize, d);
	}

	/** The unscaled synthesis window of length d (an odd d: length d - 1 and a zero last entry). */
	void buildSynthesisWindowBase (int32_t d)
	{
		if (d % 2 == 0)
			buildWindow (synthesisWindowBase.data (), d);
		else
		{
			synthesisWindowBase[d - 1] = 0;
			buildWindow (synthesisWindowBase.data (), d - 1);
		}
	}

	//------------------------------------------------------------------------------------------
	// Members

	int32_t flags = 0;
	T postFilterBandwidth;
	T postFilterGainDb;
	T outputGain;
	T cutFrequency;
	T boostFrequency;
	T postFilterFrequency;
	int32_t fftSize = 0;
	int32_t binCount = 0;
	int32_t maxPeaks = 0;
	int32_t frameSize = 0;
	int32_t hopSize = 0;
	int32_t keptBins = 0;
	int32_t grainLength = 0;
	int32_t halfGrainLength = 0;
	int32_t outputGrainLength = 0;
	int32_t minGrainLength = 0;
	int32_t latencySamples = 0;
	int32_t accumulatorUsed = 0;
	int32_t clearedBins = 0;
	int32_t taperBins = 0;
	int32_t halfClearedBins = 0;
	int32_t lockStartBin = 32;
	int32_t lowBins = 4;
	int32_t scaleFactor = 1;
	int32_t rateFactor = 1;
	int32_t inputWriteOffset = 0;
	int32_t inputCount = 0;
	int32_t outputOffset = 0;
	int32_t grainOffset = 0;
	int32_t dryOffset = 0;
	int32_t unityCount = 0;
	int32_t unityHoldLength = 0;
	int32_t maxBin = 0;
	int32_t peakCount = 0;
	int32_t previousKeptBins = 0; // keptBins of the hop before (its phases above it read as 0)
	int32_t taperEdge = 0;        // keptBins when this hop's magnitudes were tapered (0: none)

	double dcMagnitude = 0; // harmonizer base: bin 0's magnitude before the peak search zeroes it

	T pitchRatio = 1;
	T sampleRate = 0;
	T synthesisGainBase = 0;
	T transientThreshold = T (1.25);
	T autocorrelationRate = 0; // harmonizer base: rate of the detector's lag axis (Hz)
	T levelRatio = 0;
	T smoothedLevel = 0;
	AlignedArray<int32_t> peakBins;
	AlignedArray<int32_t> regionBounds;
	AlignedArray<int32_t> binAboveFloor;
	AlignedArray<T> inputRing;
	AlignedArray<T> outputAccumulator;
	AlignedArray<T> frameBuffer;
	AlignedArray<T> wetBlock;
	AlignedArray<T> dryBlock;
	AlignedArray<T> analysisWindow;
	AlignedArray<T> synthesisWindowBase;
	AlignedArray<T> synthesisWindow;
	AlignedArray<T> grainWindow;
	AlignedArray<T> halfGrainWindow;
	AlignedArray<T> piRamp;
	AlignedArray<T> piRampReversed;
	CRamp<T> mixRamp;
	CFrameResampler<T> frameResampler;
	CRampSmoother3<T> cutCoefficients;
	T cutState[3] = {0, 0, 0};
	CRampSmoother3<T> boostCoefficients;
	T boostState[3] = {0, 0, 0};
	AlignedArray<Complex> spectrum;
	double spectralRiseThreshold;
	/** The transforms of one hop, N points; the spectra are double in both instantiations. The
	    analysis stays in double: the hop's decisions (peaks, transients, the harmonizer's pitch)
	    compare values that single precision would move across their thresholds now and then, and
	    the harmonizer's pitch detection, which reads the power spectrum, keeps FFTW's own real
	    transform for the same reason; the Zavoz Odurez analyses through the faster split one
	    (SplitRealFft.h). The resynthesis only makes sound, and runs at the sample type's
	    precision. */
	using AnalysisFft = std::conditional_t<kHarmonizerBase, RealFft, SplitRealFft<double>>;
	AnalysisFft analysisFft;
	SplitRealFft<T> synthesisFft;
	double effectiveRatio = 1.0;
	double maxMagnitude = 0;
	double dcValue = 0;
	AlignedArray<double> magnitudes;
	AlignedArray<double> prevMagnitudes;
	/** The analysis spectra of this hop and the hop before, binCount + 1 entries each, in turn
	    (analysisIndex: this hop's). */
	AlignedArray<Complex> analysisSpectra;
	int32_t analysisIndex = 0;
	/** Per bin, the rotation R it received at the hop before (see PhaseLocking.h). */
	AlignedArray<double> rotations;
	AlignedArray<double> phaseWork;
	AlignedArray<double> phaseAdvance;
	bool settled = true;
	int32_t settleTarget = 0;
	int32_t settleCount = 0;

	/** How the bins from lowBins up to lockStartBin (94 to 750 Hz) get their synthesis phases.
	    false (the default): locked to their peaks like every other bin. true: each bin advances on
	    its own by D times its measured advance. The per-bin rule keeps the relative phases of the
	    last transient frame, which is still filling with the onset, and moves the frame's energy
	    D times as far as the onset moved it: at D = 2 a 440 Hz tone leaves the grain (the frame's
	    last d samples) and comes out 19 dB low. Kept for comparison measurements. */
	bool perBinLowBand = false;

	/** Leading entries of outputAccumulator that may be non-zero. Above accumulatorUsed only after
	    the resampled grain got shorter: those tails still play and shift like the rest. */
	int32_t accumulatorDirty = 0;

	/** The overlap-add's window weight. Every grain is scaled for its own geometry, so that a
	    train of equal grains, one per hop, adds up to the input's level. A grain's share is its
	    envelope (its gain over a steady sine) divided, sample by sample, by the summed envelopes of
	    such a train at that sample's phase: the shares of a steady train add up to 1.
	    shareAccumulator holds, entry for entry with outputAccumulator, the summed shares of the
	    grains added there. For levelTransition samples after the geometry changed, grains made for
	    the old ratio still sound while those for the new one arrive, and the sum would rise far
	    above either steady level (up to twice, and more under automation): there an entry whose
	    shares add up to more than 1 is divided by their sum. At a steady geometry nothing is
	    scaled, and a grain of a silent frame takes no share. */
	AlignedArray<T> shareAccumulator;
	AlignedArray<T> grainShare;          // share of this geometry's grain (outputGrainLength)
	AlignedArray<T> transientGrainShare; // the same for a transient frame's grain (no analysis window)
	AlignedArray<T> passThroughShare;    // share of a pass-through grain (minGrainLength)
	int32_t levelTransition = 0;         // output samples still to be normalised
	int32_t lastGrainKind = -1;          // kWindowedGrain, kPassThroughGrain, or kNoGrain since reset
	bool passThroughGrain = false;       // the last synthesizeFrame took the pass-through

	/** The fading paths (FadingPath.h). */
	using FadingPath = CFadingPath<T>;
	static constexpr int32_t kFadingPaths = 4;
	FadingPath fadingPaths[kFadingPaths];
	AlignedArray<T> fadingSum;  // the fading paths' filtered output over one block
	AlignedArray<T> levelGains; // the overlap gains of one block (while levelTransition lasts)
	AlignedArray<T> chunkWet;   // one chunk of a fading path before its filters, and after
	AlignedArray<T> chunkGains; // the wet gain per sample of a chunk while the mix ramps
	uint32_t fadingAge = 0;
	bool inBlock = false;        // process is running (ratio changes come from the harmonizer's hop)
	static constexpr int32_t kNoGrain = -1;
	static constexpr int32_t kWindowedGrain = 0;
	static constexpr int32_t kPassThroughGrain = 1;

protected:
	// Extension points of the harmonizer base (called in variant 0 only, so the Zavoz Odurez makes
	// no virtual call per hop). The harmonizer's detector lives in the derived class.

	/** Set-up thread, after the rate's buffers are made and before configure: make and plan
	    whatever the detection needs for every processing mode at this rate. */
	virtual void prepareDetection () {}

	/** Inside configure, once the sizes are known (fftSize, binCount, maxPeaks, kLargeFft): may run
	    on the audio thread, so it only selects what prepareDetection made. */
	virtual void configureDetection () {}

	/** setMaxBlockSize (make = true) and releaseBuffers (false): the detection's block arrays. */
	virtual void makeDetectionBuffers (bool make) {}

	/** Once per hop inside the polar conversion: power[0 .. bins) is the frame's (tapered) power
	    spectrum, about to become the magnitudes. Audio thread. */
	virtual void loadPowerSpectrum (const double* power, int32_t bins) {}

	/** Once per hop after the transient test, before updateHarmonyRatio and the phase
	    propagation: analysis (), magnitudes (tapered), maxBin, the peak lists, dcMagnitude and
	    the flags describe this hop's frame. */
	virtual void detectPitch () {}

private:
	int32_t capacityFactor = 0;   // rate factor the rate-dependent buffers were made for
	int32_t ringStart = 0;        // where the current frame starts in inputRing
	int32_t accumulatorStart = 0; // where the overlap-add's entry 0 lies in outputAccumulator
	int32_t blockLength = 0;      // n of the last setMaxBlockSize
	bool blockArraysWanted = false;
	// N = 2048 f and 4096 f, prepared by setSampleRate.
	AnalysisFft analysisFftBySize[2];
	SplitRealFft<T> synthesisFftBySize[2];
	AlignedArray<T> shareScratch; // a grain's envelope before resampling; a train's weights
	AlignedArray<LockRegion> lockRegionList; // this hop's regions
	AlignedArray<double> regionRotation;     // per region: R, and its cosine and sine
	AlignedArray<double> regionCosine;
	AlignedArray<double> regionSine;

	template <typename U>
	static void clearRange (U* p, int32_t n)
	{
		if (p && n > 0)
			std::memset (static_cast<void*> (p), 0, sizeof (U) * static_cast<size_t> (n));
	}

	// Lengths for the largest mode at rate factor f (g = 2 f).
	int32_t frameCapacity () const { return kBaseFftSize * 2 * capacityFactor; }
	int32_t grainCapacity () const { return 2 * kBaseFftSize * 2 * capacityFactor; }
	int32_t hopCapacity () const { return kBaseHop * 2 * capacityFactor; }

	bool buffersReady () const { return fftSize > 0 && !dryBlock.empty () && !magnitudes.empty () && blockLength > 0; }

	void makeRateBuffers (int32_t f)
	{
		if (f == capacityFactor)
			return;
		capacityFactor = f;
		const auto frames = static_cast<size_t> (frameCapacity ());
		// Room for the frame to slide a whole frame on before its samples move back (see runHop).
		inputRing.allocate (2 * frames + static_cast<size_t> (hopCapacity ()));
		// Room for the accumulator's start to slide as far again before its entries move back.
		outputAccumulator.allocate (static_cast<size_t> (2 * (grainCapacity () + hopCapacity ())));
		frameBuffer.allocate (static_cast<size_t> (grainCapacity ()));
		spectrum.allocate (frames);
		prevMagnitudes.allocate (frames / 2);
		rotations.allocate (frames / 2);
		analysisSpectra.allocate (2 * static_cast<size_t> (analysisStride ()));
		analysisWindow.allocate (frames);
		synthesisWindowBase.allocate (frames);
		synthesisWindow.allocate (frames);
		piRamp.allocate (frames);
		piRampReversed.allocate (frames);
		grainWindow.allocate (static_cast<size_t> (kBaseGrain * 2 * f));
		halfGrainWindow.allocate (static_cast<size_t> (kBaseGrain * 2 * f));
		phaseAdvance.allocate (frames / 2);
		shareAccumulator.allocate (static_cast<size_t> (2 * (grainCapacity () + hopCapacity ())));
		for (FadingPath& path : fadingPaths)
		{
			path.accumulator.allocate (static_cast<size_t> (grainCapacity () + hopCapacity ()));
			path.dirty = 0; // the new array is zero
			path.end ();
		}
		chunkWet.allocate (static_cast<size_t> (2 * hopCapacity ()));
		chunkGains.allocate (static_cast<size_t> (hopCapacity ()));
		grainShare.allocate (static_cast<size_t> (grainCapacity ()));
		transientGrainShare.allocate (static_cast<size_t> (grainCapacity ()));
		passThroughShare.allocate (static_cast<size_t> (kBaseGrain * 2 * f));
		shareScratch.allocate (frames);
		for (int32_t i = 0; i < 2; ++i)
		{
			analysisFftBySize[i].setup (kBaseFftSize * (i + 1) * f);
			synthesisFftBySize[i].setup (kBaseFftSize * (i + 1) * f);
		}
		// New arrays hold no window: the next configure must rebuild everything.
		fftSize = 0;
		grainLength = 0;
		accumulatorUsed = 0;
		accumulatorDirty = 0;
		accumulatorStart = 0;
		if (blockArraysWanted)
		{
			releaseBlockArrays ();
			makeBlockArrays ();
		}
	}

	void releaseBlockArrays ()
	{
		binAboveFloor.release ();
		peakBins.release ();
		regionBounds.release ();
		magnitudes.release ();
		lockRegionList.release ();
		regionRotation.release ();
		regionCosine.release ();
		regionSine.release ();
		wetBlock.release ();
		dryBlock.release ();
		fadingSum.release ();
		levelGains.release ();
		phaseWork.release ();
	}

	void makeBlockArrays ()
	{
		if (capacityFactor == 0)
			return; // made by setSampleRate once the sizes are known
		const auto frames = static_cast<size_t> (frameCapacity ());
		if (binAboveFloor.empty ())
			binAboveFloor.allocate (frames / 2);
		binAboveFloor[0] = 0;
		if (peakBins.empty ())
			peakBins.allocate (frames / 4);
		if (regionBounds.empty ())
			regionBounds.allocate (frames / 4 + 1);
		if (magnitudes.empty ())
			magnitudes.allocate (frames / 2);
		// A region per peak and one more, rounded up to the four lanes of the rotations.
		const size_t regionCount = frames / 4 + 4;
		if (lockRegionList.empty ())
			lockRegionList.allocate (regionCount);
		for (AlignedArray<double>* a : {&regionRotation, &regionCosine, &regionSine})
			if (a->empty ())
				a->allocate (regionCount);
		const auto block = static_cast<size_t> (std::max (blockLength, 0));
		const size_t wetLength = std::max (static_cast<size_t> (grainCapacity ()), block);
		if (wetBlock.size () < wetLength)
			wetBlock.allocate (wetLength);
		if (block > 0 && dryBlock.size () < block)
			dryBlock.allocate (block);
		if (block > 0 && fadingSum.size () < block)
			fadingSum.allocate (block);
		if (block > 0 && levelGains.size () < block)
			levelGains.allocate (block);
		if (phaseWork.empty ())
			phaseWork.allocate (frames);
	}

	void clearBlockArrays ()
	{
		// Steps read some of these before writing them (the peak lists at the top of the
		// spectrum, the scratch), so they start from zero after every configure.
		magnitudes.clear ();
		phaseWork.clear ();
		peakBins.clear ();
		regionBounds.clear ();
		binAboveFloor.clear ();
	}

	/** The spectrum entries of one hop's analysis, with room to keep the vectors aligned. */
	int32_t analysisStride () const { return frameCapacity () / 2 + 2; }

	/** The tapered magnitudes' ramp on the rebuilt spectrum: the bins that the polar conversion
	    tapered (below the kept band it saw) take the same factors. */
	void taperRebuiltSpectrum ()
	{
		if (taperEdge <= 0)
			return;
		const int32_t taper = std::min (taperBins, taperEdge);
		for (int32_t j = 1; j < taper; ++j)
			if (taperEdge - j < keptBins)
				spectrum[taperEdge - j] *= taperFactor (j, taper);
	}

	/** The per-bin band's rotations (bins lowBins .. lockStartBin, each its own lock: the same
	    rule as a region's) into work, from the history before the regions change it. */
	void lowBandRotations (double* work) const
	{
		const Complex* X = analysis ();
		const double D = effectiveRatio;
		for (int32_t k = lowBins; k < lockStartBin; ++k)
		{
			const double ph = std::atan2 (X[k].imag (), X[k].real ());
			const double prev = previousPhase (k);
			const double adv = phaseAdvance[k];
			const double inst = adv + wrapPhase (ph - prev - adv);
			work[k] = D * inst + wrapPhase (prev + rotations[k]) - ph;
		}
	}

	/** The per-bin band's rotations from work into the history and, when rebuilding, the
	    spectrum. */
	void applyLowBand (const double* work, bool rebuild)
	{
		const Complex* X = analysis ();
		for (int32_t k = lowBins; k < std::min (lockStartBin, keptBins); ++k)
		{
			rotations[k] = work[k];
			if (rebuild)
				spectrum[k] = X[k] * Complex (std::cos (work[k]), std::sin (work[k]));
		}
	}

	/** The shares of this geometry's grains. A frame of a steady sine comes back from the
	    transforms as the sine under the analysis window, times fftSize; its grain is that under
	    the synthesis window, resampled like the grain. A transient frame is the plain input times
	    fftSize; a pass-through grain is the input under halfGrainWindow. */
	void buildGrainShares ()
	{
		const int32_t d = grainLength;
		const int32_t m = outputGrainLength;
		const T* synthesis = synthesisWindow.data ();
		const T* analysis = analysisWindow.data () + grainOffset;
		const T n = T (fftSize);
		T* scratch = shareScratch.data ();
		for (int32_t i = 0; i < d; ++i)
			scratch[i] = synthesis[i] * n * analysis[i];
		resampleEnvelope (grainShare.data (), scratch);
		for (int32_t i = 0; i < d; ++i)
			scratch[i] = synthesis[i] * n;
		resampleEnvelope (transientGrainShare.data (), scratch);
		trainWeight (scratch, grainShare.data (), m);
		divideByTrain (grainShare.data (), m, scratch);
		divideByTrain (transientGrainShare.data (), m, scratch);
		std::memcpy (passThroughShare.data (), halfGrainWindow.data (), sizeof (T) * static_cast<size_t> (minGrainLength));
		trainWeight (scratch, passThroughShare.data (), minGrainLength);
		divideByTrain (passThroughShare.data (), minGrainLength, scratch);
	}

	/** A grain envelope of grainLength samples as the grain is resampled (copied when D = 1). */
	void resampleEnvelope (T* dst, const T* src) const
	{
		if (effectiveRatio != 1.0)
			frameResampler.resampleScalar (dst, src);
		else
			std::memcpy (dst, src, sizeof (T) * static_cast<size_t> (grainLength));
	}

	/** train[p] = sum of envelope[p + j hop] (p < hopSize): the weight at phase p of grains that
	    start every hop. */
	void trainWeight (T* train, const T* envelope, int32_t length) const
	{
		for (int32_t p = 0; p < hopSize; ++p)
		{
			T sum = 0;
			for (int32_t i = p; i < length; i += hopSize)
				sum += envelope[i];
			train[p] = sum;
		}
	}

	/** envelope[i] over the train's weight at its phase (0 where the train has none). */
	void divideByTrain (T* envelope, int32_t length, const T* train) const
	{
		for (int32_t i = 0; i < length; ++i)
		{
			const T w = train[i % hopSize];
			envelope[i] = w > T (0) ? envelope[i] / w : T (0);
		}
	}

	/** The accumulator is about to mix grains of two geometries: normalise until the old ones have
	    played and the new ones have built up their steady train. Nothing to do while nothing
	    sounds (after reset). */
	void beginLevelTransition ()
	{
		if (accumulatorDirty <= 0)
			return;
		const int32_t old = std::max (accumulatorDirty, accumulatorUsed);
		const int32_t settle = std::max (old, hopSize + outputGrainLength) + hopSize;
		levelTransition = std::max (levelTransition, settle);
	}

	/** The main path's grains and filters, made for ratio, move to a free fading path (with every
	    path busy, the two nearest in ratio, the main one included, are joined first); the main
	    accumulator is left empty and its filter states zero. */
	void moveToFadingPath (double ratio)
	{
		const int32_t used = std::max (accumulatorUsed, accumulatorDirty);
		T* acc = accumulator ();
		FadingPath* target = nullptr;
		for (FadingPath& path : fadingPaths)
			if (!path.active)
				target = &path;
		if (!target)
		{
			// The nearest pair in log ratio; index kFadingPaths stands for the main path.
			auto distance = [&] (int32_t a, int32_t b) {
				const double ra = a < kFadingPaths ? fadingPaths[a].ratio : ratio;
				const double rb = b < kFadingPaths ? fadingPaths[b].ratio : ratio;
				return std::fabs (std::log (ra / rb));
			};
			int32_t pairA = 0, pairB = 1;
			for (int32_t a = 0; a < kFadingPaths; ++a)
				for (int32_t b = a + 1; b <= kFadingPaths; ++b)
					if (distance (a, b) < distance (pairA, pairB))
					{
						pairA = a;
						pairB = b;
					}
			if (pairB < kFadingPaths)
			{
				// The older of two fading paths joins the newer one, which is then free.
				FadingPath* older = &fadingPaths[pairA];
				FadingPath* newer = &fadingPaths[pairB];
				if (older->age > newer->age)
					std::swap (older, newer);
				newer->join (older->accumulator.data (), older->dirty, older->cutState, older->boostState, older->peak);
				older->end ();
				target = older;
			}
			else
				target = &fadingPaths[pairA]; // the main path joins it below
		}

		// The guard's scale: the largest of the grains' samples still to play.
		const T peak = vec::absMax (acc, used);
		if (target->active)
			target->join (acc, used, cutState, boostState, peak);
		else
		{
			std::memcpy (target->accumulator.data (), acc, sizeof (T) * static_cast<size_t> (used));
			std::copy (cutState, cutState + 3, target->cutState);
			std::copy (boostState, boostState + 3, target->boostState);
			target->peak = peak;
			target->dirty = used;
			target->active = true;
		}
		// The main path's design, the newer one, goes with it.
		target->cut = cutCoefficients;
		target->boost = boostCoefficients;
		target->ratio = ratio;
		target->age = fadingAge++;
		target->ringOut = FadingPath::kRingOutPerRate * rateFactor;
		clearRange (acc, used);
		cutState[0] = cutState[1] = cutState[2] = 0;
		boostState[0] = boostState[1] = boostState[2] = 0;
	}

	/** One chunk of n samples of every fading path: its grains times the wet gain (gains per
	    sample, or the constant wetGain when gains is null) through its filters into sum; then its
	    accumulator moves on by n. */
	void playFadingPaths (T* sum, int32_t n, const T* gains, T wetGain)
	{
		T* wet = chunkWet.data ();
		T* filtered = wet + hopSize;
		for (FadingPath& path : fadingPaths)
		{
			if (!path.active)
				continue;
			T* acc = path.accumulator.data ();
			if (gains)
				vec::multiply (wet, gains, acc, n);
			else
				vec::scale (wet, acc, wetGain, n);
			path.peak = std::max (path.peak, vec::absMax (wet, n));
			// A diverging filter restarts from zero and leaves the chunk unfiltered.
			const bool ok = runPostFilters (wet, filtered, n, T (2) * path.peak, path.cut, path.cutState, path.boost,
			                                path.boostState);
			vec::accumulate (sum, ok ? filtered : wet, n);

			if (path.dirty > n)
			{
				std::memmove (acc, acc + n, sizeof (T) * static_cast<size_t> (path.dirty - n));
				clearRange (acc + path.dirty - n, n);
				path.dirty -= n;
			}
			else
			{
				clearRange (acc, path.dirty);
				path.dirty = 0;
				path.ringOut -= n;
				if (path.ringOut <= 0 || path.rungOut ())
					path.end ();
			}
		}
	}

	/** Step 19 for the shares: the share of the grain just added at outputOffset (none for a
	    silent frame, whose grain is zero). */
	void addGrainShare (bool silentFrame)
	{
		const int32_t kind = passThroughGrain ? kPassThroughGrain : kWindowedGrain;
		if (lastGrainKind != kNoGrain && kind != lastGrainKind)
			beginLevelTransition ();
		lastGrainKind = kind;
		if (silentFrame)
			return;
		T* at = shares () + outputOffset;
		if (passThroughGrain)
			vec::accumulate (at, passThroughShare.data (), minGrainLength);
		else
			vec::accumulate (at, (flags & kTransientFrame) ? transientGrainShare.data () : grainShare.data (),
			                 outputGrainLength);
	}

	/** gains[i] = 1 over the summed shares of the first n accumulator entries where these exceed
	    1, else 1. */
	void overlapGains (T* gains, int32_t n)
	{
		const T* summed = shares ();
		for (int32_t i = 0; i < n; ++i)
			gains[i] = summed[i] > T (1) ? T (1) / summed[i] : T (1);
	}

	// One slice of at most blockLength samples: steps 4 to 25.
	void processSlice (T* buffer, int32_t count)
	{
		bool normalising = false; // levelGains hold this block's overlap gains
		// Fading paths begin between blocks only (they end inside one).
		bool fading = false;
		for (const FadingPath& path : fadingPaths)
			fading = fading || path.active;
		if (fading)
			clearRange (fadingSum.data (), count);
		inBlock = true;
		for (int32_t idx = 0; idx < count;)
		{
			// 4, 5: a chunk of at most one hop into the input ring; the dry path reads the input
			// delayed by exactly minGrainLength.
			const int32_t n = std::min (count - idx, hopSize);
			T* ring = frameInput ();
			std::memcpy (ring + inputWriteOffset + inputCount, buffer + idx, sizeof (T) * static_cast<size_t> (n));
			std::memcpy (dryBlock.data () + idx, ring + dryOffset - outputOffset, sizeof (T) * static_cast<size_t> (n));

			// 6: does a hop complete in this chunk?
			if (inputCount + n < hopSize)
				inputCount += n;
			else
			{
				inputCount = n - std::max (hopSize - inputCount, 0);
				runHop ();
			}

			// The overlap's level, applied after the post filters: a deep cut only cancels what it
			// has seen for a while, and a gain that falls within a hop would pass it.
			if (levelTransition > 0)
			{
				if (!normalising)
					std::fill (levelGains.data (), levelGains.data () + idx, T (1));
				normalising = true;
				overlapGains (levelGains.data () + idx, n);
			}
			else if (normalising)
				std::fill (levelGains.data () + idx, levelGains.data () + idx + n, T (1));

			// 21: mix.
			const T* acc = accumulator ();
			T* out = buffer + idx;
			T* dry = dryBlock.data () + idx;
			if (mixRamp.active)
			{
				T* gains = chunkGains.data ();
				for (int32_t i = 0; i < n; ++i)
				{
					mixRamp.next ();
					const T w = mixRamp.value;
					gains[i] = std::min (T (2) * w, T (1));
					out[i] = gains[i] * acc[i];
					dry[i] = std::min (T (2) - T (2) * w, T (1)) * dry[i];
				}
				if (fading)
					playFadingPaths (fadingSum.data () + idx, n, gains, T (0));
			}
			else
			{
				const T w = mixRamp.value;
				vec::mix (out, acc, dry, std::min (T (2) * w, T (1)), std::min (T (2) - T (2) * w, T (1)), n);
				if (fading)
					playFadingPaths (fadingSum.data () + idx, n, nullptr, std::min (T (2) * w, T (1)));
			}

			// 22: the accumulator moves on by n.
			const int32_t used = std::max (accumulatorUsed, accumulatorDirty);
			advanceAccumulators (n, used);
			accumulatorDirty = used - n;
			outputOffset = hopSize - inputCount;
			levelTransition = std::max (levelTransition - n, 0);

			idx += n;
		}
		inBlock = false;

		// 23: the wet peak bounds the post filters' band states.
		const T limit = T (2) * vec::absMax (buffer, count);

		// 24: post filters. A diverging filter leaves the block unfiltered.
		T* wet = wetBlock.data ();
		if (runPostFilters (buffer, wet, count, limit, cutCoefficients, cutState, boostCoefficients, boostState))
			std::memcpy (buffer, wet, sizeof (T) * static_cast<size_t> (count));
		if (fading)
			vec::accumulate (buffer, fadingSum.data (), count);
		if (normalising)
			vec::multiply (buffer, buffer, levelGains.data (), count);

		// 25: dry sum.
		vec::accumulate (buffer, dryBlock.data (), count);
	}

	// Steps 7 to 20 on the frame frameInput ()[0, fftSize).
	void runHop ()
	{
		const int32_t n = fftSize;
		T* frame = frameBuffer.data ();
		T* ring = frameInput ();

		// 7, 8: windowed frame and its level against the smoothed level of the frames before (the
		// float frame also goes to the double scratch, the transform's input).
		T level;
		if constexpr (std::is_same_v<T, double>)
			level = vec::windowFrame (frame, static_cast<double*> (nullptr), ring, analysisWindow.data (), n);
		else
			level = vec::windowFrame (frame, phaseWork.data (), ring, analysisWindow.data (), n);
		const T prev = smoothedLevel;
		if (prev != T (0))
			levelRatio = level / prev;
		else
			levelRatio = level != T (0) ? T (-1) : T (0);
		smoothedLevel = prev + T (0.3) * (level - prev);
		// A NaN or infinity would stay in the smoothed level for ever and keep every later frame
		// from being a transient; from 0 the next finite frame is one, and re-seeds the phases.
		if (!std::isfinite (smoothedLevel))
			smoothedLevel = 0;

		// 9: forward transform (the float frame goes through the double scratch). Nothing reads
		// the spectrum above binCount, so the transform leaves out its mirror image.
		if constexpr (std::is_same_v<T, double>)
			analysisFft.forwardHalf (frame, analysis ());
		else
			analysisFft.forwardHalf (phaseWork.data (), analysis ());

		// 10 to 13. The harmonizer base's own steps go in here: its polar form (power spectrum into
		// the detector's work spectrum) and peak search inside toPolar and findPeaks under
		// kHarmonizerBase, its detection and harmony ratio after the transient test, so that
		// propagatePhases and the synthesis use this hop's ratio.
		toPolar ();
		findPeaks ();
		detectTransient ();
		if constexpr (kHarmonizerBase)
		{
			detectPitch ();
			updateHarmonyRatio ();
		}
		// The grain is the frame's resynthesis unless the frame is a transient (the plain input)
		// or the pass-through takes the input: then the phases still go on (the history of later
		// hops), but the spectrum is neither rebuilt nor transformed back.
		const bool transient = (flags & kTransientFrame) != 0;
		const bool resynthesis = !transient && !passThroughDue ();
		propagatePhases (resynthesis);

		if (resynthesis)
		{
			// 15: nothing above the kept band may alias when the grain is compressed.
			if (flags & kShiftingUp)
				clearRange (spectrum.data () + keptBins, binCount - keptBins);

			// 16: inverse transform (x fftSize); the grain is the frame's last grainLength
			// samples.
			synthesisFft.inverse (spectrum.data (), frame, transformWork ());
		}
		else if (transient && !passThroughDue ())
		{
			// 17: a transient frame is the plain input, at the transform's scale (its grain part).
			vec::scale (frame + grainOffset, ring + grainOffset, T (n), n - grainOffset);
		}

		// 18, 19: the grain, added where the first input sample after this frame plays.
		const T* grain = synthesizeFrame ();
		vec::accumulate (accumulator () + outputOffset, grain, outputGrainLength);
		addGrainShare (level == T (0));
		accumulatorDirty = std::max (accumulatorDirty, outputOffset + outputGrainLength);

		// 20: the input moves on by one hop. The frame's start slides along the buffer, and only
		// when the next frame and a hop would pass its end do the samples not yet consumed (the
		// next frame's first inputWriteOffset and the inputCount of its hop) move back to the
		// start: once every fftSize / hopSize hops.
		ringStart += hopSize;
		if (ringStart + fftSize + hopSize > static_cast<int32_t> (inputRing.size ()))
		{
			std::memmove (inputRing.data (), inputRing.data () + ringStart,
			              sizeof (T) * static_cast<size_t> (inputWriteOffset + inputCount));
			ringStart = 0;
		}
	}

	/** The float transforms' scratch (N / 2 + 1 complex floats in the double scratch, which is
	    free while a transform runs). */
	std::complex<T>* transformWork () { return reinterpret_cast<std::complex<T>*> (phaseWork.data ()); }

	/** The current frame's first sample in inputRing. */
	T* frameInput () { return inputRing.data () + ringStart; }

	/** Entry 0 of the overlap-add (the next output sample) in outputAccumulator, and the same
	    entry of the summed shares. */
	T* accumulator () { return outputAccumulator.data () + accumulatorStart; }
	T* shares () { return shareAccumulator.data () + accumulatorStart; }

	/** Step 22 for both accumulators, used entries in use: the n played entries are cleared and
	    the start slides on by n. Only when the longest grain from the new start would pass the
	    arrays' end do the entries in use move back to the beginning (the slots they leave are
	    cleared): about once per 8192 samples at 48 kHz. Every entry outside the entries in use
	    stays zero. */
	void advanceAccumulators (int32_t n, int32_t used)
	{
		clearRange (accumulator (), n);
		clearRange (shares (), n);
		accumulatorStart += n;
		const int32_t live = used - n;
		if (accumulatorStart + grainCapacity () + hopCapacity () > static_cast<int32_t> (outputAccumulator.size ()))
		{
			for (AlignedArray<T>* a : {&outputAccumulator, &shareAccumulator})
			{
				T* base = a->data ();
				std::memmove (base, base + accumulatorStart, sizeof (T) * static_cast<size_t> (live));
				clearRange (base + live, accumulatorStart); // up to the old end of the entries in use
			}
			accumulatorStart = 0;
		}
	}
};

} // namespace Tamso
