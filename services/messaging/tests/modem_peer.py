#!/usr/bin/env python3
"""A GSM modem on a pseudo-terminal for the SMS service's tests.

Prints the terminal's path on its first line, then answers AT commands as the
chosen behaviour says, and writes every command it receives to --log (one
line each, the SMS text with its Ctrl-Z shown as <SUB>).

Behaviours: ok (a plain modem, PIN ready), echo (echoes each command until
"ate0"), error (refuses the send command), simpin (asks for the PIN and takes
any), pinsilent (asks for the PIN and never answers its entry), ready, puk
(asks for the PUK), silence (never answers). "+echo" after any of them adds
the echo, as modems start: e.g. "pinsilent+echo" echoes the PIN entry.
"""
import argparse
import os
import select
import sys
import tty


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--behaviour", default="ok")
    ap.add_argument("--log", required=True)
    a = ap.parse_args()
    master, slave = os.openpty()
    tty.setraw(slave)  # the service reads bytes as sent: no CR/LF mapping, no echo
    print(os.ttyname(slave), flush=True)
    log = open(a.log, "a", buffering=1)
    behaviour, _, extra = a.behaviour.partition("+")
    echo = behaviour == "echo" or extra == "echo"
    a.behaviour = behaviour
    buf = b""
    in_text = False

    def send(data):
        os.write(master, data)

    while True:
        r, _, _ = select.select([master, sys.stdin], [], [])
        if sys.stdin in r and not sys.stdin.buffer.read1(1):
            return  # the test has ended
        if master not in r:
            continue
        try:
            buf += os.read(master, 4096)
        except OSError:
            continue
        while True:
            if in_text:
                end = buf.find(b"\x1a")
                if end < 0:
                    break
                text, buf = buf[:end], buf[end + 1:]
                in_text = False
                log.write(text.decode("latin-1") + "<SUB>\n")
                if a.behaviour != "silence":
                    send(b"\r\n+CMGS: 17\r\n\r\nOK\r\n")
                continue
            end = buf.find(b"\r")
            if end < 0:
                break
            cmd, buf = buf[:end], buf[end + 1:]
            if buf.startswith(b"\n"):
                buf = buf[1:]
            line = cmd.decode("latin-1")
            log.write(line + "\n")
            if a.behaviour == "silence":
                continue
            if echo:
                send(cmd + b"\r")
            if a.behaviour == "pinsilent" and line.lower().startswith("at+cpin="):
                continue
            low = line.lower()
            if low == "ate0":
                echo = False
            if low.startswith("at+cmgs="):
                if a.behaviour == "error":
                    send(b"\r\nERROR\r\n")
                else:
                    send(b"\r\n> ")
                    in_text = True
            elif low == "at+cpin?":
                state = {"simpin": "SIM PIN", "pinsilent": "SIM PIN", "puk": "SIM PUK"}.get(a.behaviour, "READY")
                send(b"\r\n+CPIN: " + state.encode() + b"\r\n\r\nOK\r\n")
            else:
                send(b"\r\nOK\r\n")


if __name__ == "__main__":
    main()
