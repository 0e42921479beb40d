"""Streams one file upload to the server with http.client, never holding the file in memory.

Usage: stream_upload.py PORT FILENAME SIZE [ABORT_AFTER]
Prints the SHA-256 of the content sent, then the reply's status and body. With ABORT_AFTER the
connection is closed after that many content bytes, before the body is complete.
"""
import hashlib
import http.client
import random
import sys

CHUNK = 1 << 20


def main():
    port, filename, size = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    abort_after = int(sys.argv[4]) if len(sys.argv) > 4 else None
    boundary = "zvStreamBoundary0123456789"
    head = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"{filename}\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n").encode()
    tail = f"\r\n--{boundary}--\r\n".encode()

    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    connection.putrequest("POST", "/upload.html")
    connection.putheader("Content-Type", f"multipart/form-data; boundary={boundary}")
    connection.putheader("Content-Length", str(len(head) + size + len(tail)))
    connection.endheaders()
    connection.send(head)

    base = random.Random(7).randbytes(CHUNK)
    digest = hashlib.sha256()
    sent = 0
    index = 0
    while sent < size:
        shift = (index * 4099) % CHUNK
        chunk = (base[shift:] + base[:shift])[: min(CHUNK, size - sent)]
        if abort_after is not None and sent + len(chunk) > abort_after:
            chunk = chunk[: abort_after - sent]
            connection.send(chunk)
            connection.sock.close()
            print("aborted")
            return
        connection.send(chunk)
        digest.update(chunk)
        sent += len(chunk)
        index += 1
    connection.send(tail)
    reply = connection.getresponse()
    print(digest.hexdigest())
    print(reply.status)
    print(reply.read().decode("utf-8", "replace"))


if __name__ == "__main__":
    main()
