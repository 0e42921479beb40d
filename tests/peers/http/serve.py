#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for the playback tests.

Usage: serve.py DIR PORT LOG
Prints the port it listens on (PORT 0: one the system picks) once it listens.
Each request's path and User-Agent go to LOG. A path under /drop/ sends the headers of the whole
file but only half of its bytes, then closes: a stream that breaks off.
"""
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def do_GET(self):
        with open(self.server.request_log, "a") as log:
            log.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        if self.path.startswith("/drop/"):
            name = os.path.join(self.directory, os.path.basename(self.path.split("?")[0]))
            data = open(name, "rb").read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.connection.close()
            return
        super().do_GET()


def main():
    folder, port, log = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.request_log = log
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
