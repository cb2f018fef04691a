/*
 * Caches one pair of FFTW plans (real-to-complex and complex-to-real) per transform size in a
 * process-wide map, guarded by the shared planner lock. setup copies a size's plan handles into
 * the object, planning them first if the cache lacks that size. forward, forwardHalf and inverse
 * then only execute the stored plans, without locking. forward also fills the upper half of the
 * spectrum from the lower half.
 */
#include "dsp/RealFft.h"

#include "dsp/FftwPlanner.h"

#include <fftw3.h>

#include <map>
#include <mutex>
#include <new>

namespace Tamso {

namespace {

struct PlanPair
{
	fftw_plan forward = nullptr;
	fftw_plan inverse = nullptr;
};

struct PlanCache
{
	// A reference to the process-wide planner lock, so this cache's planning is serialised with
	// any other FFTW planning that uses the same lock.
	std::mutex& mutex = fftwPlannerLock ();
	std::map<int32_t, PlanPair> plans;

	~PlanCache ()
	{
		for (auto& entry : plans)
		{
			fftw_destroy_plan (entry.second.forward);
			fftw_destroy_plan (entry.second.inverse);
		}
	}
};

PlanCache& cache ()
{
	static PlanCache instance;
	return instance;
}

// Plans with FFTW_ESTIMATE on scratch arrays of the same alignment as the callers' (FFTW's
// allocator is at least as aligned as 32 bytes with AVX), so planning never touches caller data.
PlanPair planFor (int32_t points)
{
	auto& c = cache ();
	std::lock_guard<std::mutex> lock (c.mutex);
	// A size found here is returned without planning, so each size is planned at most once.
	auto it = c.plans.find (points);
	if (it != c.plans.end ())
		return it->second;

	double* real = fftw_alloc_real (static_cast<size_t> (points));
	fftw_complex* spectrum = fftw_alloc_complex (static_cast<size_t> (points / 2 + 1));
	if (!real || !spectrum)
	{
		fftw_free (real);
		fftw_free (spectrum);
		throw std::bad_alloc ();
	}
	PlanPair pair;
	pair.forward = fftw_plan_dft_r2c_1d (points, real, spectrum, FFTW_ESTIMATE);
	pair.inverse = fftw_plan_dft_c2r_1d (points, spectrum, real, FFTW_ESTIMATE);
	fftw_free (real);
	fftw_free (spectrum);
	if (!pair.forward || !pair.inverse)
	{
		if (pair.forward)
			fftw_destroy_plan (pair.forward);
		if (pair.inverse)
			fftw_destroy_plan (pair.inverse);
		throw std::bad_alloc ();
	}
	// Only a complete pair is cached; after a failure the next call for that size tries again.
	c.plans.emplace (points, pair);
	return pair;
}

} // namespace

void RealFft::setup (int32_t points)
{
	PlanPair pair = planFor (points);
	forwardPlan = pair.forward;
	inversePlan = pair.inverse;
	n = points;
}

void RealFft::prepare (int32_t points)
{
	// The returned pair is discarded; the call only fills the cache.
	planFor (points);
}

bool RealFft::isPrepared (int32_t points)
{
	auto& c = cache ();
	std::lock_guard<std::mutex> lock (c.mutex);
	return c.plans.count (points) != 0;
}

void RealFft::forward (const double* x, Complex* Y) const noexcept
{
	// The r2c plan preserves its input; the cast only satisfies FFTW's signature.
	fftw_execute_dft_r2c (static_cast<fftw_plan> (forwardPlan), const_cast<double*> (x),
	                      reinterpret_cast<fftw_complex*> (Y));
	// For example, with n = 8, half is 4 and k = 1..3 sets Y[7], Y[6] and Y[5] to the conjugates
	// of Y[1], Y[2] and Y[3], while FFTW writes Y[0..4].
	const int32_t half = n / 2;
	for (int32_t k = 1; k < half; ++k)
		Y[n - k] = std::conj (Y[k]);
}

void RealFft::forwardHalf (const double* x, Complex* Y) const noexcept
{
	fftw_execute_dft_r2c (static_cast<fftw_plan> (forwardPlan), const_cast<double*> (x),
	                      reinterpret_cast<fftw_complex*> (Y));
}

void RealFft::inverse (Complex* Y, double* x) const noexcept
{
	// The complex-to-real plan was made without FFTW_PRESERVE_INPUT, so it may overwrite Y.
	fftw_execute_dft_c2r (static_cast<fftw_plan> (inversePlan), reinterpret_cast<fftw_complex*> (Y), x);
}

} // namespace Tamso
