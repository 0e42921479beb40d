"""Sends one hostile request head to the upload server and reports how it ended.

Usage: hostile_http.py PORT longline|manyheaders [MEBIBYTES]
longline: a request line that never ends; manyheaders: short header lines without end.
Prints the status line the server answered with (or "no answer") and how many MiB went out.
"""
import socket
import sys


def main():
    port, mode = int(sys.argv[1]), sys.argv[2]
    mebibytes = int(sys.argv[3]) if len(sys.argv) > 3 else 256
    connection = socket.create_connection(("127.0.0.1", port), timeout=30)
    if mode == "longline":
        connection.sendall(b"GET /")
        block = b"a" * (1 << 20)
    else:
        connection.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        block = b"X-A: b\r\n" * ((1 << 20) // 8)
    sent = 0
    try:
        for _ in range(mebibytes):
            connection.sendall(block)
            sent += 1
    except OSError:
        pass
    answer = b""
    try:
        while b"\r\n" not in answer:
            piece = connection.recv(4096)
            if not piece:
                break
            answer += piece
    except OSError:
        pass
    line = answer.split(b"\r\n")[0].decode("latin-1") if answer else "no answer"
    print(line)
    print(f"sent {sent} MiB")


if __name__ == "__main__":
    main()
