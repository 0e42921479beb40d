#!/usr/bin/env python3
"""The same seeks as engine_play, with mpv on the same file: exact seeks (--hr-seek=yes) to 75 %,
50 % and 25 %, then +10 s to a key picture; prints the time from each command to mpv's
playback-restart event (its first picture of the new position), one "name ms" line each.

mpv decodes but draws nothing (--vo=null) and its sound goes nowhere (--ao=null), as engine_play
hands its pictures to a display that does not draw and its sound to /dev/null.

Usage: mpv_seek.py CLIP
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

TIMEOUT = 20


class Mpv:
    def __init__(self, clip, folder):
        path = os.path.join(folder, "ipc")
        self.process = subprocess.Popen(
            ["mpv", "--no-config", "--really-quiet", "--vo=null", "--ao=null", "--hr-seek=yes", "--keep-open=yes",
             "--input-ipc-server=" + path, clip],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(path):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("mpv did not open its IPC socket")
            time.sleep(0.01)
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.connect(path)
        self.socket.settimeout(TIMEOUT)
        self.buffer = b""
        self.next_id = 1

    def messages(self):
        while True:
            while b"\n" not in self.buffer:
                chunk = self.socket.recv(65536)
                if not chunk:
                    raise RuntimeError("mpv closed its IPC socket")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\n", 1)
            yield json.loads(line)

    def command(self, *args):
        request = self.next_id
        self.next_id += 1
        self.socket.sendall(json.dumps({"command": list(args), "request_id": request}).encode() + b"\n")
        for message in self.messages():
            if message.get("request_id") == request:
                return message.get("data")

    def wait_event(self, name):
        for message in self.messages():
            if message.get("event") == name:
                return

    def close(self):
        self.process.terminate()
        self.process.wait()


def main():
    with tempfile.TemporaryDirectory() as folder:
        mpv = Mpv(sys.argv[1], folder)
        try:
            # As engine_play: from about 1 s of playback.
            deadline = time.monotonic() + TIMEOUT
            while (mpv.command("get_property", "playback-time") or 0) < 1.0:
                if time.monotonic() > deadline:
                    raise RuntimeError("mpv did not start playing")
                time.sleep(0.02)
            for name, args in (("seek_exact_75pct_ms", (75, "absolute-percent+exact")),
                               ("seek_exact_50pct_ms", (50, "absolute-percent+exact")),
                               ("seek_exact_25pct_ms", (25, "absolute-percent+exact")),
                               ("seek_plus10_ms", (10, "relative+keyframes"))):
                start = time.monotonic()
                mpv.command("seek", *args)
                mpv.wait_event("playback-restart")
                print("%s %.1f" % (name, (time.monotonic() - start) * 1000), flush=True)
                time.sleep(0.5)
        finally:
            mpv.close()


if __name__ == "__main__":
    main()
