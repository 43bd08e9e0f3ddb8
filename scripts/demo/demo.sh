#!/usr/bin/env bash
# The suite's main job on a fresh installation folder: a shared database
# (SQLite), one AXIS camera (a GStreamer RTSP server on loopback), a
# recording program that records it continuously all week, and the recording
# and event service in the foreground. After DEMO_SECONDS (20 by default), or
# on Ctrl-C, the service is stopped and the recordings it made are described.
# Usage: demo.sh BIN_DIR
set -euo pipefail
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
export MORVANE_HOME="${MORVANE_HOME:-$root/var/demo}"
# No systemd service manager is needed: the service runs in the foreground.
export MORVANE_SERVICE_BACKEND=pidfiles
seconds="${DEMO_SECONDS:-20}"
mrvtool="$bin/mrvtool"

camera_pid=""
service_pid=""
cleanup() {
    [[ -n "$service_pid" ]] && kill -TERM "$service_pid" 2>/dev/null || true
    [[ -n "$camera_pid" ]] && kill "$camera_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

echo "== a fresh installation in $MORVANE_HOME"
rm -rf "$MORVANE_HOME"
"$mrvtool" init
"$mrvtool" db init
db="$MORVANE_HOME/vureda.ddd"
recdir="$MORVANE_HOME/recordings"
mkdir -p "$recdir"
# The service finds the shared database through the registry value FILE.
printf '[SOFTWARE\\MORVANE\\CaldrixPro]\nFILE=sz:%s\n' "$db" >> "$MORVANE_HOME/registry/HKLM.ini"

echo "== the demo camera: an RTSP server on loopback"
portfile="$MORVANE_HOME/tmp/camera.port"
/usr/bin/python3 "$here/axis_camera.py" > "$portfile" &
camera_pid=$!
for _ in $(seq 100); do
    grep -q '^PORT=' "$portfile" 2>/dev/null && break
    kill -0 "$camera_pid" 2>/dev/null || { echo "the demo camera did not start: is GStreamer's RTSP server installed?" >&2; exit 1; }
    sleep 0.1
done
port="$(sed -n 's/^PORT=//p' "$portfile")"
[[ -n "$port" ]] || { echo "the demo camera did not report its port" >&2; exit 1; }
echo "rtsp://127.0.0.1:$port/axis-media/media.amp"

echo "== the camera and its recording program"
code="$("$mrvtool" cam add --db "$db" --brand AXIS --model "AXIS M1065-L Network Camera" --ip 127.0.0.1 \
    --port "$port" --name "Demo camera" | sed -n 's/^code=//p')"
[[ -n "$code" ]] || { echo "the demo camera could not be added" >&2; exit 1; }
# Its H.264 stream over RTSP on the server's port, recorded into the demo folder.
"$mrvtool" db exec --db "$db" "update ref set rtspport = $port, pth = '$recdir' where cod = $code" >/dev/null
"$mrvtool" db exec --db "$db" "update cxprofiles set stream = 5, fs = 25 where camid = $code and id = 0" >/dev/null
"$mrvtool" prog add --db "$db" --cam "$code" --folder "$recdir" --always --mode continuous
echo "camera=$code"

echo "== the recording and event service, for $seconds s (Ctrl-C stops it sooner)"
"$bin/corrimar" -DEBUG &
service_pid=$!
stop=0
trap 'stop=1' INT TERM
for _ in $(seq $((seconds * 10))); do
    [[ $stop -eq 1 ]] && break
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
done
trap - INT TERM
kill -TERM "$service_pid" 2>/dev/null || true
status=0
wait "$service_pid" || status=$?
service_pid=""
echo "corrimar stopped (exit $status)"

echo "== the service's log"
cat "$MORVANE_HOME"/log/*.log | tr -d '\r\001' | tail -n 20

echo "== the recordings"
"$mrvtool" db query --db "$db" "select id, camid, rectype, file, frames, inittime, endtime from recs order by id"
files="$("$mrvtool" db query --db "$db" "select file from recs order by id" | tail -n +2)"
[[ -n "$files" ]] || { echo "no recording was made" >&2; exit 1; }
while IFS= read -r file; do
    [[ -n "$file" ]] || continue
    echo "-- $file"
    "$mrvtool" rec info "$file"
done <<< "$files"
exit "$status"
