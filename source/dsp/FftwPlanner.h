#pragma once
// FFTW's planner is shared by the whole process and is not thread-safe: every transform family of
// the module (RealFft, SplitRealFft) plans under this one lock. The object behind it also frees
// the planner's memory (both precisions) when the module unloads, after every plan cache is gone:
// a plan cache takes the lock once in its constructor, so it is destroyed before the planner.

#include <mutex>

namespace Tamso {

std::mutex& fftwPlannerLock ();

} // namespace Tamso
