#!/usr/bin/env bash
# Draws the side pictures of the client's "new" dialogs (120 x 240 JPEG
# files in client/common/mrvclient/pictures) from the suite's own SVG
# pictures: the new-group dialog of views and salvos (GROUPPROPS), the new
# camera dialogs (HAWKRIDGE) and the new I/O device dialog (ZEMBPROPS).
# Run it again after changing one of those SVG files; ffmpeg draws SVG
# through librsvg.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
icons="$root/client/common/mrvwindows/icons"
out="$root/client/common/mrvclient/pictures"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

draw() { # NAME ICON
    local body
    # The picture's drawing without its outer <svg> element.
    body="$(sed -e '1d' -e '$d' "$icons/$2.svg")"
    cat >"$work/$1.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="120" height="240" viewBox="0 0 120 240">
  <defs>
    <linearGradient id="side" x1="0" y1="0" x2="0" y2="240" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#2d4a7a"/>
      <stop offset="1" stop-color="#0e1a30"/>
    </linearGradient>
  </defs>
  <rect width="120" height="240" fill="url(#side)"/>
  <circle cx="60" cy="96" r="50" fill="#ffffff" opacity="0.1"/>
  <g transform="translate(24 60) scale(3)">
$body
  </g>
  <rect x="20" y="206" width="80" height="3" rx="1.5" fill="#3daee9"/>
</svg>
SVG
    ffmpeg -loglevel error -y -width 120 -height 240 -i "$work/$1.svg" -q:v 2 "$out/$1.jpg"
}

draw GROUPPROPS salvo
draw HAWKRIDGE camera-dome
draw ZEMBPROPS io-module
