#!/usr/bin/env bash
# Pictures of the desktop programs for the README: each program runs on a
# private X display (Xvfb with openbox) against an installation and its main
# window is photographed once it shows.
#   scripts/screenshots.sh BIN_DIR OUT_DIR [PROGRAM ...]   (default: caldrix tessaro)
# The installation is MORVANE_HOME (var/demo by default: the one
# `DEMO_SECONDS=600 bash scripts/run.sh` leaves), with logins off.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(cd "${1:?bin folder}" && pwd)"
out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
shift 2
programs=("$@")
((${#programs[@]})) || programs=(caldrix tessaro)
export MORVANE_HOME="${MORVANE_HOME:-$root/var/demo}"
[[ -d "$MORVANE_HOME" ]] || { echo "no installation at $MORVANE_HOME" >&2; exit 1; }

# A free display number: Xvfb writes the one it took.
work="$(mktemp -d)"
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 3>"$work/display" &
xvfb=$!
read -r number <"$work/display"
export DISPLAY=":$number"
openbox >/dev/null 2>&1 &
wm=$!
pids=()
cleanup() {
    kill "${pids[@]}" "$wm" "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for program in "${programs[@]}"; do
    QT_QPA_PLATFORM=xcb "$bin/$program" -np >/dev/null 2>&1 &
    pids+=($!)
    # The main window is maximised: wait until a window of the program fills
    # the screen (the splash comes and goes before it).
    shown=0
    for _ in $(seq 1200); do
        for window in $(xdotool search --onlyvisible --pid "${pids[-1]}" 2>/dev/null); do
            read -r w h < <(xdotool getwindowgeometry "$window" 2>/dev/null |
                awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}') || continue
            if ((${w:-0} >= 1200 && ${h:-0} >= 700)); then shown=1; break; fi
        done
        ((shown)) && break
        sleep 0.1
    done
    ((shown)) || { echo "$program: no main window" >&2; exit 1; }
    sleep 2 # the first paint after the last resize
    ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1280x800 -i "$DISPLAY" -frames:v 1 "$out/$program.png"
    kill "${pids[-1]}"
    wait "${pids[-1]}" 2>/dev/null || true
    echo "$out/$program.png"
done
