#!/usr/bin/env python3
"""Stand-ins for the outside relay lookup service and relay service.

    pnp_relay.py [--mask N] [--reject]

Lookup: an HTTP server answering GET /query.php?mac=... with
"HTTP/1.0 200 OK", a blank line and "127.0.0.1:<relay port>|<N>" (without
"|<N>" when --mask is not given).
Relay: accepts tunnels, answers a registration (type 32) with type 64 and a
first byte of 1 (0 with --reject), and then follows commands read from
standard input, one per line:
    open                 type 1 (a client wants a connection)
    data ID BASE64       type 8 with the bytes, masked when --mask is not 0
    close ID             type 4
    keepalive            type 128
    raw HEX              the bytes as they are (a broken header ...)
    drop                 closes the tunnel's connection
Events go to standard output, one line each, flushed:
    PORT=<lookup port> and RELAY=<relay port> at the start
    LOOKUP mac=<hex>
    CONNECTED / DISCONNECTED
    REGISTER mac=<hex> seed=<n>
    MSG type=<t> id=<id> seed=<s> len=<n> data=<base64 of the unmasked payload>
"""
import argparse
import base64
import socket
import socketserver
import struct
import sys
import threading
import time

MAGIC = 0x00FF00FF
lock = threading.Lock()         # the output's lines
send_lock = threading.Lock()    # the tunnel's socket: whole messages, in order
current = {"sock": None}


def say(line):
    with lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def mask(data, seed):
    s, out = seed, bytearray(data)
    for w in range((len(data) + 3) // 4):
        s = (s * 1664525 + 1013904223) & 0xFFFFFFFF
        for k in range(w * 4, min(len(data), w * 4 + 4)):
            out[k] ^= (s >> (8 * (k % 4))) & 0xFF
    return bytes(out)


def message(conn_id, msg_type, payload=b"", seed=0):
    body = mask(payload, seed) if seed else payload
    return struct.pack("<IiiiI", MAGIC, conn_id, msg_type, len(payload), seed) + body


def receive(sock, n):
    data = b""
    while len(data) < n:
        piece = sock.recv(n - len(data))
        if not piece:
            return None
        data += piece
    return data


class Lookup(socketserver.BaseRequestHandler):
    def handle(self):
        request = b""
        while b"\r\n\r\n" not in request:
            piece = self.request.recv(1024)
            if not piece:
                return
            request += piece
        line = request.split(b"\r\n", 1)[0].decode("latin-1")
        path = line.split(" ")[1] if " " in line else ""
        say("LOOKUP " + path.split("?", 1)[-1])
        answer = "127.0.0.1:%d" % self.server.relay_port
        if self.server.mask_flag is not None:
            answer += "|%d" % self.server.mask_flag
        self.request.sendall(("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + answer).encode())


class Relay(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        say("CONNECTED")
        while True:
            header = receive(sock, 20)
            if header is None:
                break
            magic, conn_id, msg_type, length, seed = struct.unpack("<IiiiI", header)
            payload = receive(sock, length) if length > 0 else b""
            if payload is None:
                break
            if seed:
                payload = mask(payload, seed)
            if msg_type == 32:
                # The answer goes out before any command can reach the new
                # tunnel, and the event only then.
                with send_lock:
                    sock.sendall(message(0, 64, bytes([0 if self.server.reject else 1])))
                    current["sock"] = sock
                say("REGISTER mac=%s seed=%d" % (payload.hex().upper(), seed))
                continue
            say("MSG type=%d id=%d seed=%d len=%d data=%s"
                % (msg_type, conn_id, seed, length, base64.b64encode(payload).decode()))
        with send_lock:
            if current["sock"] is sock:
                current["sock"] = None
        say("DISCONNECTED")


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def commands(mask_flag):
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        seed = int(time.time()) & 0xFFFFFFFF if mask_flag else 0
        with send_lock:
            run(words, current["sock"], seed)


def run(words, sock, seed):
    """Sends one command's message to the tunnel."""
    if sock is None:
        say("ERROR no tunnel")
        return
    try:
        if words[0] == "open":
            sock.sendall(message(0, 1))
        elif words[0] == "data":
            sock.sendall(message(int(words[1]), 8, base64.b64decode(words[2]), seed))
        elif words[0] == "close":
            sock.sendall(message(int(words[1]), 4))
        elif words[0] == "keepalive":
            sock.sendall(message(0, 128))
        elif words[0] == "raw":
            sock.sendall(bytes.fromhex(words[1]))
        elif words[0] == "drop":
            sock.shutdown(socket.SHUT_RDWR)
    except OSError as e:
        say("ERROR %s" % e)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mask", type=int)
    parser.add_argument("--reject", action="store_true")
    args = parser.parse_args()
    relay = Server(("127.0.0.1", 0), Relay)
    relay.reject = args.reject
    lookup = Server(("127.0.0.1", 0), Lookup)
    lookup.relay_port = relay.server_address[1]
    lookup.mask_flag = args.mask
    for server in (relay, lookup):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    say("RELAY=%d" % relay.server_address[1])
    say("PORT=%d" % lookup.server_address[1])
    commands(args.mask)


if __name__ == "__main__":
    sys.exit(main())
