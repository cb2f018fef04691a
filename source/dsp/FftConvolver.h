#pragma once
// CFftConvolver: the FIR filter of one resampling stage (anti-imaging for an interpolating stage,
// anti-aliasing for the decimating one), loaded from a ResamplingKernelTable entry. Three kernels:
//  - overlap-add FFT convolution of chunks of up to N samples (2N-point transforms, double);
//  - a sparse direct form for zero-stuffed input that reads only the samples on the grid;
//  - a decimating direct form that computes only the outputs on the grid.
// The direct forms work in the sample type with the sample type's taps. Which form runs is chosen
// for the host's maximum block size by chooseForm().
//
// The grid: positions of a block where the stuffed input is non-zero (interpolating) or whose output
// is kept (decimating). They are gridOffset, gridOffset + F, ... in every chunk; the stage derives
// gridOffset from its running phase so that any split of the stream into blocks sees one grid.
//
// Threads: setKernel, allocateBuffers, chooseForm and releaseTail run on set-up threads, except that
// setKernel also runs on the audio thread when only the filter phase changes (same tap count): then
// it copies in place and allocates nothing. The convolve functions run on the audio thread and never
// allocate.

#include "dsp/AlignedArray.h"
#include "dsp/RealFft.h"

#include <immintrin.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Tamso {

template <typename T>
class CFftConvolver
{
public:
	using Complex = std::complex<double>;

	explicit CFftConvolver (bool upsampler) : isUpsampler (upsampler ? 1 : 0) {}

	CFftConvolver (const CFftConvolver&) = delete;
	CFftConvolver& operator= (const CFftConvolver&) = delete;

	/** Loads N taps (tapTable) and their packed 2N-point spectrum, both multiplied by scale.
	    Resets decimationPhase and validTail. Allocates only when N differs from the current one. */
	void setKernel (uint64_t count, const double* spectrumTable, const T* tapTable, T scale)
	{
		const bool sameSize = tapCountCopy == count && taps.size () == count;
		tapCountCopy = count;
		tapCount = static_cast<int32_t> (count);
		const int32_t newFftSize = 2 * tapCount;
		if (newFftSize != fftSize)
		{
			fftSize = newFftSize;
			nyquistBin = fftSize / 2;
			kernelSpectrum.allocate (static_cast<size_t> (fftSize));
			swappedKernelSpectrum.allocate (static_cast<size_t> (fftSize));
			allocateBuffers ();
		}
		blockSize = fftSize - tapCount;

		// The 1/fftSize of the unnormalised inverse transform is folded into the kernel.
		const double s = static_cast<double> (scale) / fftSize;
		double* a = kernelSpectrum.data ();
		double* b = swappedKernelSpectrum.data ();
		a[0] = s * spectrumTable[0];
		a[1] = s * spectrumTable[1];
		b[0] = -s * spectrumTable[1];
		b[1] = s * spectrumTable[0];
		for (int32_t k = 1; k < nyquistBin; ++k)
		{
			const double re = s * spectrumTable[2 * k];
			const double im = s * spectrumTable[2 * k + 1];
			a[2 * k] = re;
			a[2 * k + 1] = -im;
			b[2 * k] = im;
			b[2 * k + 1] = re;
		}

		if (!sameSize)
		{
			taps.allocate (count);
			reversedTaps.allocate (count);
		}
		for (int32_t i = 0; i < tapCount; ++i)
			taps[static_cast<size_t> (i)] = scale == T (1) ? tapTable[i] : tapTable[i] * scale;
		for (int32_t i = 0; i < tapCount; ++i)
			reversedTaps[static_cast<size_t> (i)] = taps[static_cast<size_t> (tapCount - 1 - i)];

		tailLength = tapCount - 1;
		if (!tail.empty () && tail.size () != static_cast<size_t> (tailLength))
			tail.allocate (static_cast<size_t> (tailLength));
		decimationPhase = 0;
		validTail = 0;
	}

	/** (Re)allocates the work arrays for fftSize points and sets the transform up. Set-up thread. */
	void allocateBuffers ()
	{
		work.allocate (static_cast<size_t> (fftSize));
		spectrumWork.allocate (static_cast<size_t> (fftSize));
		if constexpr (std::is_same_v<T, float>)
			scratch.allocate (static_cast<size_t> (fftSize));
		if (fft.size () != fftSize)
			fft.setup (fftSize);
	}

