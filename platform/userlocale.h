#pragma once
// The user's default locale name in the platform's "language-REGION" form (for example
// "ja-JP"), read from the environment the way POSIX programs choose their messages language:
// the first non-empty of LC_ALL, LC_MESSAGES and LANG, without codeset (".UTF-8") or modifier
// ("@euro"), with '_' read as '-'. Empty when none is set. Never calls setlocale.

#include <string>

namespace Tamso {

std::string userDefaultLocaleName ();

/** The same rule applied to one value (exposed for tests). */
std::string localeNameFromPosix (const char* value);

} // namespace Tamso
