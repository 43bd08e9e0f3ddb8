#!/usr/bin/python3
"""A trace server for the directory login tests.

Each connection carries one message: a 32-bit little-endian length and the
scrambled bytes of origin NUL server name NUL message. The peer appends the
unscrambled text as one JSON line (a list of its NUL-separated fields) to
--log and answers the scrambled text --answer ("1" accepts). With
--stop-after N it answers N messages and from then on closes each
connection without a reply, as a server that goes away partway.
"""
import argparse
import json
import socket
import struct

MODULUS, MULTIPLIER, ADDEND = 32768, 21085, 13849


def keystream(seed):
    state = abs(seed) % MODULUS
    step = MODULUS // 256
    while True:
        state = (MULTIPLIER * state + ADDEND) % MODULUS
        k, rest = divmod(state, step)
        if rest * 2 > step or (rest * 2 == step and k & 1):
            k += 1
        yield k & 0xFF


def decode(data):
    seed = struct.unpack('<h', data[-2:])[0]
    keys = keystream(seed)
    return bytes((b - next(keys)) & 0xFF for b in data[:-2])


def encode(data, seed=1234):
    keys = keystream(seed)
    return bytes((b + next(keys)) & 0xFF for b in data) + struct.pack('<h', seed)


def read_exact(conn, n):
    out = b''
    while len(out) < n:
        chunk = conn.recv(n - len(out))
        if not chunk:
            raise ConnectionError('closed')
        out += chunk
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port-file', required=True)
    parser.add_argument('--log', required=True)
    parser.add_argument('--answer', default='1')
    parser.add_argument('--stop-after', type=int, default=-1)
    args = parser.parse_args()

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', 0))
    server.listen(16)
    with open(args.port_file + '.tmp', 'w') as f:
        f.write(str(server.getsockname()[1]))
    import os
    os.rename(args.port_file + '.tmp', args.port_file)

    answered = 0
    while True:
        conn, _ = server.accept()
        with conn:
            try:
                length = struct.unpack('<i', read_exact(conn, 4))[0]
                text = decode(read_exact(conn, length)).decode('cp1252', 'replace')
            except (ConnectionError, struct.error):
                continue
            if 0 <= args.stop_after <= answered:
                continue
            with open(args.log, 'a') as log:
                log.write(json.dumps(text.split('\0')) + '\n')
            reply = encode(args.answer.encode('cp1252'))
            conn.sendall(struct.pack('<i', len(reply)) + reply)
            answered += 1


if __name__ == '__main__':
    main()
