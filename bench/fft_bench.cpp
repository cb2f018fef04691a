// One hop's transforms (forward + inverse, N points) through RealFft against the same FFTW calls
// made directly: the wrapper's own cost is the conjugate mirror of the upper half that forward
// writes; forwardHalf, which the shifter uses, leaves it out and should cost what FFTW costs.

#include "dsp/AlignedArray.h"
#include "dsp/RealFft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <complex>
#include <random>

namespace {

// Seed 1 on each call, so every benchmark and size gets the same uniform values in [-1, 1) for its
// first n samples.
void fillNoise (double* x, int32_t n)
{
	std::mt19937 rng (1);
	std::uniform_real_distribution<double> dist (-1.0, 1.0);
	for (int32_t i = 0; i < n; ++i)
		x[i] = dist (rng);
}

void BM_RealFftHop (benchmark::State& state)
{
	const auto n = static_cast<int32_t> (state.range (0));
	Tamso::AlignedArray<double> x (static_cast<size_t> (n)), y (static_cast<size_t> (n));
	// Room for all n bins, as forward fills the whole spectrum.
	Tamso::AlignedArray<std::complex<double>> spectrum (static_cast<size_t> (n));
	fillNoise (x.data (), n);
	Tamso::RealFft fft;
	// Setup runs outside the timed loop, so only the transforms are measured.
	fft.setup (n);
	for (auto _ : state)
	{
		fft.forward (x.data (), spectrum.data ());
		fft.inverse (spectrum.data (), y.data ());
		benchmark::DoNotOptimize (y.data ());
		// Together with DoNotOptimize, this keeps the writes to y from being dropped as unused.
		benchmark::ClobberMemory ();
	}
	// One item is one hop (a forward plus an inverse), not one sample.
	state.SetItemsProcessed (state.iterations ());
}

void BM_RealFftHalfHop (benchmark::State& state)
{
	const auto n = static_cast<int32_t> (state.range (0));
	Tamso::AlignedArray<double> x (static_cast<size_t> (n)), y (static_cast<size_t> (n));
	Tamso::AlignedArray<std::complex<double>> spectrum (static_cast<size_t> (n));
	fillNoise (x.data (), n);
	Tamso::RealFft fft;
	fft.setup (n);
	for (auto _ : state)
	{
		fft.forwardHalf (x.data (), spectrum.data ());
		fft.inverse (spectrum.data (), y.data ());
		benchmark::DoNotOptimize (y.data ());
		benchmark::ClobberMemory ();
	}
	state.SetItemsProcessed (state.iterations ());
}

void BM_RawFftwHop (benchmark::State& state)
{
	const auto n = static_cast<int32_t> (state.range (0));
	double* x = fftw_alloc_real (static_cast<size_t> (n));
	double* y = fftw_alloc_real (static_cast<size_t> (n));
	// The r2c output keeps only the n / 2 + 1 non-redundant bins, e.g. 1025 for n = 2048.
	fftw_complex* spectrum = fftw_alloc_complex (static_cast<size_t> (n / 2 + 1));
	// FFTW_ESTIMATE plans without trial runs and leaves the arrays untouched, so filling x after
	// planning is enough.
	fftw_plan forward = fftw_plan_dft_r2c_1d (n, x, spectrum, FFTW_ESTIMATE);
	fftw_plan inverse = fftw_plan_dft_c2r_1d (n, spectrum, y, FFTW_ESTIMATE);
	fillNoise (x, n);
	for (auto _ : state)
	{
		fftw_execute_dft_r2c (forward, x, spectrum);
		// A c2r transform may overwrite its input, so the forward call must refill spectrum on
		// every iteration.
		fftw_execute_dft_c2r (inverse, spectrum, y);
		benchmark::DoNotOptimize (y);
		benchmark::ClobberMemory ();
	}
	state.SetItemsProcessed (state.iterations ());
	fftw_destroy_plan (forward);
	fftw_destroy_plan (inverse);
	fftw_free (x);
	fftw_free (y);
	fftw_free (spectrum);
}

} // namespace

// Six sizes, doubling from 2048 to 65536.
BENCHMARK (BM_RealFftHop)->RangeMultiplier (2)->Range (2048, 65536);
BENCHMARK (BM_RealFftHalfHop)->RangeMultiplier (2)->Range (2048, 65536);
BENCHMARK (BM_RawFftwHop)->RangeMultiplier (2)->Range (2048, 65536);

BENCHMARK_MAIN ();
