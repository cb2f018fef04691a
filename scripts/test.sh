#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the same suites under AddressSanitizer and
# UndefinedBehaviorSanitizer. Pass --quick to skip the sanitizer build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
  esac
done

bash scripts/deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"

run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

run_suite build-tests -DTAMSO_BUILD_TESTS=ON -DTAMSO_BUILD_BENCH=ON
if [ "$quick" -eq 0 ]; then
  # fontconfig keeps the fonts that pango's shared font map loaded until the process ends; the
  # file suppresses that library's reports only.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$root/tests/lsan-suppressions.txt:print_suppressions=0" \
    run_suite build-sanitize -DTAMSO_BUILD_TESTS=ON -DTAMSO_BUILD_BENCH=OFF -DTAMSO_SANITIZE=ON
fi
echo "All tests passed."
