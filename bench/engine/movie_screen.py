#!/usr/bin/env python3
"""Plays one clip with one player and prints its figures on one line:
pictures presented per second of media, pictures dropped, CPU seconds per second of media,
peak memory (MiB), the time to the first picture (ms), and the anonymous memory (MiB, the
process's RssAnon sampled every 20 ms): its peak, and its steady level (the median of the samples
of the second half of the run).

Usage: movie_screen.py zvplayer|ffplay|bare BENCH_BUILD APP_BUILD CLIP MEDIA_SECONDS

zvplayer: the real application in a fresh container, opening the clip from its media folder as
another program would; it plays in the movie screen of the 1024x768 tablet window. Pictures,
drops and the first picture (from playMediaFrom) come from its log; the run ends when the log
says the playback ended.
ffplay: the same clip in a 1024x768 window drawn through SDL's GL ES 2 renderer; pictures are
counted by the preloaded present counter, drops come from its status line, the first picture is
timed from the process start.
bare: bare_player (the clip decoded on one thread and shown, nothing else), for scale; it gives
memory only.
All run on the SDL drivers of the environment (the run script sets offscreen video and disk
audio into /dev/null).
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

WIDTH, HEIGHT = 1024, 768
SAMPLE_INTERVAL = 0.02


def sample_anonymous(pid, samples, done):
    """Appends the process's RssAnon (KiB) to `samples` until `done` is set or it is gone."""
    while not done.is_set():
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("RssAnon:"):
                        samples.append(int(line.split()[1]))
                        break
        except OSError:
            return
        done.wait(SAMPLE_INTERVAL)


def anonymous_figures(samples):
    """Peak and steady (the median of the second half's samples) anonymous memory in MiB."""
    if not samples:
        return 0.0, 0.0
    tail = sorted(samples[len(samples) // 2:])
    return max(samples) / 1024, tail[(len(tail) - 1) // 2] / 1024


def run(command, env, watch, stop_when):
    """Runs the command; `watch` sees each stderr line; the process gets SIGTERM once
    `stop_when()` holds. Returns the child's rusage and its anonymous memory samples (KiB)."""
    p = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    samples, sampled = [], threading.Event()
    sampler = threading.Thread(target=sample_anonymous, args=(p.pid, samples, sampled))
    sampler.start()
    timer = threading.Timer(float(sys.argv[5]) * 4 + 60, p.kill)
    timer.start()
    buf = b""
    while True:
        chunk = p.stderr.read1(4096)
        if not chunk:
            break
        buf += chunk
        *lines, buf = re.split(rb"[\r\n]", buf)
        for line in lines:
            watch(line.decode(errors="replace"))
        if stop_when():
            p.send_signal(signal.SIGTERM)
            break
    sampled.set()
    sampler.join()
    p.stderr.close()
    _, status, usage = os.wait4(p.pid, 0)
    timer.cancel()
    if status != 0 and not stop_when():
        sys.exit("%s ended with status %d" % (command[0], status))
    return usage, samples


def main():
    player, bench_build, app_build, clip, seconds = sys.argv[1:6]
    seconds = float(seconds)
    counter = os.path.join(bench_build, "bench", "engine", "present_counter.so")
    work = tempfile.mkdtemp(prefix="zv-movie-")
    env = dict(os.environ, LD_PRELOAD=counter, ZV_PRESENT_LOG=os.path.join(work, "presents"))
    seen = {"shown": None, "dropped": 0, "first": None, "fd": 0}
    try:
        if player == "zvplayer":
            media = os.path.join(work, "home", "Documents", "Media")
            os.makedirs(media)
            shutil.copy(clip, media)
            command = [os.path.join(app_build, "zvplayer"), "--home", os.path.join(work, "home"),
                       os.path.join(media, os.path.basename(clip))]

            def watch(line):
                m = re.search(r"video: first picture shown (\d+) ms", line)
                if m:
                    seen["first"] = float(m.group(1))
                m = re.search(r"video: (\d+) pictures shown", line)
                if m:
                    seen["shown"] = int(m.group(1))
                m = re.search(r"video: (\d+) late pictures dropped by the decoder", line)
                if m:
                    seen["dropped"] = int(m.group(1))
            usage, samples = run(command, env, watch, lambda: seen["shown"] is not None)
            shown = seen["shown"]
        elif player == "bare":
            command = [os.path.join(bench_build, "bench", "engine", "bare_player"), clip]
            usage, samples = run(command, env, lambda line: None, lambda: False)
            shown = 0
        else:
            env["SDL_RENDER_DRIVER"] = "opengles2"
            command = ["ffplay", "-autoexit", "-x", str(WIDTH), "-y", str(HEIGHT), "-loglevel", "warning",
                       "-stats", clip]

            def watch(line):
                m = re.search(r"fd=\s*(\d+)", line)
                if m:
                    seen["fd"] = int(m.group(1))
            usage, samples = run(command, env, watch, lambda: False)
            with open(env["ZV_PRESENT_LOG"]) as f:
                presents, first_ms, _ = f.read().split()
            shown, seen["dropped"], seen["first"] = int(presents), seen["fd"], float(first_ms)
        cpu = (usage.ru_utime + usage.ru_stime) / seconds
        anon_peak, anon_steady = anonymous_figures(samples)
        print("%.1f %d %.3f %.1f %.0f %.1f %.1f" % (
            shown / seconds, seen["dropped"], cpu, usage.ru_maxrss / 1024,
            seen["first"] if seen["first"] is not None else -1, anon_peak, anon_steady))
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
