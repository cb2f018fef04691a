#pragma once
// CResampleStage: one resampling stage of the chain. Stage A interpolates the host-rate signal by
// the host's up-factor (always 1, so it never runs), stage B decimates by F = 2, 4, 8 or 16 to the
// internal rate (below 65536 Hz), stage C interpolates back to the host rate in place, followed by
// a second-order Butterworth post filter. Each stage owns its FIR filter (CFftConvolver).
//
// Grid phase: the decimating stage keeps the samples at stream positions 0, F, 2F, ... counted
// from the last flush, and the interpolating stage puts the internal-rate samples back at the same
// positions. Both keep the stream position modulo F in their filter's decimationPhase and advance it
// by every block's length, also while settled and skipping work, so that any sequence of block
// lengths gives the same output as one long block. (With block lengths that are multiples of F the
// phase stays 0 and the grid is 0, F, 2F, ... of every block.)
//
// Threads: configureResamplingStages, setMaxBlockSize and releaseBuffers run on set-up threads;
// configureResamplingStages also runs on the audio thread when only the filter phase changes, and
// then allocates nothing. process and flush run on the audio thread and never allocate.

#include "dsp/FftConvolver.h"
#include "dsp/ResamplingKernelTable.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Tamso {

enum ResampleStageFlags : int32_t
{
	kStageActive = 0x1,
	kStagePostFilter = 0x2,
};

/** Stage latency in samples at the filter's rate (the index of the kernel's largest tap). */
inline int32_t resamplingLatency (int32_t factor, bool minimumPhase)
{
	switch (factor)
	{
		case 2: return minimumPhase ? 4 : 31;
		case 4: return minimumPhase ? 9 : 63;
		case 8: return minimumPhase ? 19 : 127;
		case 16: return minimumPhase ? 38 : 255;
		default: return 0;
	}
}

template <typename T>
class CResampleStage
{
public:
	/** upsampler: true for an interpolating stage (A, C), false for the decimating stage (B). */
	explicit CResampleStage (bool upsampler) : isUpsampler (upsampler ? 1 : 0), filter (upsampler) {}

	CResampleStage (const CResampleStage&) = delete;
	CResampleStage& operator= (const CResampleStage&) = delete;

	//------------------------------------------------------------------------------------------
	// Configuration

	/** Configures an interpolating stage: type 3, 4, 5, 6 = factor 16, 8, 4, 2 (factorOverride, when
	    not 0, replaces the factor). latency: samples at the output rate. designRate: the rate (Hz) the
	    post filter is designed for. */
	void setType (int32_t type, bool minimumPhase, float& latency, int32_t designRate, int32_t factorOverride)
	{
		factor = type == 3 ? 16 : type == 4 ? 8 : type == 5 ? 4 : 2;
		if (factorOverride != 0)
			factor = factorOverride;
		factorMask = factor - 1;
		flags |= kStagePostFilter;
		if (!isUpsampler)
			flags &= ~kStagePostFilter;
		latency = static_cast<float> (resamplingLatency (factor, minimumPhase));
		loadFilter (type, minimumPhase);
		if (flags & kStagePostFilter)
			designPostFilter (designRate);
	}

	/** Loads the kernel for the stage's factor and the phase (scale factor for an interpolating
	    stage, which restores the level the zero-stuffing took), activates and flushes the stage. */
	void loadFilter (int32_t type, bool minimumPhase)
	{
		(void) type; // the factor, set from the type, selects the kernel
		const ResamplingKernelTable& table = ResamplingKernelTable::get (factor, minimumPhase);
		const T* tapTable;
		if constexpr (std::is_same_v<T, float>)
			tapTable = table.floatTaps;
		else
			tapTable = table.taps;
		filter.setKernel (static_cast<uint64_t> (table.tapCount), table.spectrum, tapTable,
		                  isUpsampler ? static_cast<T> (factor) : T (1));
		tailLength = filter.tailLength;
		silentCount = 0;
		flags |= kStageActive;
		flush ();
	}

