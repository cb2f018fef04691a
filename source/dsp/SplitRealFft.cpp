#include "dsp/SplitRealFft.h"

#include "dsp/AlignedArray.h"
#include "dsp/FftwPlanner.h"

#include <fftw3.h>
#include <immintrin.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace Tamso {

namespace {

// FFTW's two precisions behind one interface.
template <typename R>
struct Fftw;

template <>
struct Fftw<double>
{
	using Plan = fftw_plan;
	using Cpx = fftw_complex;
	static Plan plan (int m, Cpx* in, Cpx* out, int sign, unsigned flags) { return fftw_plan_dft_1d (m, in, out, sign, flags); }
	static void execute (Plan p, Cpx* in, Cpx* out) { fftw_execute_dft (p, in, out); }
	static void destroy (Plan p) { fftw_destroy_plan (p); }
	static Cpx* allocate (size_t m) { return fftw_alloc_complex (m); }
	static void release (void* p) { fftw_free (p); }
	static void importWisdom (const char* w) { fftw_import_wisdom_from_string (w); }
};

template <>
struct Fftw<float>
{
	using Plan = fftwf_plan;
	using Cpx = fftwf_complex;
	static Plan plan (int m, Cpx* in, Cpx* out, int sign, unsigned flags) { return fftwf_plan_dft_1d (m, in, out, sign, flags); }
	static void execute (Plan p, Cpx* in, Cpx* out) { fftwf_execute_dft (p, in, out); }
	static void destroy (Plan p) { fftwf_destroy_plan (p); }
	static Cpx* allocate (size_t m) { return fftwf_alloc_complex (m); }
	static void release (void* p) { fftwf_free (p); }
	static void importWisdom (const char* w) { fftwf_import_wisdom_from_string (w); }
};

/** The plans of one size: the complex transforms of M = N / 2 points, and the split's twiddles
    (for k = 0 .. N / 4: 0.5 (-i) e^(-2 pi i k / N) forward, i e^(+2 pi i k / N) inverse). */
template <typename R>
struct Entry
{
	typename Fftw<R>::Plan forward = nullptr;
	typename Fftw<R>::Plan inverse = nullptr;
	AlignedArray<std::complex<double>> twiddles; // forward's, then inverse's
	bool fromWisdom = false;
};

template <typename R>
struct PlanCache
{
	std::mutex& mutex = fftwPlannerLock ();
	std::map<int32_t, std::unique_ptr<Entry<R>>> plans;
	bool wisdomLoaded = false;

