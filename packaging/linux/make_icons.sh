#!/usr/bin/env bash
# Renders the PNG sizes of the hicolor theme from the SVG icons (needs rsvg-convert from
# librsvg2-bin). The PNGs are committed, so a build never needs this.
set -euo pipefail
cd "$(dirname "$0")"
for name in quorintool qrlauncher; do
  for size in 16 24 32 48 64 128 256; do
    mkdir -p "icons/${size}"
    rsvg-convert -w "$size" -h "$size" "${name}.svg" -o "icons/${size}/${name}.png"
  done
done