	/** Post filter for designRate (Hz): a second-order Butterworth low-pass at 42336 Hz (0.96 x
	    44100), bilinear with its frequency scale matched at 20 kHz; both angles limited to 0.96 pi.
	    The float stage designs in single precision. */
	void designPostFilter (int32_t designRate)
	{
		using R = T; // the design runs in the stage's precision
		const R r = static_cast<R> (designRate);
		const R limit = static_cast<R> (3.015928947446201);
		R w = static_cast<R> (125663.70614359173) / r;
		R h = static_cast<R> (266004.93316475494) / r;
		if (w > limit)
			w = limit;
		if (h > limit)
			h = limit;
		const R cw = std::cos (w);
		const R sw = std::sin (w);
		const R o = h * h * (R (1) - cw);
		const R m = w * w * (R (1) + cw);
		const R l = static_cast<R> (1.4142135623730951) * h * w * sw;
		const R g = R (1) / (o + m + l);
		b0 = g * o;
		b2 = b0;
		b1 = R (2) * b0;
		a1 = R (2) * g * (o - m);
		a2 = g * (o + m - l);
	}

	/** Makes the stage inactive with the settings of a stage that passes its block (factor 1, no
	    post filter, settled); the filter keeps its kernel and buffers. */
	void deactivateAsPassThrough ()
	{
		factor = 1;
		factorMask = 0;
		flags = 0;
		b0 = 1;
		b1 = b2 = a1 = a2 = 0;
		s1 = s2 = 0;
		settled = 1;
		tailLength = 0;
		silentCount = 0;
	}

	//------------------------------------------------------------------------------------------
	// Buffers (set-up thread)

	/** For the host's maximum block size: the filter's form for its block length (n x factor for an
	    interpolating stage, n / factor for the decimating one) and its tail array. */
	void setMaxBlockSize (uint64_t hostMaxBlock)
	{
		const uint64_t f = static_cast<uint64_t> (factor);
		filter.chooseForm (isUpsampler ? hostMaxBlock * f : hostMaxBlock / f);
	}

	/** Frees the filter's tail array. */
	void releaseBuffers () { filter.releaseTail (); }

	//------------------------------------------------------------------------------------------
	// Audio thread

	/** Clears the stage's signal state unless it has settled; the grid restarts at 0 either way, so
	    that stages B and C, flushed together, keep one grid. */
	void flush ()
	{
		filter.decimationPhase = 0;
		if (settled)
			return;
		settled = 1;
		silentCount = 0;
		if (flags & kStagePostFilter)
			s1 = s2 = 0;
		filter.validTail = 0;
	}

	/** Runs one block. Interpolating stage: count input samples in output (in place; keepLength
	    keeps count output samples, else count x factor). Decimating stage: count input samples,
	    outCount kept samples written to output (which may be the input). Returns true when the
	    stage is settled and did nothing; an inactive stage returns silentIn. */
	bool process (T* output, T* input, int32_t count, bool silentIn, int32_t& outCount, bool clearOutput, bool keepLength)
	{
		outCount = count;
		if (!(flags & kStageActive))
		{
			flush ();
			return silentIn;
		}
		const int32_t phase = filter.decimationPhase;
		const int32_t first = (factor - phase) & factorMask; // first grid position of this block
		int32_t n;
		if (isUpsampler)
			n = keepLength ? count : count * factor;
		else
			n = count > first ? (count - first + factorMask) / factor : 0;
		outCount = n;
		const int32_t streamLength = isUpsampler ? n : count;

		if (silentIn && settled)
		{
			if (clearOutput && n > 0)
				std::memset (output, 0, sizeof (T) * static_cast<size_t> (n));
			filter.decimationPhase = (phase + streamLength) & factorMask;
			return true;
		}

		if (isUpsampler)
		{
			stuffZeros (output, input, n, first);
			filter.process (output, n, factor, first);
			if (flags & kStagePostFilter)
				runPostFilter (output, n);
		}
		else
		{
			filter.process (input, count, factor, first);
			for (int32_t i = 0; first + i * factor < count; ++i)
				output[i] = input[first + i * factor];
		}
		filter.decimationPhase = (phase + streamLength) & factorMask;

		if (!silentIn)
		{
			settled = 0;
			silentCount = 0;
			return false;
		}
		silentCount += streamLength;
		if (silentCount >= tailLength)
		{
			settled = 1;
			if (flags & kStagePostFilter)
				s1 = s2 = 0;
			// The tail now holds only the response to silence; the decimating form rewrites only
			// the entries of its own grid class, and skipped blocks may move the grid, so the
			// other entries must not come back when signal returns.
			filter.validTail = 0;
		}
		return false;
	}

