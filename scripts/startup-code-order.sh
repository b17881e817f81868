#!/usr/bin/env bash
# Writes the start-up code orders of the image library and the platform layer again: runs the
# library's start-up probe on a 1 x 1 bitmap under callgrind and lists, in each library, the
# functions it ran (mangled, as the linker names them). Needs valgrind and a build with the
# benchmarks (cmake --build <build> --target LibraryStartProbe).
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A 1 x 1 24-bit bitmap of one grey pixel.
printf 'BM\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00'\
'\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x80\x80\x00' \
  > "$work/1x1.bmp"
valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/calls" \
  "$build/bench/LibraryStartProbe" "$work/1x1.bmp" > /dev/null 2>&1
callgrind_annotate --threshold=100 "$work/calls" > "$work/annotated"

# functions_of <library file name>: the functions run in that library, most instructions first.
functions_of() {
  grep -F "/$1]" "$work/annotated" | sed -E 's/^ *[0-9,]+ +\([^)]*\) +//; s/ \[[^]]*\]$//' |
    sed -E 's/^.*:([^:]+)$/\1/' | grep -v '^0x'
}

write_order() { # <order file> <library file name>
  grep '^#' "$1" > "$work/head"
  { cat "$work/head"; functions_of "$2"; } > "$1"
}
write_order imagelib/startup/StartupCode.order libBitra5.so
write_order platform/StartupCode.order libKfmPlatform.so
