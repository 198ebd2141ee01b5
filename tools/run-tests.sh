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
# Every test ends what it starts. The tests run with a temporary folder of
# their own (TMPDIR), which whatever they start inherits; a process still
# running with it, or a mount under it, once they are done fails the run
# (tools/left-behind.py says what and ends it). The folder is kept when
# the run failed: failing tests leave their files there to look at.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvane-run-XXXXXX")
chmod 1777 "$run_tmp"  # shared and sticky as /tmp is: some tests act as another user in it
export TMPDIR="$run_tmp"
finish() {
  local rc=$?
  python3 "$root/tools/left-behind.py" "$run_tmp" || rc=1
  if [[ $rc -eq 0 ]]; then rm -rf "$run_tmp" || true; else echo "the tests' files: $run_tmp" >&2; fi
  exit "$rc"
}
trap finish EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
jobs="${ORVANE_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"
# ctest in a build folder. A test that sets no time limit of its own gets ten
# minutes, so one that hangs fails the run instead of holding it for hours.
# With ORVANE_REQUIRE_TOOLS=1 (as .ci/run sets it) a
# test that skipped, for a missing tool or package, fails the run: a green
# run then has tested everything.
run_ctest() {
  local dir=$1 log
  shift
  log=$(mktemp)
  local rc=0
  (cd "$dir" && ctest --timeout "${ORVANE_TEST_TIMEOUT:-600}" "$@") | tee "$log" || rc=$?
  if [[ $rc -eq 0 && "${ORVANE_REQUIRE_TOOLS:-0}" == 1 ]] && grep -q '(Skipped)' "$log"; then
    echo "ORVANE_REQUIRE_TOOLS=1: these tests skipped instead of running:" >&2
    grep '(Skipped)' "$log" >&2
    rc=1
  fi
  rm -f "$log"
  return "$rc"
}
if [[ $quick -eq 1 ]]; then
  run_ctest "$root/build" --output-on-failure -j"$jobs" -L unit
  exit 0
fi
run_ctest "$root/build" --output-on-failure -j4 -LE install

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
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan-suppressions.txt:print_suppressions=0" \
  run_ctest "$root/build-asan" --output-on-failure -j4 -LE install
# The document tests again under ThreadSanitizer (build-tsan/, only what
# they need): counting a big text in pieces on several threads must show no
# data race; any report fails it.
# shellcheck disable=SC2086
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TSAN=ON \
  -DORVANE_BENCH=OFF ${ORVANE_CMAKE_ARGS:-} >/dev/null
cmake --build "$root/build-tsan" -j "$jobs" --target document_tests kernel_tests user_tests viewer_tests
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=halt_on_error=1:exitcode=66 "$root/build-tsan/bin/document_tests"
# A big text's lines are counted on a thread of their own while the window
# shows its first page, and that thread posts to the window's queue: the
# post from another thread, and the viewer reading, reflowing, reading again
# and ending while a count runs. Qt's own threads are left out as below.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=halt_on_error=1:exitcode=66:ignore_noninstrumented_modules=1 \
  "$root/build-tsan/bin/user_tests" --gtest_filter='UserTest.PostsFromAnotherThread*'
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=halt_on_error=1:exitcode=66:ignore_noninstrumented_modules=1 \
  "$root/build-tsan/bin/viewer_tests" --gtest_filter='CountAsideInViewer.*'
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
    ctest --timeout "${ORVANE_TEST_TIMEOUT:-600}" --output-on-failure -j3 -R 'HandOverEndToEnd|FileAddressEndToEnd')
fi
ORVANE_FUZZ_BUILD="$root/build-fuzz" ORVANE_FUZZ_JOBS="$jobs" \
  bash "$root/fuzz/run-fuzz.sh" "${ORVANE_FUZZ_SECONDS:-30}"
run_ctest "$root/build" --output-on-failure -L install
