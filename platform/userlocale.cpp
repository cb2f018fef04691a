/*
 * Turns a POSIX locale value such as "de_AT.UTF-8@euro" into "de-AT"; unset or empty variables are
 * skipped in order.
 */
#include "userlocale.h"

#include <cstdlib>

namespace Tamso {

std::string localeNameFromPosix (const char* value)
{
	std::string name;
	if (!value)
		return name;
	for (const char* p = value; *p && *p != '.' && *p != '@'; ++p)
		name.push_back (*p == '_' ? '-' : *p);
	return name;
}

std::string userDefaultLocaleName ()
{
	for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
	{
		const char* value = std::getenv (variable);
		if (value && *value)
			return localeNameFromPosix (value);
	}
	return {};
}

} // namespace Tamso
