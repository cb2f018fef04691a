// Linked into every test program that lays out text: fontconfig reads the test build's own
// configuration (fonts.conf.in: the fonts scripts/deps.sh installs, nothing else), so the widths
// and pixels the tests check do not depend on what else the machine has installed, on its or the
// user's font settings, or on the locale. Set while the program starts, before anything can
// start fontconfig; programs the tests start (the artwork generator) inherit it.

#include <cstdlib>

namespace {

#ifdef TAMSO_TEST_FONTCONFIG_FILE
[[maybe_unused]] const bool fontsPinned = ::setenv ("FONTCONFIG_FILE", TAMSO_TEST_FONTCONFIG_FILE, 1) == 0;
#endif

} // namespace
