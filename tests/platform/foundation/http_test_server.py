#!/usr/bin/env python3
"""A loopback HTTP(S) server for the URL-loading and download tests.

Prints its port on the first line of standard output, logs one line per request to --log,
and ends when its standard input closes (the test that started it went away).

/file?size=N[&mode=range|full|nolength|drop][&shift=D][&stall=K]
    A resource of N bytes whose every 4-byte word is its own index (big-endian), so a
    misplaced byte shows. "range" (default) answers a Range with 206 and Content-Range, "full"
    answers 200 with everything, "nolength" sends no Content-Length and closes, "drop"
    announces the length and closes half-way. shift=D serves a 206 from start+D (a wrong
    offset). stall=K stops after K body bytes until the client goes away.
/status?code=C            that status with a short body
/auth?user=U&pass=P&size=N  401 with a Basic challenge unless the credential matches, then /file
/redirect?to=URL[&code=C] a redirect
/loop                     a redirect to itself
/echo                     the method, the header lines and the body as text
"""

import argparse
import base64
import http.server
import os
import select
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse

STALL_LIMIT_SECONDS = 20
CHUNK = 64 * 1024

_resources = {}
_resources_lock = threading.Lock()
_log_lock = threading.Lock()


def resource(size):
    with _resources_lock:
        data = _resources.get(size)
        if data is None:
            words = size // 4 + 1
            data = struct.pack(">%dI" % words, *range(words))[:size]
            _resources[size] = data
        return data


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_path = None

    def log_message(self, format, *args):
        pass

    def record(self):
        line = "%s %s|range=%s|auth=%s\n" % (
            self.command,
            self.path,
            self.headers.get("Range", ""),
            self.headers.get("Authorization", ""),
        )
        with _log_lock, open(self.log_path, "a") as f:
            f.write(line)

    def query(self):
        parsed = urllib.parse.urlsplit(self.path)
        return parsed.path, dict(urllib.parse.parse_qsl(parsed.query))

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def handle_any(self):
        self.record()
        path, q = self.query()
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        if path == "/file":
            self.serve_file(q)
        elif path == "/status":
            code = int(q.get("code", "200"))
            self.reply(code, b"status %d" % code)
        elif path == "/auth":
            expected = "Basic " + base64.b64encode(
                ("%s:%s" % (q.get("user", ""), q.get("pass", ""))).encode()
            ).decode()
            if self.headers.get("Authorization") == expected:
                self.serve_file(q)
            else:
                self.reply(401, b"denied", {"WWW-Authenticate": 'Basic realm="zv-test"'})
        elif path == "/redirect":
            self.reply(int(q.get("code", "302")), b"moved", {"Location": q.get("to", "/")})
        elif path == "/loop":
            self.reply(302, b"", {"Location": "/loop"})
        elif path == "/echo":
            text = self.command.encode() + b"\n"
            for name, value in self.headers.items():
                text += ("%s: %s\n" % (name, value)).encode()
            text += b"\n" + body
            self.reply(200, text, {"Content-Type": "text/plain"})
        else:
            self.reply(404, b"no such path")

    def reply(self, code, body, headers=None):
        self.send_response(code)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def serve_file(self, q):
        size = int(q.get("size", "0"))
        mode = q.get("mode", "range")
        shift = int(q.get("shift", "0"))
        stall = int(q["stall"]) if "stall" in q else None
        data = resource(size)
        start = None
        header = self.headers.get("Range", "")
        if header.startswith("bytes=") and header.endswith("-") and mode in ("range", "drop"):
            try:
                start = int(header[len("bytes="):-1])
            except ValueError:
                start = None
        if start is not None:
            start = max(0, start + shift)
            if start >= size:
                self.reply(416, b"", {"Content-Range": "bytes */%d" % size})
                return
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
            body = data[start:]
        else:
            self.send_response(200)
            body = data
        if mode == "nolength":
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "drop":
            body = body[: len(body) // 2]
            self.close_connection = True
        if stall is not None:
            self.send_body(body[:stall])
            self.wait_for_client()
            self.close_connection = True
            return
        self.send_body(body)

    def send_body(self, body):
        try:
            for at in range(0, len(body), CHUNK):
                self.wfile.write(body[at : at + CHUNK])
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def wait_for_client(self):
        # Until the client closes its end (cancel) or the limit passes.
        deadline = time.time() + STALL_LIMIT_SECONDS
        sock = self.connection
        while time.time() < deadline:
            readable, _, _ = select.select([sock], [], [], 0.1)
            if readable:
                try:
                    if not sock.recv(1, socket.MSG_PEEK):
                        return
                except (OSError, ValueError, ssl.SSLError):
                    return
                time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    Handler.log_path = args.log
    serve(Handler, args)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread: a client that connects and says
        # nothing (a browser engine's preconnect, a cancelled transfer) must not stop the others.
        if isinstance(request, ssl.SSLSocket):
            try:
                request.do_handshake()
            except (OSError, ssl.SSLError):
                return
        super().finish_request(request, client_address)


def serve(handler, args):
    """Serves `handler` on a free loopback port (https with --cert and --key), prints the port
    and ends when standard input closes. Other test servers of the same protocol use it too."""
    open(args.log, "w").close()
    server = Server(("127.0.0.1", 0), handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print(server.server_address[1], flush=True)

    def watch_parent():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    server.serve_forever()

if __name__ == "__main__":
    main()
