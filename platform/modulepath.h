#pragma once
// Where the running module lives: the bundle's Contents/Resources folder stands in for the
// module's embedded resources on Windows.

#include <string>

namespace Tamso {

/** Full path of the shared object that contains this code, or empty when unknown. */
std::string modulePath ();

/** The bundle's Contents/Resources folder (with a trailing '/'), derived from modulePath. */
std::string moduleResourcesPath ();

} // namespace Tamso
