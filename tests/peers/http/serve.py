#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for the playback tests.

Usage: serve.py DIR PORT LOG
Prints the port it listens on (PORT 0: one the system picks) once it listens.
Each request's path and User-Agent go to LOG. Files are served whole, without byte ranges, as
http.server does, except under these paths:
  /drop/COUNT/NAME     the headers of the whole file but only its first COUNT bytes, then closes:
                       a stream that breaks off.
  /stall/COUNT/NAME    the headers of the whole file and its first COUNT bytes, then nothing more
                       while the connection stays open.
"""
import functools
import http.server
import os
import re
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def do_GET(self):
        with open(self.server.request_log, "a") as log:
            log.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        special = re.match(r"/(drop|stall)/(\d+)/(.+)", self.path)
        if not special:
            super().do_GET()
            return
        kind, count, name = special.group(1), int(special.group(2)), special.group(3)
        with open(os.path.join(self.directory, os.path.basename(name.split("?")[0])), "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[:count])
        self.wfile.flush()
        if kind == "stall":
            # Until the server ends (its request threads do not keep it alive).
            threading.Event().wait()
        self.connection.close()


def main():
    folder, port, log = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.request_log = log
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
