#!/bin/bash
# Every run path entry of the built and the installed programs and libraries
# must be absolute or relative to $ORIGIN: the loader reads an empty or a
# relative entry against the current folder, whatever folder that is.
# Then the built viewer is started from a folder holding a libfreetype.so.6
# of its own, which must not be loaded.
# Usage: check-runpaths.sh BUILD_DIR CMAKE CC ANNOUNCE_C
set -u
build=$1 cmake=$2 cc=$3 announce=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

check_tree() {  # folder, label
    local f entries entry count=0
    while IFS= read -r -d '' f; do
        [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
        count=$((count + 1))
        entries=$(readelf -d "$f" | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]$/\2/p')
        [ -n "$entries" ] || continue
        # A trailing or doubled ':' is an empty entry; keep them all.
        while IFS= read -r entry; do
            case "$entry" in
                /*|'$ORIGIN'|'$ORIGIN/'*|'${ORIGIN}'|'${ORIGIN}/'*) ;;
                *) echo "FAIL $2: $f has the run path entry '$entry' in [$entries]"; failed=1 ;;
            esac
        done < <(printf '%s\n' "$entries" | awk -F: '{ for (i = 1; i <= NF; i++) print $i }')
    done < <(find "$1" -type f -print0)
    if [ "$count" -eq 0 ]; then
        echo "FAIL $2: no program or library found under $1"
        failed=1
    fi
    echo "$2: $count ELF files checked"
}

check_tree "$build/bin" "build tree"
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "FAIL: install"; failed=1; }
[ -x "$work/prefix/bin/orvane" ] || { echo "FAIL: nothing installed"; failed=1; }
check_tree "$work/prefix" "installed tree"

# The stand-in: libfreetype.so.6 that announces itself and then loads a copy
# of the real library under another name, so the viewer still works with it.
real=$(ldd "$build/bin/libplatform.so" | awk '$1 == "libfreetype.so.6" { print $3 }')
[ -f "$real" ] || { echo "FAIL: no libfreetype.so.6 found for libplatform.so"; exit 1; }
stub=$work/cwd
mkdir -p "$stub" "$work/config" "$work/run"
chmod 700 "$work/run"
echo '' > "$work/empty.c"
"$cc" -shared -fPIC -o "$stub/libftreal.so.6" "$work/empty.c" -Wl,-soname,libftreal.so.6 &&
"$cc" -shared -fPIC -o "$stub/libfreetype.so.6" "$announce" -Wl,-soname,libfreetype.so.6 \
    -Wl,-rpath,'$ORIGIN' -Wl,--no-as-needed "$stub/libftreal.so.6" &&
cp "$real" "$stub/libftreal.so.6" || { echo "FAIL: cannot build the stand-in library"; exit 1; }

# The fixture works: a program whose run path has an empty entry loads it.
printf 'int main(void) { return 0; }\n' > "$work/probe.c"
"$cc" -o "$work/probe" "$work/probe.c" -Wl,--no-as-needed -Wl,-rpath,"/nonexistent:" \
    -L"$stub" -l:libfreetype.so.6 || { echo "FAIL: cannot build the probe"; exit 1; }
(cd "$stub" && "$work/probe")
[ -e "$stub/stub-ran" ] || { echo "FAIL: the stand-in did not announce itself in a probe"; failed=1; }
rm -f "$stub/stub-ran"

# --version makes the viewer end at once, after every library of it has been
# loaded and started.
if ! (cd "$stub" && env -u HOME XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run" \
        "$build/bin/orvane" --version >/dev/null); then
    echo "FAIL: the viewer did not answer --version"
    failed=1
fi
if [ -e "$stub/stub-ran" ]; then
    echo "FAIL: the viewer loaded libfreetype.so.6 from the current folder"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "run paths: all absolute or \$ORIGIN-relative; no code from the current folder"
exit "$failed"
