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
