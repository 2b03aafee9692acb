#!/bin/bash
# Re-renders the PNG application icons from the SVG next to this script,
# so the installed bitmaps always match the scalable icon.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
svg="$here/io.github.gc20417.Configurator.svg"

for size in 48 256; do
    out="$here/icons/${size}x${size}/io.github.gc20417.Configurator.png"
    mkdir -p "$(dirname "$out")"
    rsvg-convert -w "$size" -h "$size" -o "$out" "$svg"
done
