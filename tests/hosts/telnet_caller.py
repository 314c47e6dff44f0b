#!/usr/bin/env python3
"""A telnet caller of `xybor serve` for the host tests, run on a host of the
bed: logs in with a name and a password and says what came back.

  telnet_caller.py HOST PORT NAME PASSWORD [HOLD] [FIRST]

FIRST, when given, is sent before anything else (a forged PROXY header).
Prints "ANSWER wrong MS", "ANSWER in MS" (the game began) or "ANSWER closed
MS", MS the time from the password to the answer; then keeps the line HOLD
seconds (0 by default) and prints "END" with what it last saw.
"""
import socket
import sys
import time

IAC = 255


def strip_telnet(buf):
    out = bytearray()
    i = 0
    while i < len(buf):
        b = buf[i]
        if b == IAC and i + 1 < len(buf):
            cmd = buf[i + 1]
            if cmd in (251, 252, 253, 254) and i + 2 < len(buf):
                i += 3
                continue
            if cmd == 250:  # subnegotiation to IAC SE
                end = buf.find(bytes([IAC, 240]), i)
                i = len(buf) if end < 0 else end + 2
                continue
            i += 2
            continue
        out.append(b)
        i += 1
    return bytes(out)


def main():
    host, port, name, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    hold = float(sys.argv[5]) if len(sys.argv) > 5 else 0.0
    first = sys.argv[6].encode().decode("unicode_escape").encode("latin-1") if len(sys.argv) > 6 else b""
    s = socket.create_connection((host, port), timeout=30)
    if first:
        s.sendall(first)
    seen = b""
    answered_query = False

    def read_until(words, limit):
        nonlocal seen, answered_query
        end = time.time() + limit
        while time.time() < end:
            s.settimeout(max(0.05, end - time.time()))
            try:
                data = s.recv(4096)
            except socket.timeout:
                continue
            if not data:
                return None
            seen += strip_telnet(data)
            if not answered_query and b"\x1b[6n" in seen:
                answered_query = True
                s.sendall(b"\x1b[1;3R")  # a CP437 terminal's cursor report
            for w in words:
                if w in seen:
                    return w
        return b""

    if read_until([b"Name:"], 20) != b"Name:":
        print("END no name prompt: %r" % seen[-200:])
        return
    seen = b""
    s.sendall(name.encode() + b"\r")
    if read_until([b"Password:"], 20) != b"Password:":
        print("END no password prompt: %r" % seen[-200:])
        return
    seen = b""
    s.sendall(password.encode() + b"\r")
    t0 = time.time()
    got = read_until([b"Wrong name or password", b"ANSI", b"Any Key", b"node"], 60)
    ms = int((time.time() - t0) * 1000)
    if got is None:
        print("ANSWER closed %d" % ms)
    elif got == b"Wrong name or password":
        print("ANSWER wrong %d" % ms)
    else:
        print("ANSWER in %d" % ms)
    sys.stdout.flush()
    if hold > 0:
        read_until([b"\x00never"], hold)
    print("END %r" % seen[-120:])


if __name__ == "__main__":
    try:
        main()
    except OSError as e:  # the server closed or reset the line
        print("END closed: %s" % e)
