#!/usr/bin/env bash
# The README's pictures of the desktop programs, taken by their display tests
# (label "display"): each program runs on a private X display (Xvfb with
# openbox) against a new installation like the demo's (its camera, and a
# recording for the player), and the test of its main window's toolbar writes
# the window's picture into MRV_DISPLAY_SCREENSHOTS.
#   scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]   (default: build-test docs)
# The build folder is one that scripts/test.sh built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-test}"
out="$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)"
source "$root/scripts/test-env.sh"
MRV_DISPLAY_SCREENSHOTS="$out" ctest --test-dir "$build" -L display -R 'Display\.(EveryToolbarKeyShowsAPicture|CellsSelectionZoomAndClose)$' \
    --output-on-failure
ls "$out"/caldrix.png "$out"/tessaro.png "$out"/navigator.png
