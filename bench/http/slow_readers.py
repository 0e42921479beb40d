#!/usr/bin/env python3
"""Readers of one page that take it slowly, all at once, each from one of ten loopback
addresses (the server admits a limited number per address).

Usage: slow_readers.py PORT PATH READERS BYTES_PER_SECOND
Reads the page once at full speed, then READERS connections each read it at BYTES_PER_SECOND;
prints "page BYTES" and "whole N" (readers whose page equals the fast one); exits 1 when a
reader's page differs or breaks off.
"""
import asyncio
import hashlib
import sys
import time

port, path, readers, rate = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
request = ("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" % path).encode()
ADDRESSES = 10


def body_of(reply):
    head, _, body = reply.partition(b"\r\n\r\n")
    if b"Transfer-Encoding: chunked" not in head:
        return body
    content, at = bytearray(), 0
    while True:
        end = body.index(b"\r\n", at)
        size = int(body[at:end], 16)
        if size == 0:
            return bytes(content)
        content += body[end + 2:end + 2 + size]
        at = end + 2 + size + 2


async def read_page(address, bytes_per_second):
    reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0))
    writer.write(request)
    await writer.drain()
    reply = bytearray()
    start = time.monotonic()
    while True:
        data = await reader.read(16384)
        if not data:
            break
        reply += data
        if bytes_per_second:
            ahead = len(reply) / bytes_per_second - (time.monotonic() - start)
            if ahead > 0:
                await asyncio.sleep(ahead)
    writer.close()
    return bytes(reply)


async def main():
    fast = body_of(await read_page("127.0.0.1", 0))
    print("page %d" % len(fast), flush=True)
    digest = hashlib.sha256(fast).digest()
    pages = await asyncio.gather(*(read_page("127.0.1.%d" % (i % ADDRESSES + 1), rate) for i in range(readers)),
                                 return_exceptions=True)
    whole = 0
    for page in pages:
        try:
            whole += hashlib.sha256(body_of(page)).digest() == digest
        except (TypeError, ValueError):
            pass
    print("whole %d" % whole, flush=True)
    return whole == readers


sys.exit(0 if asyncio.run(main()) else 1)
