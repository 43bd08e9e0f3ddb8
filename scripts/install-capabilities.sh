#!/usr/bin/env bash
# Gives the suite's privileged helpers their file capabilities, so that the
# desktop programs that start them never run privileged themselves:
#   mrvipassign (address assignment to new cameras): cap_net_admin for the
#   static neighbour entry, cap_net_raw for ICMP echo and binding to one
#   interface, cap_net_bind_service for UDP port 67.
# Run as root after every build of BIN_DIR (a build replaces the file and
# its capabilities with it); as another user it says what to run.
#
# usage: install-capabilities.sh [BIN_DIR]   (default: build/bin)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-$root/build/bin}"
helper="$bin/mrvipassign"
caps="cap_net_admin,cap_net_raw,cap_net_bind_service=ep"
if [[ ! -x $helper ]]; then
    echo "install-capabilities: $helper is not built" >&2
    exit 1
fi
if [[ $(id -u) -ne 0 ]]; then
    echo "install-capabilities: not root: the address assignment of the operator client needs, as root:"
    echo "    setcap $caps $helper"
    exit 0
fi
# A program with capabilities must not be replaceable by anyone but root.
chown root:root "$helper"
chmod 0755 "$helper"
setcap "$caps" "$helper"
echo "install-capabilities: $(getcap "$helper")"
