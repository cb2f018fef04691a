// The Zavoz Odurez and the harmonizer per processing mode at 48 kHz, blocks of 512, a harmonic
// tone with vibrato (the harmonizer: the same tone, key A, "Natural Minor -3rd").
//
// Counters:
//  - realtime: audio seconds per CPU second;
//  - hop_us: CPU time per hop in microseconds (the block's time over its hops: 8 in Responsive and
//    Maximum, 4 in Stable), everything of the block included;
//  - x_pair: hop_us over the forward + inverse pair of the shifter's own transform (SplitRealFft,
//    double) at the mode's frame size, measured in the same run (best of several timings);
//  - x_fftw: hop_us over the same pair made with FFTW's real transforms (estimated plans).
// The pair's cost is the floor of a hop.

#include "dsp/AlignedArray.h"
#include "dsp/Harmonizer.h"
#include "dsp/PitchShifter.h"
#include "dsp/SplitRealFft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <ctime>
#include <random>
#include <vector>

namespace {

template <typename T>
using Zavoz = Tamso::CPitchShifter<T, 1, 11, 5, 8, 1, 0, 0, 2, 0, 4, 32, 3>;
template <typename T>
using Harmonizer = Tamso::CHarmonizer<T, 11, 5, 8, 1, 0, 0, 32, 3>;

constexpr int32_t kBlock = 512;
constexpr double kRate = 48000;

double threadSeconds ()
{
	timespec t {};
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
	return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

/** Best of several timings of f run `runs` times, in seconds per run. */
template <typename F>
double bestTime (F&& f, int32_t runs)
{
	double best = 1e30;
	for (int32_t attempt = 0; attempt < 9; ++attempt)
	{
		const double start = threadSeconds ();
		for (int32_t i = 0; i < runs; ++i)
			f ();
		best = std::min (best, (threadSeconds () - start) / runs);
	}
	return best;
}

/** Seconds per forward + inverse pair at n points: the shifter's split transform, or (raw)
    FFTW's real transforms called directly. */
double transformPair (int32_t n, bool raw)
{
	Tamso::AlignedArray<double> x (static_cast<size_t> (n)), y (static_cast<size_t> (n));
	Tamso::AlignedArray<std::complex<double>> spectrum (static_cast<size_t> (n));
	std::mt19937 rng (1);
	std::uniform_real_distribution<double> dist (-1.0, 1.0);
	for (int32_t i = 0; i < n; ++i)
		x[i] = dist (rng);
	if (raw)
	{
		auto* s = reinterpret_cast<fftw_complex*> (spectrum.data ());
		fftw_plan forward = fftw_plan_dft_r2c_1d (n, x.data (), s, FFTW_ESTIMATE);
		fftw_plan inverse = fftw_plan_dft_c2r_1d (n, s, y.data (), FFTW_ESTIMATE);
		const double t = bestTime (
		    [&] {
			    fftw_execute_dft_r2c (forward, x.data (), s);
			    fftw_execute_dft_c2r (inverse, s, y.data ());
			    benchmark::DoNotOptimize (y.data ());
		    },
		    400);
		fftw_destroy_plan (forward);
		fftw_destroy_plan (inverse);
		return t;
	}
	Tamso::SplitRealFft<double> fft;
	fft.setup (n);
	return bestTime (
	    [&] {
		    fft.forwardHalf (x.data (), spectrum.data ());
		    fft.inverse (spectrum.data (), y.data ());
		    benchmark::DoNotOptimize (y.data ());
	    },
	    400);
}

/** One second of a harmonic tone (220 Hz, 8 partials) with vibrato. */
template <typename T>
std::vector<T> harmonicTone ()
{
	std::vector<T> source (static_cast<size_t> (kRate));
	double phase = 0;
	for (size_t i = 0; i < source.size (); ++i)
	{
		const double f0 = 220.0 * std::exp2 (0.2 / 12.0 * std::sin (2.0 * M_PI * 5.5 * double (i) / kRate));
		phase += 2.0 * M_PI * f0 / kRate;
		double v = 0;
		for (int h = 1; h <= 8; ++h)
			v += std::sin (h * phase) / h;
		source[i] = static_cast<T> (0.25 * v);
	}
	return source;
}

void setMode (int32_t& flags, int32_t mode)
{
	if (mode == 1)
		flags |= Tamso::kLargeFft;
	else if (mode == 2)
		flags |= Tamso::kLargeFft | Tamso::kHalfHop;
}

/** Blocks of the tone through the shifter, over and over; the counters of the header. */
template <typename Shifter, typename T>
void runBlocks (benchmark::State& state, Shifter& s)
{
	const auto source = harmonicTone<T> ();
	std::vector<T> block (kBlock);
	size_t at = 0;
	const double start = threadSeconds ();
	for (auto _ : state)
	{
		std::copy (source.begin () + static_cast<std::ptrdiff_t> (at),
		           source.begin () + static_cast<std::ptrdiff_t> (at + kBlock), block.begin ());
		s.process (block.data (), kBlock, false);
		benchmark::DoNotOptimize (block.data ());
		at = (at + kBlock) % (source.size () - kBlock);
	}
	const double seconds = threadSeconds () - start;
	const double hops = static_cast<double> (state.iterations ()) * kBlock / s.hopSize;
	const double hop = seconds / hops;
	state.counters["realtime"] =
	    benchmark::Counter (kBlock / kRate * static_cast<double> (state.iterations ()), benchmark::Counter::kIsRate);
	state.counters["hop_us"] = 1e6 * hop;
	state.counters["x_pair"] = hop / transformPair (s.fftSize, false);
	state.counters["x_fftw"] = hop / transformPair (s.fftSize, true);
}

template <typename T>
void BM_Shifter (benchmark::State& state)
{
	const auto mode = static_cast<int32_t> (state.range (0));
	const double semitones = static_cast<double> (state.range (1));
	Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
	setMode (s.flags, mode);
	s.pitchRatio = static_cast<T> (std::exp2 (semitones / 12.0));
	s.setSampleRate (static_cast<T> (kRate));
	s.setMaxBlockSize (kBlock);
	s.flags |= Tamso::kShifterEnabled;
	s.mixRamp.jumpTo (1);
	runBlocks<Zavoz<T>, T> (state, s);
}

template <typename T>
void BM_Harmonizer (benchmark::State& state)
{
	const auto mode = static_cast<int32_t> (state.range (0));
	Harmonizer<T> h (600, T (0.1), 25, 0.5, 1);
	setMode (h.flags, mode);
	h.setSampleRate (T (kRate));
	h.keyReference = T (440);
	h.rateOverKey = h.autocorrelationRate / h.keyReference;
	h.sweepRatio = T (1);
	h.buildScaleMap ();
	h.setMaxBlockSize (kBlock);
	h.flags |= Tamso::kShifterEnabled;
	h.mixRamp.jumpTo (T (1));
	runBlocks<Harmonizer<T>, T> (state, h);
}

void modesAndShifts (benchmark::internal::Benchmark* b)
{
	for (int64_t mode : {0, 1, 2})
		for (int64_t semitones : {-12, -5, 0, 7, 12})
			b->Args ({mode, semitones});
	b->ArgNames ({"mode", "semitones"});
}

void modes (benchmark::internal::Benchmark* b)
{
	for (int64_t mode : {0, 1, 2})
		b->Args ({mode});
	b->ArgNames ({"mode"});
}

} // namespace

BENCHMARK_TEMPLATE (BM_Shifter, float)->Apply (modesAndShifts);
BENCHMARK_TEMPLATE (BM_Shifter, double)->Apply (modesAndShifts);
BENCHMARK_TEMPLATE (BM_Harmonizer, float)->Apply (modes);
BENCHMARK_TEMPLATE (BM_Harmonizer, double)->Apply (modes);

BENCHMARK_MAIN ();
