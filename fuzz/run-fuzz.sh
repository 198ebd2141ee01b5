#!/bin/sh
# Builds the fuzz targets with clang in their own build folder and runs each
# for a given number of seconds on its seed corpus. Exits non-zero on any
# finding: a crash, a sanitizer report, a broken property or a leak.
#
#   fuzz/run-fuzz.sh [seconds-per-target] [target...]
#   fuzz/run-fuzz.sh --long [seconds-per-target] [target...]
#
# The first form is the smoke run CI makes (30 seconds a target by default),
# one process a target, learning in a scratch corpus. The long form runs
# each target in libFuzzer's fork mode with several workers (600 seconds a
# target by default) and keeps what it learns in the build folder
# (corpus-long/), so the next long run goes on from there.
#
# ORVANE_FUZZ_BUILD names the build folder (default: build-fuzz beside the
# source), ORVANE_FUZZ_JOBS the build's parallelism, ORVANE_FUZZ_WORKERS the
# long run's workers per target (default 4).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
long=0
if [ "${1:-}" = "--long" ]; then
    long=1
    shift
fi
default_seconds=30
[ $long -eq 1 ] && default_seconds=600
seconds=${1:-$default_seconds}
[ $# -gt 0 ] && shift
workers=${ORVANE_FUZZ_WORKERS:-4}
build=${ORVANE_FUZZ_BUILD:-$src/build-fuzz}
jobs=${ORVANE_FUZZ_JOBS:-$(nproc)}
all="document profile fonfile dib chntextout utf8 hz menu dialog profile_read handover urilist"
targets=${*:-$all}

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$src" -B "$build" -DORVANE_FUZZ=ON -DORVANE_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }

# Targets whose code has not been built yet in this tree are skipped, and
# said so; every target that exists must come out clean.
present=""
for t in $targets; do
    if grep -qx "$t" "$build/fuzz/targets.txt"; then
        present="$present $t"
    else
        echo "fuzz: skipping $t (its code is not in this tree)"
    fi
done
[ -n "$present" ] || { echo "fuzz: nothing to run"; exit 1; }
# shellcheck disable=SC2086
cmake --build "$build" -j"$jobs" $(for t in $present; do printf ' --target fuzz_%s' "$t"; done) \
    >"$build/build.log" 2>&1 || { tail -50 "$build/build.log"; exit 1; }

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The simplified set comes from CH16.FON (37 faces, no rows skipped) only
# where GBJ16.FON is missing: a folder with a copy of the library and just
# CH16.FON and GBF16.FON, found first on the library path, gives that case.
ch16="$build/fuzz-ch16"
if echo " $present " | grep -q " chntextout " && [ -f "$build/bin/CH16.FON" ]; then
    rm -rf "$ch16" && mkdir -p "$ch16"
    cp "$build/bin/libQORL.so" "$build/bin/CH16.FON" "$build/bin/GBF16.FON" "$ch16/"
    present="$present chntextout_ch16"
fi

status=0
for run in $present; do
    t=${run%_ch16}
    libpath=${LD_LIBRARY_PATH:-}
    [ "$run" = "$t" ] || libpath="$ch16${libpath:+:$libpath}"
    findings="$build/findings/$run"
    mkdir -p "$findings"
    # The seeds stay as committed; what the run learns goes to a scratch
    # corpus that is thrown away, or in the long run to one that is kept.
    if [ $long -eq 1 ]; then
        work="$build/corpus-long/$run"
        mkdir -p "$work"
        mode="-fork=$workers"
    else
        work=$(mktemp -d)
        mode="-runs=-1"
    fi
    if LD_LIBRARY_PATH="$libpath" "$build/bin/fuzz_$t" "$work" "$here/corpus/$t" "$mode" \
        -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -artifact_prefix="$findings/" \
        -print_final_stats=1 >"$build/fuzz_$run.log" 2>&1; then
        # One process prints its total at the end; in fork mode that total
        # is the parent's own, and the workers' sum is on each progress line.
        if [ $long -eq 1 ]; then
            runs=$(sed -n 's/^#\([0-9][0-9]*\):.*/\1/p' "$build/fuzz_$run.log" | tail -1)
        else
            runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$run.log")
        fi
        echo "fuzz: $run clean, ${runs:-?} executions in ${seconds}s"
    else
        echo "fuzz: $run FOUND A FAULT; input saved in $findings/"
        tail -40 "$build/fuzz_$run.log"
        status=1
    fi
    [ $long -eq 1 ] || rm -rf "$work"
done
exit $status
