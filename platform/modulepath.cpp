/*
 * Finds the file of the shared object holding this code by asking dladdr about a local function,
 * and derives the bundle's Resources folder from that path.
 */
#include "modulepath.h"

#include <dlfcn.h>

namespace Tamso {

namespace {
// Its address lies inside this module, so dladdr names the shared object containing it rather than
// the host program.
void anchor () {}
} // namespace

std::string modulePath ()
{
	Dl_info info {};
	if (dladdr (reinterpret_cast<void*> (&anchor), &info) == 0 || !info.dli_fname)
		return {};
	return info.dli_fname;
}

std::string moduleResourcesPath ()
{
	// .../Tamso.vst3/Contents/x86_64-linux/Tamso.so -> .../Tamso.vst3/Contents/Resources/
	std::string path = modulePath ();
	auto slash = path.rfind ('/');
	if (slash == std::string::npos)
		return {};
	path.erase (slash); // .../Contents/x86_64-linux
	slash = path.rfind ('/');
	if (slash == std::string::npos)
		return {};
	path.erase (slash + 1); // .../Contents/
	return path + "Resources/";
}

} // namespace Tamso