	/** Direct-form threshold for this tap count and sample type: the direct forms run for filter
	    block lengths up to it, the FFT form above. */
	static uint64_t directFormThreshold (int32_t count)
	{
		constexpr bool isDouble = std::is_same_v<T, double>;
		switch (count)
		{
			case 64: return isDouble ? 52u : 4294967295u;
			case 128: return isDouble ? 50u : 4294967295u;
			case 256: return isDouble ? 43u : 119u;
			case 512: return isDouble ? 44u : 104u;
			default: return 0;
		}
	}

	/** Chooses the form for filter blocks of `length` samples and makes a missing tail array.
	    Set-up thread. */
	void chooseForm (uint64_t length)
	{
		directForm = directFormThreshold (tapCount) >= length ? 1 : 0;
		if (tail.empty () && tailLength != 0)
			tail.allocate (static_cast<size_t> (tailLength));
		decimationPhase = 0;
		validTail = 0;
	}

	/** Frees the tail array (the host's buffer release). Set-up thread. */
	void releaseTail () { tail.release (); }

	/** True once a kernel and a tail array exist, so that blocks can be filtered. */
	bool ready () const { return tapCount > 0 && !tail.empty (); }

	/** Filters x[0..count-1] in place, in chunks of at most blockSize samples, with the form chosen
	    by chooseForm. gridOffset (0..factor-1) is the block's first grid position. */
	void process (T* x, int32_t count, int32_t factor, int32_t gridOffset)
	{
		for (int32_t done = 0; done < count;)
		{
			const int32_t c = std::min (blockSize, count - done);
			// Chunks start at multiples of N (itself a multiple of F), so every chunk keeps the
			// block's grid offset; computed anyway in case a chunk length ever is not.
			const int32_t offset = ((gridOffset - done) % factor + factor) % factor;
			if (directForm)
				convolveDirect (x + done, c, factor, offset);
			else
				convolveFft (x + done, c);
			validTail = tailLength;
			done += c;
		}
	}

	/** Overlap-add FFT convolution of chunk[0..count-1] (1 <= count <= blockSize), in place. */
	void convolveFft (T* chunk, int32_t count)
	{
		T* w = work.data ();
		std::copy (chunk, chunk + count, w);
		std::fill (w + count, w + fftSize, T (0));
		double* timeDomain;
		if constexpr (std::is_same_v<T, float>)
		{
			timeDomain = scratch.data ();
			for (int32_t i = 0; i < fftSize; ++i)
				timeDomain[i] = static_cast<double> (w[i]);
		}
		else
			timeDomain = w;
		Complex* spectrum = spectrumWork.data ();
		fft.forward (timeDomain, spectrum);
		multiplySpectrum (reinterpret_cast<double*> (spectrum));
		fft.inverse (spectrum, timeDomain);
		if constexpr (std::is_same_v<T, float>)
			for (int32_t i = 0; i < fftSize; ++i)
				w[i] = static_cast<float> (timeDomain[i]);
		for (int32_t i = 0; i < validTail; ++i)
			w[i] += tail[static_cast<size_t> (i)];
		std::copy (w, w + count, chunk);
		std::copy (w + count, w + count + tailLength, tail.data ());
	}

	/** Direct form on chunk[0..count-1]: the sparse interpolating form (input non-zero only on the
	    grid) when isUpsampler is 1, else the decimating form (outputs computed only on the grid). */
	void convolveDirect (T* chunk, int32_t count, int32_t factor, int32_t gridOffset = 0)
	{
		if (!isUpsampler)
		{
			convolveDecimating (chunk, count, factor, gridOffset);
			return;
		}
		T* __restrict w = work.data ();
		const T* __restrict h = taps.data ();
		std::copy (tail.data (), tail.data () + validTail, w);
		std::fill (w + validTail, w + count + tailLength, T (0));
		for (int32_t i = gridOffset; i < count; i += factor)
		{
			const T v = chunk[i];
			T* __restrict out = w + i;
			for (int32_t k = 0; k < tapCount; ++k)
				out[k] += v * h[k];
		}
		std::copy (w, w + count, chunk);
		std::copy (w + count, w + count + tailLength, tail.data ());
	}

