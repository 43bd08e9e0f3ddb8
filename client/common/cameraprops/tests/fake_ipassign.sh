#!/usr/bin/env bash
# Stands in for mrvipassign in the dialog's tests: appends its arguments (and
# "stopped" on SIGTERM) to $FAKE_IPASSIGN_LOG and answers as the helper does.
#   listen: "listening=IF" and three requests (one device twice), then waits.
#   assign: by the address's last byte: 50 taken on the third attempt
#   (1067), 66 in use (1066), 71 no answer (1071), 72 a refusal on stderr
#   (exit 2), 99 waits until stopped.
log="${FAKE_IPASSIGN_LOG:-/dev/null}"
echo "$*" >>"$log"
trap 'echo stopped >>"$log"; exit 4' TERM
case "$1" in
listen)
    echo "listening=$3"
    echo "mac=00-40-8C-12-34-56 src=0.0.0.0"
    echo "mac=00-40-8C-AB-CD-EF src=192.168.1.77"
    echo "mac=00-40-8C-12-34-56 src=192.168.1.5"
    ;;
assign)
    ip="${7:-}"
    case "${ip##*.}" in
    50) printf 'progress=1\nprogress=1\nprogress=2\nprogress=6\nresult=1067\n'; exit 0 ;;
    66) echo "result=1066"; exit 1 ;;
    71) printf 'progress=1\n'; for n in 1 2 3 4 5 6; do echo "progress=$n"; done; printf 'progress=6\nresult=1071\n'; exit 1 ;;
    72) echo "mrvipassign: $ip is outside the network of $3 (10.0.0.0/8)" >&2; exit 2 ;;
    99) echo "progress=1" ;;
    esac
    ;;
esac
# Wait for SIGTERM in short steps, so the trap runs at once.
while :; do sleep 0.05; done
