#!/usr/bin/python3
"""A factory-new camera for the address helper's test.

It has no address until an echo request with 408 data bytes arrives at its
hardware address; it then takes that request's destination address as its
own (ip addr add), and the system answers the echoes that follow, as such
cameras do. Prints "ready" once it watches the interface and "took ADDRESS"
when it has an address.

usage: fake_camera.py INTERFACE PREFIX_LENGTH
"""
import socket
import struct
import subprocess
import sys

ETH_P_IP = 0x0800
ECHO_DATA_BYTES = 408


def main():
    iface, prefix = sys.argv[1], sys.argv[2]
    with open(f"/sys/class/net/{iface}/address") as f:
        own = bytes.fromhex(f.read().strip().replace(":", ""))
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_IP))
    s.bind((iface, 0))
    print("ready", flush=True)
    while True:
        frame = s.recv(4096)
        if frame[0:6] != own or len(frame) < 14 + 20:
            continue
        ip = frame[14:]
        ihl = (ip[0] & 0x0F) * 4
        total = struct.unpack("!H", ip[2:4])[0]
        if ip[9] != 1 or len(ip) < ihl + 8 or ip[ihl] != 8:  # ICMP echo request
            continue
        if total - ihl - 8 != ECHO_DATA_BYTES:
            continue
        address = socket.inet_ntoa(ip[16:20])
        subprocess.run(["ip", "addr", "add", f"{address}/{prefix}", "dev", iface], check=True)
        print(f"took {address}", flush=True)
        return


if __name__ == "__main__":
    main()
