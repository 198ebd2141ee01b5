#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Fails when any
# test fails.
#
#   tools/run-tests.sh          everything: the suite, again under ASan and
#                               UBSan, the document tests under TSan, a smoke
#                               run of every fuzz target, and the package
#                               unpacked and run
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
# (build-asan/, any report fails it), the document tests under
# ThreadSanitizer (build-tsan/), a short smoke run of every fuzz target
# (build-fuzz/, with clang; any finding fails it), then the package of the
# plain build: installed with apt-get, opened under Xvfb and removed again
# when ORVANE_E2E_INSTALL=1, else unpacked and run.
# shellcheck disable=SC2086
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON \
  -DORVANE_BENCH=OFF ${ORVANE_CMAKE_ARGS:-} >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
(cd "$root/build-asan" &&
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan-suppressions.txt:print_suppressions=0" \
  ctest --output-on-failure -j4 -LE install)
# The document tests again under ThreadSanitizer (build-tsan/, only what
# they need): counting a big text in pieces on several threads must show no
# data race; any report fails it.
# shellcheck disable=SC2086
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TSAN=ON \
  -DORVANE_BENCH=OFF ${ORVANE_CMAKE_ARGS:-} >/dev/null
cmake --build "$root/build-tsan" -j "$jobs" --target document_tests kernel_tests
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=halt_on_error=1:exitcode=66 "$root/build-tsan/bin/document_tests"
# Large reads run on several threads too.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=halt_on_error=1:exitcode=66 "$root/build-tsan/bin/kernel_tests" \
  --gtest_filter='Files.*:GlobalMemory.*'
# The hand-over is read on a thread of its own: the viewer built with
# ThreadSanitizer takes the flood, the trickling and silent peers, a stopped
# instance and the file: addresses. Qt is not built with it, so what Qt does
# between its own threads is left out (ignore_noninstrumented_modules); our
# code on every thread is checked. Without X11 there is no such target.
if cmake --build "$root/build-tsan" --target help | grep -q desktop_e2e_test; then
  cmake --build "$root/build-tsan" -j "$jobs" --target desktop_e2e_test
  (cd "$root/build-tsan" &&
    TSAN_OPTIONS=halt_on_error=1:exitcode=66:ignore_noninstrumented_modules=1 \
    ctest --output-on-failure -j3 -R 'HandOverEndToEnd|FileAddressEndToEnd')
fi
ORVANE_FUZZ_BUILD="$root/build-fuzz" ORVANE_FUZZ_JOBS="$jobs" \
  bash "$root/fuzz/run-fuzz.sh" "${ORVANE_FUZZ_SECONDS:-30}"
(cd "$root/build" && ctest --output-on-failure -L install)
