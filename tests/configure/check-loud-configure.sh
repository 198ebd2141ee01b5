#!/usr/bin/env bash
# What is missing stops the configure with a message that names it, unless
# ORVANE_ALLOW_PARTIAL=ON, with which the tree configures and what needs
# the missing data still builds.
#
#   check-loud-configure.sh SOURCE CMAKE GENERATOR C_COMPILER CXX_COMPILER
set -uo pipefail
src=$1 cmake=$2 generator=$3 cc=$4 cxx=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-configure-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
configure() {  # configure DIR ARGS...: its output in DIR.log, its code returned
  local dir=$1
  shift
  "$cmake" -S "$src" -B "$work/$dir" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DORVANE_BENCH=OFF "$@" >"$work/$dir.log" 2>&1
}
# CMake folds a long message over several lines, where a long path may be
# cut, so a text is looked for in the log with every run of blanks and line
# ends made one space.
names() {  # names LOG TEXT
  tr -s '[:space:]' ' ' <"$1" | grep -qF -- "$2"
}
fails_naming() {  # fails_naming DIR TEXT ARGS...
  local dir=$1 text=$2
  shift 2
  if configure "$dir" "$@"; then
    echo "FAIL: configure with $* succeeded"
    failures=$((failures + 1))
  elif ! names "$work/$dir.log" "$text"; then
    echo "FAIL: configure with $* failed without naming '$text':"
    cat "$work/$dir.log"
    failures=$((failures + 1))
  fi
}
no_unifont=-DORVANE_UNIFONT_HEX=$work/no-such-unifont.hex
no_iconv="-DORVANE_ICONV_CODES=GBK;NO-SUCH-CODE"
fails_naming unifont "GNU Unifont ($work/no-such-unifont.hex" "$no_unifont"
fails_naming iconv "iconv has no converter for NO-SUCH-CODE" "$no_iconv"

# Both missing and a partial build allowed: warnings, then the font sets
# (none made) and the document model with its tables build.
if ! configure partial "$no_unifont" "$no_iconv" -DORVANE_ALLOW_PARTIAL=ON; then
  echo "FAIL: the partial configure failed:"
  cat "$work/partial.log"
  failures=$((failures + 1))
else
  for text in "GNU Unifont" "NO-SUCH-CODE"; do
    names "$work/partial.log" "$text" || { echo "FAIL: the partial configure gave no warning of $text"; failures=$((failures + 1)); }
  done
  if ! "$cmake" --build "$work/partial" -j2 --target fontsets orvane_document >"$work/build.log" 2>&1; then
    echo "FAIL: the partial build failed:"
    tail -40 "$work/build.log"
    failures=$((failures + 1))
  fi
fi
[[ $failures -eq 0 ]] && echo "configure: loud without Unifont or iconv's converters, partial build made"
exit $((failures > 0))
