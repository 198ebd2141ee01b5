#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Fails when any
# test fails.
#
#   tools/run-tests.sh          everything: the suite, again under ASan and
#                               UBSan, a smoke run of every fuzz target, and
#                               the package unpacked and run
#   tools/run-tests.sh --quick  the build and the unit tests only
#
# Only the build dependencies are ever installed. The case that installs the
# .deb with apt-get and removes it again runs only when the caller asks for
# it with ORVANE_E2E_INSTALL=1, as .ci/run does; otherwise the package's
# contents are checked with dpkg-deb and its program runs from an unpacked
# copy.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
bash "$root/tools/build.sh"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
jobs="${ORVANE_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"
if [[ $quick -eq 1 ]]; then
  (cd "$root/build" && ctest --output-on-failure -j"$jobs" -L unit)
  exit 0
fi
(cd "$root/build" && ctest --output-on-failure -j4 -LE install)

# ---------------------------------------------------------------- hardening
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/, any report fails it), a short smoke run of every fuzz target
# (build-fuzz/, with clang; any finding fails it), then the package of the
# plain build: installed with apt-get, opened under Xvfb and removed again
# when ORVANE_E2E_INSTALL=1, else unpacked and run.
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON \
  -DORVANE_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
(cd "$root/build-asan" &&
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan-suppressions.txt:print_suppressions=0" \
  ctest --output-on-failure -j4 -LE install)
ORVANE_FUZZ_BUILD="$root/build-fuzz" ORVANE_FUZZ_JOBS="$jobs" \
  bash "$root/fuzz/run-fuzz.sh" "${ORVANE_FUZZ_SECONDS:-30}"
(cd "$root/build" && ctest --output-on-failure -L install)