	~PlanCache ()
	{
		for (auto& entry : plans)
		{
			Fftw<R>::destroy (entry.second->forward);
			Fftw<R>::destroy (entry.second->inverse);
		}
	}
};

template <typename R>
PlanCache<R>& cache ()
{
	static PlanCache<R> instance;
	return instance;
}

// The forward transform must leave its input alone; the inverse's input is work space.
constexpr unsigned kForwardFlags = FFTW_PRESERVE_INPUT;
constexpr unsigned kInverseFlags = FFTW_DESTROY_INPUT;

/** A plan from the carried wisdom; FFTW's estimate when the wisdom has none for the size
    (fromWisdom is then cleared). */
template <typename R>
typename Fftw<R>::Plan planOne (int m, typename Fftw<R>::Cpx* in, typename Fftw<R>::Cpx* out, int sign, unsigned flags,
                                bool& fromWisdom)
{
	auto plan = Fftw<R>::plan (m, in, out, sign, flags | FFTW_MEASURE | FFTW_WISDOM_ONLY);
	if (!plan)
	{
		fromWisdom = false;
		plan = Fftw<R>::plan (m, in, out, sign, flags | FFTW_ESTIMATE);
	}
	return plan;
}

// Plans on scratch arrays of the same alignment as the callers' (FFTW's allocator is at least
// as aligned as 32 bytes with AVX), so planning never touches caller data.
template <typename R>
Entry<R>* planFor (int32_t points)
{
	auto& c = cache<R> ();
	std::lock_guard<std::mutex> lock (c.mutex);
	auto it = c.plans.find (points);
	if (it != c.plans.end ())
		return it->second.get ();
	if (!c.wisdomLoaded)
	{
		Fftw<R>::importWisdom (splitRealFftWisdom (std::is_same_v<R, float>));
		c.wisdomLoaded = true;
	}

	const int32_t m = points / 2;
	auto* in = Fftw<R>::allocate (static_cast<size_t> (m));
	auto* out = Fftw<R>::allocate (static_cast<size_t> (m));
	if (!in || !out)
	{
		Fftw<R>::release (in);
		Fftw<R>::release (out);
		throw std::bad_alloc ();
	}
	auto entry = std::make_unique<Entry<R>> ();
	entry->fromWisdom = true;
	entry->forward = planOne<R> (m, in, out, FFTW_FORWARD, kForwardFlags, entry->fromWisdom);
	entry->inverse = planOne<R> (m, in, out, FFTW_BACKWARD, kInverseFlags, entry->fromWisdom);
	Fftw<R>::release (in);
	Fftw<R>::release (out);
	if (!entry->forward || !entry->inverse)
	{
		if (entry->forward)
			Fftw<R>::destroy (entry->forward);
		if (entry->inverse)
			Fftw<R>::destroy (entry->inverse);
		throw std::bad_alloc ();
	}
	const int32_t quarter = points / 4;
	entry->twiddles.allocate (static_cast<size_t> (2 * (quarter + 1)));
	for (int32_t k = 0; k <= quarter; ++k)
	{
		const double angle = -2.0 * M_PI * static_cast<double> (k) / static_cast<double> (points);
		const double c = std::cos (angle), s = std::sin (angle);
		entry->twiddles[k] = std::complex<double> (0.5 * s, -0.5 * c);   // 0.5 (-i) (c + is)
		entry->twiddles[quarter + 1 + k] = std::complex<double> (s, c); // i (c - is)
	}
	Entry<R>* result = entry.get ();
	c.plans.emplace (points, std::move (entry));
	return result;
}

//------------------------------------------------------------------------------------------------
// The split between the complex transform of M = N / 2 points and the real one of N.
//
// With a = in[k] and b = conj (in[M - k]), u the twiddle of k and s the scale:
//   out[k] = s (a + b) + u (a - b),   out[M - k] = conj (s (a + b) - u (a - b)).
// Forward (in: the complex transform Z, s = 1/2, u = 0.5 (-i) W^k, W = e^(-2 pi i / N)) this
// gives the real spectrum X[k] = E[k] + W^k O[k] from the spectra of the even and odd samples;
// inverse (in: X, s = 1, u = i W^-k) it gives the complex spectrum whose transform holds the
// even samples in its real parts and the odd ones in its imaginary parts. k = 0 pairs the two
// real ends: forward X[0], X[M] = Re Z[0] +- Im Z[0]; inverse Z'[0] = (X[0] + X[M]) + i (X[0] - X[M]).

/** Two complex values of src (R precision) as doubles: re0 im0 re1 im1. */
inline __m256d loadPair (const double* src) { return _mm256_loadu_pd (src); }
inline __m256d loadPair (const float* src) { return _mm256_cvtps_pd (_mm_loadu_ps (src)); }
inline void storePair (double* dst, __m256d v) { _mm256_storeu_pd (dst, v); }
inline void storePair (float* dst, __m256d v) { _mm_storeu_ps (dst, _mm256_cvtpd_ps (v)); }

/** out[k], out[M - k] for k = 1 .. M/2 from in (in and out may be the same array: each pair is
    read before it is written). in and out are interleaved complex arrays. */
template <typename In, typename Out>
void split (Out* out, const In* in, int32_t m, const std::complex<double>* twiddles, double scale)
{
	const double* u = reinterpret_cast<const double*> (twiddles);
	const __m256d one = _mm256_set1_pd (1.0);
	const __m256d s = _mm256_set1_pd (scale);
	const __m256d sAlternating = _mm256_setr_pd (scale, -scale, scale, -scale);
	int32_t k = 1;
	// Two pairs a vector, while the four bins are distinct. With m = in[M - k] unconjugated:
	// a + b and a - b are one fused add-subtract each, and out[M - k] = conj (s (a + b) - t) is
	// s (a + b) - t in the real lanes and t - s (a + b) in the imaginary ones: one more.
	for (; 2 * k + 2 < m; k += 2)
	{
		const __m256d a = loadPair (in + 2 * k);                // in[k], in[k + 1]
		const __m256d mirror = loadPair (in + 2 * (m - k - 1)); // in[M - k - 1], in[M - k]
		const __m256d b = _mm256_permute2f128_pd (mirror, mirror, 0x01);
		const __m256d sum = _mm256_fmsubadd_pd (a, one, b);  // a + conj (m)
		const __m256d d = _mm256_fmaddsub_pd (a, one, b);    // a - conj (m)
		const __m256d w = _mm256_loadu_pd (u + 2 * k);
		// t = w d: (wr dr - wi di) + i (wr di + wi dr)
		const __m256d wr = _mm256_movedup_pd (w);
		const __m256d wi = _mm256_permute_pd (w, 0xF);
		const __m256d t = _mm256_fmaddsub_pd (wr, d, _mm256_mul_pd (wi, _mm256_permute_pd (d, 0x5)));
		const __m256d low = _mm256_fmadd_pd (sum, s, t);
		const __m256d high = _mm256_fmaddsub_pd (sum, sAlternating, t); // out[M - k], out[M - k - 1]
		storePair (out + 2 * k, low);
		storePair (out + 2 * (m - k - 1), _mm256_permute2f128_pd (high, high, 0x01));
	}
	for (; 2 * k <= m; ++k)
	{
		const std::complex<double> a (in[2 * k], in[2 * k + 1]);
		const std::complex<double> b (in[2 * (m - k)], -static_cast<double> (in[2 * (m - k) + 1]));
		const std::complex<double> e = scale * (a + b);
		const std::complex<double> d = a - b;
		const std::complex<double> w = twiddles[k];
		const std::complex<double> t (std::fma (w.real (), d.real (), -(w.imag () * d.imag ())),
		                              std::fma (w.real (), d.imag (), w.imag () * d.real ()));
		const std::complex<double> low = e + t;
		const std::complex<double> high = std::conj (e - t);
		out[2 * (m - k)] = static_cast<Out> (high.real ());
		out[2 * (m - k) + 1] = static_cast<Out> (high.imag ());
		out[2 * k] = static_cast<Out> (low.real ());
		out[2 * k + 1] = static_cast<Out> (low.imag ());
	}
}

} // namespace

