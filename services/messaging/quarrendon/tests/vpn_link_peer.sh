#!/bin/sh
# A dial-up link for the VPN service's tests, run inside the test's own
# network namespace. Called as the service's dial command (arguments: entry,
# address; the password on standard input) or in place of pppd (its options,
# the address in MORVANE_VPN_SERVER, the password on the descriptor of
# "passwordfd"). It appends what it was given to $VPN_PEER_LOG, makes the veth
# pair <interface>/platform (10.77.0.2 and 10.77.0.1) and holds the link until
# SIGTERM, when it removes the pair. VPN_PEER_FAIL=1 makes it fail instead.
set -u
log="${VPN_PEER_LOG:-/dev/null}"
printf 'argc=%s args=%s\n' "$#" "$*" >> "$log"
if [ "$#" -eq 2 ]; then
    mode=command
    ifname=$(printf '%s' "$1" | tr 'A-Z' 'a-z')
    address="$2"
    IFS= read -r password || true
else
    mode=pppd
    ifname="" fd="" user=""
    address="${MORVANE_VPN_SERVER:-}"
    while [ "$#" -gt 0 ]; do
        case "$1" in
            ifname) ifname="$2"; shift ;;
            passwordfd) fd="$2"; shift ;;
            user) user="$2"; shift ;;
        esac
        shift
    done
    case "$fd" in
        [0-9]) password=$(eval "cat <&$fd") ;;
        *) password="" ;;
    esac
    printf 'user=%s\n' "$user" >> "$log"
fi
printf 'mode=%s ifname=%s address=%s password=%s\n' "$mode" "$ifname" "$address" "$password" >> "$log"
[ "${VPN_PEER_FAIL:-0}" = 1 ] && exit 1
[ -n "$ifname" ] || exit 2
# The hang-up handler goes in before the link exists: the dialer reports the
# link as soon as it is up and may hang up at once, and a SIGTERM that came
# before the trap would leave the pair behind.
trap 'ip link del "$ifname" 2>/dev/null; exit 0' TERM INT
ip link add "$ifname" type veth peer name platform || exit 3
ip addr add 10.77.0.2/30 dev "$ifname"
ip addr add 10.77.0.1/30 dev platform
ip link set platform up
ip link set "$ifname" up
while :; do sleep 0.1; done
