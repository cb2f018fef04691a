#include "dsp/FftwPlanner.h"

#include <fftw3.h>

namespace Tamso {

namespace {

struct Planner
{
	std::mutex mutex;

	~Planner ()
	{
		// FFTW is linked into the module privately: when the host unloads the module nothing else
		// can hold a plan, and the planner's own memory must go with it.
		fftw_cleanup ();
		fftwf_cleanup ();
	}
};

} // namespace

std::mutex& fftwPlannerLock ()
{
	static Planner planner;
	return planner.mutex;
}

} // namespace Tamso
