#pragma once
// Module entry for Linux hosts: ModuleEntry / ModuleExit (exported) count nested loads through
// InitDll / ExitDll; the first load runs the registered module initialisers, the last balanced
// unload the terminators. Initialisers are registered by static objects (ModuleInitializer) so
// that layers such as the view layer can prepare themselves without the entry knowing them.

#include "pluginterfaces/base/fplatform.h"

#include <cstdint>

namespace Steinberg {

using ModuleFunction = void (*) ();

/** Registers f to run when the module is first entered (lower order first). */
struct ModuleInitializer
{
	explicit ModuleInitializer (ModuleFunction f, uint32_t order = 1000);
};

/** Registers f to run when the module is left for the last time (lower order first). */
struct ModuleTerminator
{
	explicit ModuleTerminator (ModuleFunction f, uint32_t order = 1000);
};

/** The handle that the host passed to ModuleEntry (null before). */
void* getPlatformModuleHandle ();

/** Counts one load; the first runs the initialisers. Returns true. */
bool InitDll ();
/** Counts one unload. The last balanced one runs the terminators and returns true; an unbalanced
    call (counter already 0) returns false and leaves the counter at 0. */
bool ExitDll ();

} // namespace Steinberg

extern "C" {
SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle);
SMTG_EXPORT_SYMBOL bool ModuleExit ();
}
