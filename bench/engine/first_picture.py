#!/usr/bin/env python3
"""Milliseconds from launching a command to the first output that holds MARK.

Usage: first_picture.py MARK stdout|stderr COMMAND...
Our player prints "first_picture" when it hands over its first picture; ffplay prints a
status line ("A-V") each time it shows one.
"""
import subprocess
import sys
import time

mark, stream, command = sys.argv[1].encode(), sys.argv[2], sys.argv[3:]
start = time.monotonic()
p = subprocess.Popen(command,
                     stdout=subprocess.PIPE if stream == "stdout" else subprocess.DEVNULL,
                     stderr=subprocess.PIPE if stream == "stderr" else subprocess.DEVNULL)
out = p.stdout if stream == "stdout" else p.stderr
buf, ms = b"", -1.0
while True:
    c = out.read(1)
    if not c:
        break
    buf += c
    if mark in buf:
        ms = (time.monotonic() - start) * 1000
        break
    if c in (b"\r", b"\n"):
        buf = b""
p.kill()
p.wait()
print("%.0f" % ms)