template <typename R>
void SplitRealFft<R>::setup (int32_t points)
{
	Entry<R>* entry = planFor<R> (points);
	forwardPlan = entry->forward;
	inversePlan = entry->inverse;
	twiddles = entry->twiddles.data ();
	n = points;
}

template <typename R>
bool SplitRealFft<R>::plannedFromWisdom (int32_t points)
{
	return planFor<R> (points)->fromWisdom;
}

template <typename R>
bool SplitRealFft<R>::isPrepared (int32_t points)
{
	auto& c = cache<R> ();
	std::lock_guard<std::mutex> lock (c.mutex);
	return c.plans.count (points) != 0;
}

template <typename R>
void SplitRealFft<R>::forwardHalf (const R* x, Complex* Y, std::complex<R>* work) const noexcept
{
	using F = Fftw<R>;
	const int32_t m = n / 2;
	const std::complex<double>* w = twiddles;
	double* y = reinterpret_cast<double*> (Y);
	// The real samples read as complex ones; the plan preserves its input (the cast only
	// satisfies FFTW's signature).
	auto* z = reinterpret_cast<typename F::Cpx*> (const_cast<R*> (x));
	if constexpr (std::is_same_v<R, double>)
	{
		F::execute (static_cast<typename F::Plan> (forwardPlan), z, reinterpret_cast<typename F::Cpx*> (Y));
		const double re = y[0], im = y[1];
		split (y, y, m, w, 0.5);
		Y[0] = Complex (re + im, 0.0);
		Y[m] = Complex (re - im, 0.0);
	}
	else
	{
		auto* out = reinterpret_cast<typename F::Cpx*> (work);
		F::execute (static_cast<typename F::Plan> (forwardPlan), z, out);
		const float* zf = reinterpret_cast<const float*> (work);
		split (y, zf, m, w, 0.5);
		const double re = zf[0], im = zf[1];
		Y[0] = Complex (re + im, 0.0);
		Y[m] = Complex (re - im, 0.0);
	}
}

template <typename R>
void SplitRealFft<R>::forward (const R* x, Complex* Y, std::complex<R>* work) const noexcept
{
	forwardHalf (x, Y, work);
	const int32_t half = n / 2;
	for (int32_t k = 1; k < half; ++k)
		Y[n - k] = std::conj (Y[k]);
}

template <typename R>
void SplitRealFft<R>::inverse (Complex* Y, R* x, std::complex<R>* work) const noexcept
{
	using F = Fftw<R>;
	const int32_t m = n / 2;
	const std::complex<double>* w = twiddles + (n / 4 + 1);
	double* y = reinterpret_cast<double*> (Y);
	const double first = Y[0].real (), last = Y[m].real ();
	auto* z = reinterpret_cast<typename F::Cpx*> (x);
	if constexpr (std::is_same_v<R, double>)
	{
		split (y, y, m, w, 1.0);
		Y[0] = Complex (first + last, first - last);
		F::execute (static_cast<typename F::Plan> (inversePlan), reinterpret_cast<typename F::Cpx*> (Y), z);
	}
	else
	{
		float* zf = reinterpret_cast<float*> (work);
		split (zf, y, m, w, 1.0);
		work[0] = std::complex<float> (static_cast<float> (first + last), static_cast<float> (first - last));
		F::execute (static_cast<typename F::Plan> (inversePlan), reinterpret_cast<typename F::Cpx*> (work), z);
	}
}

template class SplitRealFft<double>;
template class SplitRealFft<float>;

} // namespace Tamso
