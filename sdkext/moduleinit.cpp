/*
 * Collects functions that static ModuleInitializer and ModuleTerminator objects register, and runs
 * them when a load counter guarded by one mutex rises from 0 to 1 (initialisers) or falls back to
 * 0 (terminators). The exported ModuleEntry and ModuleExit wrap InitDll and ExitDll and turn any
 * exception into false.
 */
#include "moduleinit.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Steinberg {

namespace {

struct Registered
{
	ModuleFunction function;
	uint32_t order;
};

// A function-local static is built on first call, so registration from other files' static
// constructors works whatever their initialisation order.
std::vector<Registered>& initializers ()
{
	static std::vector<Registered> list;
	return list;
}

std::vector<Registered>& terminators ()
{
	static std::vector<Registered> list;
	return list;
}

// Sorts a copy, so the registered lists keep registration order; stable_sort runs equal orders as
// registered, e.g. orders 1000, 5, 1000 run the 5 first, then both 1000s in registration order.
void runAll (std::vector<Registered> list)
{
	std::stable_sort (list.begin (), list.end (),
	                  [] (const Registered& a, const Registered& b) { return a.order < b.order; });
	for (const auto& entry : list)
		entry.function ();
}

std::mutex entryMutex;
int32_t loadCount = 0;
void* moduleHandle = nullptr;

} // namespace

ModuleInitializer::ModuleInitializer (ModuleFunction f, uint32_t order)
{
	initializers ().push_back ({f, order});
}

ModuleTerminator::ModuleTerminator (ModuleFunction f, uint32_t order)
{
	terminators ().push_back ({f, order});
}

void* getPlatformModuleHandle ()
{
	return moduleHandle;
}

bool InitDll ()
{
	std::lock_guard<std::mutex> lock (entryMutex);
	if (loadCount++ == 0)
		runAll (initializers ());
	return true;
}

bool ExitDll ()
{
	std::lock_guard<std::mutex> lock (entryMutex);
	// An unbalanced exit neither runs the terminators nor lets the counter go negative.
	if (loadCount <= 0)
	{
		loadCount = 0;
		return false;
	}
	if (--loadCount == 0)
		runAll (terminators ());
	return true;
}

} // namespace Steinberg

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle)
{
	try
	{
		// The handle is stored before the initialisers run, so they can read it.
		Steinberg::moduleHandle = sharedLibraryHandle;
		return Steinberg::InitDll ();
	}
	catch (...)
	{
		return false;
	}
}

SMTG_EXPORT_SYMBOL bool ModuleExit ()
{
	try
	{
		return Steinberg::ExitDll ();
	}
	catch (...)
	{
		return false;
	}
}
}
