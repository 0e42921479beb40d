#!/usr/bin/env python3
"""Runs a command and prints "CPU seconds per media second, peak RSS in MiB" of it.

Usage: measure.py MEDIA_SECONDS OUTPUT_FILE COMMAND...
The command's standard output goes to OUTPUT_FILE, its standard error is dropped.
"""
import resource
import subprocess
import sys

seconds, output, command = float(sys.argv[1]), sys.argv[2], sys.argv[3:]
with open(output, "wb") as out:
    subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.3f %.1f" % ((usage.ru_utime + usage.ru_stime) / seconds, usage.ru_maxrss / 1024))
