#!/usr/bin/env python3
"""Drives the FTP server with Python's ftplib: one session of folders, a large upload and
download compared byte for byte, rename, delete and the confinement table.

Usage: ftplib_session.py PORT USER PASSWORD WORKDIR MODE SIZE_MIB
MODE is pasv, port or eprt. Prints one line per check; exits 1 when any check failed.
"""
import ftplib
import hashlib
import os
import sys

port, user, password, workdir, mode, size_mib = sys.argv[1:7]
failures = []


def check(name, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + name + ("" if condition else ": " + detail))
    if not condition:
        failures.append(name)


def refused(name, call, code):
    try:
        reply = call()
        check(name, False, "accepted: %r" % (reply,))
    except ftplib.error_perm as error:
        check(name, str(error).startswith(code), str(error))


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


ftp = ftplib.FTP()
ftp.connect("127.0.0.1", int(port), timeout=30)
check("greeting", ftp.getwelcome() == "220 Tarnwell server ready.", ftp.getwelcome())
ftp.login(user, password)
if mode == "pasv":
    ftp.set_pasv(True)
else:
    ftp.set_pasv(False)
    if mode == "eprt":
        def makeport():
            sock = __import__("socket").create_server(("127.0.0.1", 0), backlog=1)
            ftp.sendeprt("127.0.0.1", sock.getsockname()[1])
            return sock
        ftp.makeport = makeport

check("pwd", ftp.pwd() == "/", ftp.pwd())
ftp.mkd("Movies/Season 1")
ftp.cwd("Movies/Season 1")
check("cwd", ftp.pwd() == "/Movies/Season 1/", ftp.pwd())

source = os.path.join(workdir, "big.bin")
with open(source, "wb") as f:
    for _ in range(int(size_mib)):
        f.write(os.urandom(1 << 20))
with open(source, "rb") as f:
    reply = ftp.storbinary("STOR film one.mkv", f, blocksize=1 << 20)
check("stor reply", reply == "226 Transfer complete.", reply)

target = os.path.join(workdir, "fetched.bin")
with open(target, "wb") as f:
    reply = ftp.retrbinary("RETR film one.mkv", f.write, blocksize=1 << 20)
check("retr reply", reply == "226 Transfer complete.", reply)
check("retr byte-exact", sha256_of(source) == sha256_of(target))

lines = []
ftp.retrlines("LIST", lines.append)
check("list", len(lines) == 2 and lines[0] == "total 1" and lines[1].endswith(" film one.mkv")
      and lines[1].startswith("-rw"), repr(lines))
check("size", ftp.size("film one.mkv") == os.path.getsize(source))

ftp.rename("film one.mkv", "/Movies/renamed.mkv")
ftp.cwd("..")
lines = []
ftp.retrlines("LIST -la", lines.append)
check("rename", any(line.endswith(" renamed.mkv") for line in lines), repr(lines))

refused("confined: retr above", lambda: ftp.retrbinary("RETR ../../../etc/passwd", lambda b: None), "550")
refused("confined: cwd above", lambda: ftp.cwd("../.."), "550")
refused("confined: dele base", lambda: ftp.delete("/"), "550")
refused("confined: rename base", lambda: ftp.rename("/", "x"), "550")
refused("confined: stor above", lambda: ftp.storbinary("STOR ../../x.bin", open(source, "rb")), "553")
refused("confined: mkd above", lambda: ftp.mkd("../../x"), "550")
refused("missing file", lambda: ftp.retrbinary("RETR nothing.mkv", lambda b: None), "550")

ftp.delete("renamed.mkv")
ftp.delete("Season 1")
lines = []
ftp.retrlines("LIST", lines.append)
check("deleted", lines == ["total 0"], repr(lines))
check("quit", ftp.quit().startswith("221"))

sys.exit(1 if failures else 0)