	/** Decimating direct form: writes the filtered value at the grid positions of chunk[0..count-1]
	    and leaves the others as they are; the partial sums of later grid positions go to the tail. */
	void convolveDecimating (T* chunk, int32_t count, int32_t factor, int32_t gridOffset = 0)
	{
		T* __restrict w = work.data ();
		const T* __restrict r = reversedTaps.data ();
		const T* __restrict h = taps.data ();
		std::copy (chunk, chunk + count, w);
		const int32_t n = tapCount;
		int32_t d = gridOffset;
		for (; d < count; d += factor)
		{
			// y = sum_k taps[k] w[d - k], k = 0 .. min(d, N-1), as a dot product over the window.
			const int32_t first = std::max (0, d - n + 1);
			const T* rr = r + (n - 1 - d);
			T y = dot (rr + first, w + first, d - first + 1);
			if (d < validTail)
				y += tail[static_cast<size_t> (d)];
			chunk[d] = y;
		}
		for (; d < count + n - 1; d += factor)
		{
			// Partial sum of grid position d from this chunk's samples j = max(d-N+1, 0) .. count-1.
			const int32_t first = std::max (0, d - n + 1);
			T p = 0;
			for (int32_t j = first; j < count; ++j)
				p += h[d - j] * w[j];
			if (d < validTail)
				p += tail[static_cast<size_t> (d)];
			tail[static_cast<size_t> (d - count)] = p;
		}
	}

	//------------------------------------------------------------------------------------------
	// Fields, in the order of the filter's description

	uint8_t isUpsampler;
	uint8_t directForm = 0;
	int32_t fftSize = 0;
	int32_t nyquistBin = 0;
	int32_t tapCount = 0;
	int32_t tailLength = 1;
	int32_t blockSize = 0;
	int32_t decimationPhase = 0; // running grid phase (stream position mod F), kept by the stage
	int32_t validTail = 0;       // leading tail entries that hold real contributions (0 or tailLength)
	uint64_t tapCountCopy = 0;
	AlignedArray<T> tail;
	AlignedArray<T> work;
	AlignedArray<T> taps;
	AlignedArray<T> reversedTaps;
	AlignedArray<Complex> spectrumWork;
	RealFft fft;
	AlignedArray<double> scratch; // float host only
	AlignedArray<double> kernelSpectrum;
	AlignedArray<double> swappedKernelSpectrum;

private:
	static T dot (const T* __restrict a, const T* __restrict b, int32_t n)
	{
		// Four (double) or eight (float) independent sums keep the loop vectorisable.
		constexpr int32_t lanes = std::is_same_v<T, double> ? 4 : 8;
		T acc[lanes] = {};
		int32_t i = 0;
		for (; i + lanes <= n; i += lanes)
			for (int32_t l = 0; l < lanes; ++l)
				acc[l] += a[i + l] * b[i + l];
		T sum = 0;
		for (int32_t l = 0; l < lanes; ++l)
			sum += acc[l];
		for (; i < n; ++i)
			sum += a[i] * b[i];
		return sum;
	}

	// Bins 0 .. nyquistBin-1 as pairs (re, im): each pair of bins costs two vector multiplies and a
	// horizontal add: hadd (x * (Re, -Im), x * (Im, Re)) = (Re x Re - Im x Im, Re x Im + Im x Re).
	void multiplySpectrum (double* y) const
	{
		const double x0 = y[0];
		const double xN = y[2 * nyquistBin];
		const double* a = kernelSpectrum.data ();
		const double* b = swappedKernelSpectrum.data ();
		for (int32_t i = 0; i < 2 * nyquistBin; i += 4)
		{
			const __m256d x = _mm256_load_pd (y + i);
			const __m256d p = _mm256_mul_pd (x, _mm256_load_pd (a + i));
			const __m256d q = _mm256_mul_pd (x, _mm256_load_pd (b + i));
			_mm256_store_pd (y + i, _mm256_hadd_pd (p, q));
		}
		y[0] = x0 * a[0];
		y[1] = 0.0;
		y[2 * nyquistBin] = xN * a[1];
	}
};

} // namespace Tamso
