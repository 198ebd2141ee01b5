#!/usr/bin/env bash
# Set-up, configure and build, shared by the run and test commands:
# installs what is missing, then builds everything (Release) into build/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup-debian.sh"
jobs="${ORVANE_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"
# ORVANE_CMAKE_ARGS: further configure options (.ci/run turns -Werror on).
# shellcheck disable=SC2086
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release ${ORVANE_CMAKE_ARGS:-} >/dev/null
cmake --build "$root/build" -j "$jobs"