	//------------------------------------------------------------------------------------------
	// Fields, in the order of the stage's description

	uint8_t isUpsampler;
	int32_t factor = 1;
	int32_t factorMask = 0;
	int32_t flags = 0;
	CFftConvolver<T> filter;
	T b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
	T s1 = 0, s2 = 0;
	uint8_t settled = 1;
	int32_t tailLength = 0;
	int32_t silentCount = 0;

private:
	// Input sample k goes to position first + k F (k = 0, 1, ... while below n), zeros elsewhere.
	// Working from the last sample down keeps each input sample readable until it is moved (in place).
	void stuffZeros (T* output, const T* input, int32_t n, int32_t first)
	{
		const int32_t samples = n > first ? (n - first + factorMask) / factor : 0;
		for (int32_t k = samples - 1; k >= 0; --k)
		{
			const int32_t p = first + k * factor;
			const T v = input[k];
			const int32_t end = std::min (p + factor, n);
			for (int32_t z = p + 1; z < end; ++z)
				output[z] = T (0);
			output[p] = v;
		}
		for (int32_t z = 0; z < first && z < n; ++z)
			output[z] = T (0);
	}

	// Transposed direct form II; a non-finite state (an overflow, or a NaN that came in) is cleared
	// at the end of the block so that it cannot stay in the recursion.
	void runPostFilter (T* x, int32_t n)
	{
		T z1 = s1, z2 = s2;
		const T c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
		for (int32_t i = 0; i < n; ++i)
		{
			const T in = x[i];
			const T y = c0 * in + z1;
			z1 = c1 * in - d1 * y + z2;
			z2 = c2 * in - d2 * y;
			x[i] = y;
		}
		if (!std::isfinite (z1) || !std::isfinite (z2))
			z1 = z2 = 0;
		s1 = z1;
		s2 = z2;
	}
};

/** Configures stages A, B and C for the host rate and filter phase: writes the up-sampled and
    internal rates and adds each stage's latency (seconds, accumulated in single precision) to
    latencySeconds. Set-up thread; also the audio thread on a filter-phase change, where the tap
    counts stay the same and nothing is allocated. */
template <typename T>
void configureResamplingStages (CResampleStage<T>& stageA, CResampleStage<T>& stageB, CResampleStage<T>& stageC,
                                int32_t hostRate, int32_t upFactor, bool minimumPhase,
                                int32_t& upsampledRate, int32_t& internalRate, float& latencySeconds)
{
	// Step A: the up-sampling stage never runs (upFactor is 1).
	upsampledRate = hostRate * upFactor;
	stageA.flags &= ~kStageActive;

	// Step B: decimate to below 65536 Hz.
	const int32_t R = upsampledRate;
	if (R < 65536)
	{
		stageB.deactivateAsPassThrough ();
		internalRate = hostRate;
	}
	else
	{
		const int32_t F = R < 131072 ? 2 : R < 262144 ? 4 : R < 524288 ? 8 : 16;
		internalRate = R / F;
		stageB.factor = F;
		stageB.factorMask = F - 1;
		stageB.flags &= ~kStagePostFilter;
		const ResamplingKernelTable& table = ResamplingKernelTable::get (F, minimumPhase);
		const T* tapTable;
		if constexpr (std::is_same_v<T, float>)
			tapTable = table.floatTaps;
		else
			tapTable = table.taps;
		stageB.filter.setKernel (static_cast<uint64_t> (table.tapCount), table.spectrum, tapTable, T (1));
		stageB.tailLength = stageB.filter.tailLength;
		stageB.silentCount = 0;
		stageB.flags |= kStageActive;
		stageB.flush ();
		latencySeconds += static_cast<float> (resamplingLatency (F, minimumPhase)) / static_cast<float> (R);
	}

	// Step C: interpolate back to the host rate.
	const int32_t F = hostRate / internalRate;
	if (F == 1)
		stageC.flags &= ~kStageActive;
	else if (F == 2 || F == 4 || F == 8 || F == 16)
	{
		const int32_t type = F == 2 ? 6 : F == 4 ? 5 : F == 8 ? 4 : 3;
		float latency = 0;
		stageC.setType (type, minimumPhase, latency, hostRate, 0);
		latencySeconds += latency / static_cast<float> (hostRate);
	}
}

} // namespace Tamso
