#!/usr/bin/env bash
# The address helper between two network namespaces joined by a veth pair on
# 192.0.2.0/24: the host side (192.0.2.1) runs mrvipassign; the camera side
# has the hardware address 00:40:8C:12:34:56 and no IP address, sends a real
# DHCP request (busybox udhcpc) and takes the address of the first 408-byte
# echo (fake_camera.py). Checks the listing, an assignment (result=1067) and
# a second one to the taken address (result=1066), the argument refusals,
# port 67 in use, and that no permanent neighbour entry is left after any of
# them, a SIGTERM in the middle of an assignment included.
#
# usage: ipassign.sh PATH_OF_mrvipassign
# Exit 77 (skipped) when not root or when namespaces cannot be made.
set -uo pipefail
helper="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
skip() { echo "SKIP: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "needs root (network namespaces)"
command -v ip >/dev/null || skip "no ip command (iproute2)"
command -v nsenter >/dev/null || skip "no nsenter (util-linux)"
command -v busybox >/dev/null || skip "no busybox (its udhcpc sends the DHCP request)"

host="mrvip-host-$$"
cam="mrvip-cam-$$"
work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    ip netns del "$host" 2>/dev/null
    ip netns del "$cam" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$host" 2>/dev/null || skip "network namespaces are not allowed here"
ip netns add "$cam" || exit 1

failures=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
H() { ip netns exec "$host" "$@"; }
# For a helper started with "&" that gets a SIGTERM: the background
# subshell becomes the helper itself (exec, and nsenter execs too), so $! is
# the helper's pid. Only ever used with "&".
Hspawn() { exec nsenter --net="/run/netns/$host" "$@"; }
C() { ip netns exec "$cam" "$@"; }
# Waits (up to a minute, for a loaded machine) until COMMAND succeeds.
wait_until() {
    local end=$((SECONDS + 60))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}
has_line() { grep -qx -- "$2" "$1" 2>/dev/null; }
no_permanent_neighbour() { [[ -z "$(H ip neigh show nud permanent)" ]]; }

set -e
ip -n "$host" link add veth-host type veth peer name veth-cam netns "$cam"
ip -n "$cam" link set veth-cam address 00:40:8c:12:34:56
ip -n "$host" addr add 192.0.2.1/24 dev veth-host
for ns in "$host" "$cam"; do ip -n "$ns" link set lo up; done
ip -n "$host" link set veth-host up
ip -n "$cam" link set veth-cam up
set +e

# --- listing: a real DHCP client's request ---
Hspawn "$helper" listen --iface veth-host >"$work/listen.out" 2>"$work/listen.err" &
listener=$!
pids+=("$listener")
check "the listener binds port 67 of veth-host" wait_until has_line "$work/listen.out" "listening=veth-host"
H "$helper" listen --iface veth-host >/dev/null 2>"$work/busy.err"
check "a second listener is refused while port 67 is held (exit 3)" test $? -eq 3
check "the refusal names the port in use" grep -q "Address already in use" "$work/busy.err"
C busybox udhcpc -i veth-cam -f -n -q -t 60 -T 1 -s /bin/true >"$work/udhcpc.log" 2>&1 &
pids+=("$!")
check "the DHCP client's request is listed by hardware and source address" \
    wait_until has_line "$work/listen.out" "mac=00-40-8C-12-34-56 src=0.0.0.0"
kill -TERM "$listener"
wait "$listener"
check "SIGTERM ends the listener cleanly (exit 0)" test $? -eq 0

# --- arguments refused before anything is touched ---
refuse() { # refuse MAC IP [IFACE]
    H "$helper" assign --iface "${3:-veth-host}" --mac "$1" --ip "$2" >"$work/refused.out" 2>"$work/refused.err"
    local rc=$?
    [[ $rc -eq 2 && ! -s "$work/refused.out" && -s "$work/refused.err" ]]
}
for ip in 255.255.255.255 0.0.0.0 192.0.2.0 192.0.2.255 224.0.0.1 127.0.0.1 198.51.100.7 192.0.2.300 "192.0.2.5x"; do
    check "--ip $ip is refused (exit 2)" refuse 00-40-8C-12-34-56 "$ip"
done
for mac in 00-40-8C-12 00-40-8C-12-34-56-70 00-40-8C-12-34-5G "00 40 8C 12 34 56"; do
    check "--mac '$mac' is refused (exit 2)" refuse "$mac" 192.0.2.50
done
check "an unknown interface is refused (exit 2)" refuse 00-40-8C-12-34-56 192.0.2.50 no-such-if
check "no permanent neighbour after the refusals" no_permanent_neighbour

# --- SIGTERM in the middle of an assignment ---
Hspawn "$helper" assign --iface veth-host --mac 02-00-00-00-00-01 --ip 192.0.2.77 >"$work/stopped.out" 2>&1 &
stopped=$!
pids+=("$stopped")
entry_present() { [[ -n "$(H ip neigh show 192.0.2.77 nud permanent)" ]]; }
check "the assignment adds a permanent neighbour entry" wait_until entry_present
kill -TERM "$stopped"
wait "$stopped"
check "SIGTERM stops the assignment (exit 4)" test $? -eq 4
check "no result after SIGTERM" bash -c "! grep -q '^result=' '$work/stopped.out'"
check "no permanent neighbour after SIGTERM" no_permanent_neighbour

# --- the camera takes its address from the first echo ---
C /usr/bin/python3 "$here/fake_camera.py" veth-cam 24 >"$work/cam.out" 2>&1 &
pids+=("$!")
check "the fake camera watches its interface" wait_until has_line "$work/cam.out" "ready"
H "$helper" assign --iface veth-host --mac 00-40-8C-12-34-56 --ip 192.0.2.50 >"$work/assign.out" 2>"$work/assign.err"
rc=$?
cat "$work/assign.out" "$work/assign.err"
check "the assignment succeeds (exit 0)" test $rc -eq 0
check "result=1067" has_line "$work/assign.out" "result=1067"
check "progress starts at 1 and ends at 6" bash -c "head -1 '$work/assign.out' | grep -qx progress=1 && grep -qx progress=6 '$work/assign.out'"
check "the camera took 192.0.2.50" has_line "$work/cam.out" "took 192.0.2.50"
check "no permanent neighbour after the assignment" no_permanent_neighbour

H "$helper" assign --iface veth-host --mac 00-40-8C-12-34-56 --ip 192.0.2.50 >"$work/again.out" 2>&1
rc=$?
check "an address in use answers the probe (exit 1)" test $rc -eq 1
check "result=1066 and no progress" bash -c "grep -qx result=1066 '$work/again.out' && ! grep -q progress '$work/again.out'"
check "no permanent neighbour after the probe" no_permanent_neighbour

if ((failures)); then
    echo "ipassign.sh: $failures checks failed"
    exit 1
fi
echo "ipassign.sh: all checks passed"
