#!/usr/bin/env bash
# Seed corpus for the PNG fuzz target: small files of every colour type, bit
# depth and interlacing, written by ImageMagick at test time.
set -euo pipefail
out="$1"
mkdir -p "$out"
row="-size 3x2 xc:#C8643280 xc:#FFFFFF00 xc:#0A141EFF +append"
convert $row -define png:color-type=0 "$out/grey.png"
convert $row -define png:color-type=4 "$out/grey-alpha.png"
convert $row -define png:color-type=2 "$out/rgb.png"
convert $row -define png:color-type=6 "$out/rgba.png"
convert $row -define png:color-type=6 -define png:bit-depth=16 "$out/rgba16.png"
convert $row -define png:color-type=3 "$out/palette.png"
convert $row -type PaletteAlpha "$out/palette-alpha.png"
convert -size 2x2 xc:white -define png:color-type=0 -define png:bit-depth=1 "$out/grey1.png"
convert -size 9x7 gradient:red-blue -interlace PNG -define png:color-type=6 "$out/interlaced.png"
convert -size 5x5 xc:gray50 -transparent gray50 -define png:color-type=2 "$out/rgb-trns.png"
