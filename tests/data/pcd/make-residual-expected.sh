#!/bin/sh
# Writes the packs with 4Base and 16Base residuals by the tests' own encoder and ffmpeg's reading
# of them, gzipped, into this folder (see SOURCES.md). Run from tests/data/pcd with the path of
# the encoder program (build it with: cmake --build build --target photocd_fixture_writer):
#   sh make-residual-expected.sh ../../../build/bin/photocd_fixture_writer
set -e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" "$work"
# ffmpeg reads the highest resolution a pack goes on to; -lowres 1 asks for the one below.
ffmpeg -v error -lowres 1 -i "$work/4base.pcd" -f rawvideo -pix_fmt yuv420p -y "$work/4base.yuv"
ffmpeg -v error -i "$work/16base.pcd" -f rawvideo -pix_fmt yuv420p -y "$work/16base.yuv"
for name in 4base.pcd 16base.pcd 4base.yuv 16base.yuv; do
    gzip -9 -n -c "$work/$name" >"$name.gz"
done
