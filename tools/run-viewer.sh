#!/usr/bin/env bash
# Installs what is missing, builds, and opens the viewer on the GB2312
# sample text.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/build.sh"
viewer="$root/build/bin/orvane"
sample="$root/build/bin/samples/classics-gb2312.txt"
if [[ ! -x "$viewer" ]]; then
  echo "run-viewer: everything that exists is built, but the viewer window is not built yet ($viewer is missing)."
  exit 0
fi
exec "$viewer" "$sample"
