#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Fails when any
# test fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/build.sh"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
(cd "$root/build" && ctest --output-on-failure -j4)

# Further checks run here, after the plain build's tests (each must exit
# non-zero on failure): the sanitizer build, fuzz smoke runs, ...

# ---------------------------------------------------------------- hardening
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/, any report fails it), a short smoke run of every fuzz target
# (build-fuzz/, with clang; any finding fails it), then the .deb of the plain
# build installed with apt-get, opened under Xvfb and removed again.
jobs="${ORVANE_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"
# shellcheck disable=SC2086
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON \
  -DORVANE_BENCH=OFF ${ORVANE_CMAKE_ARGS:-} >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
(cd "$root/build-asan" &&
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan-suppressions.txt:print_suppressions=0" \
  ctest --output-on-failure -j4 -E '^InstalledPackage\.')
ORVANE_FUZZ_BUILD="$root/build-fuzz" ORVANE_FUZZ_JOBS="$jobs" \
  bash "$root/fuzz/run-fuzz.sh" "${ORVANE_FUZZ_SECONDS:-30}"
(cd "$root/build" && ORVANE_E2E_INSTALL=1 ctest --output-on-failure -R '^InstalledPackage\.')
