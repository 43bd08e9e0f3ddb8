#!/usr/bin/env bash
# The suite's main job on a fresh installation folder: a shared database
# (SQLite), one AXIS camera (a GStreamer RTSP server on loopback), a
# recording program that records it continuously all week, and the recording
# and event service in the foreground. While it runs the recording's growth is
# shown and the device alarm port is probed; after DEMO_SECONDS (20 by
# default), or on Ctrl-C, the service is stopped (SIGTERM) and the recordings
# it made are checked (closed with their frames and end time) and described.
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
# The set-up registers the installation's database (registry value FILE),
# where the service finds it.
"$mrvtool" init
db="$("$mrvtool" db init | sed -n 's/^file=//p')"
[[ -n "$db" ]] || { echo "the shared database could not be made" >&2; exit 1; }
echo "database=$db"
# The demo runs without logins; an installation turns them on with
# "mrvtool user passwd root -" and "mrvtool user login on".
"$mrvtool" user login --db "$db" off >/dev/null
recdir="$MORVANE_HOME/recordings"
mkdir -p "$recdir"
# The recording service keeps a share of each unit (the mount point of a
# recording folder) free, 10 % unless set, by deleting the oldest
# recordings there: on a fuller disk the demo's recordings would go as soon
# as they are made. The demo keeps 1 % free there instead, and says so.
unit="$(df --output=target "$recdir" | tail -n 1)"
free_pct="$(df --output=avail,size "$recdir" | tail -n 1 | awk '{ printf "%d", 100 * $1 / $2 }')"
if (( free_pct < 11 )) && [[ "$unit" != *"'"* ]]; then
    echo "the disk of $recdir (unit $unit) has ${free_pct} % free, under the 10 % the recording service keeps free:" \
        "the demo keeps 1 % free there instead (setting F$unit)"
    "$mrvtool" db exec --db "$db" "insert or replace into prms (nm, val) values ('F$unit', '1')" >/dev/null
fi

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

# The device alarm port: 9034, or DEMO_ALARM_PORT when that one is taken
# (the service reads it from the setting ALMPORT).
alarm_port=9034
if [[ -n "${DEMO_ALARM_PORT:-}" ]]; then
    [[ "$DEMO_ALARM_PORT" =~ ^[0-9]+$ ]] || { echo "DEMO_ALARM_PORT must be a port number" >&2; exit 1; }
    alarm_port="$DEMO_ALARM_PORT"
    "$mrvtool" db exec --db "$db" "insert into prms (nm, val) values ('ALMPORT', '$alarm_port')" >/dev/null
fi

echo "== the recording and event service, for $seconds s (Ctrl-C stops it sooner)"
"$bin/corrimar" -DEBUG &
service_pid=$!
stop=0
probed=0
trap 'stop=1' INT TERM
for tick in $(seq $((seconds * 10))); do
    [[ $stop -eq 1 ]] && break
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
    # Every two seconds: how far the recording has grown (its pictures reach
    # the disk in blocks, every few seconds).
    if (( tick % 20 == 0 )); then
        size="$(du -sb "$recdir" 2>/dev/null | cut -f1)"
        echo "recording folder: ${size:-0} bytes after $((tick / 10)) s"
    fi
    # Once the service listens: the device alarm port's liveness probe.
    if (( probed == 0 && tick >= 20 )); then
        probed=1
        if exec 3<>"/dev/tcp/127.0.0.1/$alarm_port" 2>/dev/null; then
            printf 'TEST\r\n' >&3
            reply=""
            IFS= read -r -t 3 reply <&3 || true
            exec 3<&- 3>&-
            [[ "$reply" == $'TEST\r' ]] && echo "alarm port $alarm_port answered the probe TEST" \
                || echo "alarm port $alarm_port did not answer the probe" >&2
        else
            echo "alarm port $alarm_port is not listening" >&2
        fi
    fi
done
trap - INT TERM
kill -TERM "$service_pid" 2>/dev/null || true
status=0
wait "$service_pid" || status=$?
service_pid=""
echo "corrimar stopped (exit $status)"

echo "== the service's log ($(ls "$MORVANE_HOME"/log/*.log))"
cat "$MORVANE_HOME"/log/*.log | tr -d '\r\001' | tail -n 20

echo "== the recordings"
"$mrvtool" db query --db "$db" "select id, camid, rectype, file, frames, inittime, endtime from recs order by id"
files="$("$mrvtool" db query --db "$db" "select file from recs order by id" | tail -n +2)"
[[ -n "$files" ]] || { echo "no recording was made" >&2; exit 1; }
# Every recording is closed: its frames counted and its end time written.
open="$("$mrvtool" db query --db "$db" \
    "select count(*) from recs where frames is null or frames <= 0 or endtime is null or abs(endtime) <= abs(inittime)" |
    tail -n +2)"
if [[ "$open" != "0" ]]; then
    echo "$open recording(s) were left without their frames or end time" >&2
    status=1
fi
while IFS= read -r file; do
    [[ -n "$file" ]] || continue
    echo "-- $file"
    "$mrvtool" rec info "$file"
done <<< "$files"
exit "$status"
