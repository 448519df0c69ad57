#!/usr/bin/python3
"""Tells a stalled machine from a fault of the program. A probe process runs beside the program
at the rendering thread's real-time priority (or, where the system refuses it, as a normal
process, as that thread then runs too) and sleeps a millisecond at a time; a wake-up that comes
later than STALL_SECONDS means the machine ran no thread of that priority meanwhile, and is
noted with its time (time.monotonic(), the clock the tests take their times with).

A run that went wrong with underruns counted may be repeated only when the probe saw the
machine stall, during the run, for at least as long as a block lasts: a stall that short cannot
empty the output's queue, so underruns without one are the program's.

Usage as a program (by StallProbe): stallprobe.py FILE, until SIGTERM; one line "TIME SECONDS"
per stall in FILE."""

import os
import signal
import subprocess
import sys
import time

RENDER_PRIORITY = 70  # of the device's thread that renders (kPlayingThreadPriority)
TICK = 0.001
STALL_SECONDS = 0.004


def block_seconds(frames):
    return frames / 44100.0


class StallProbe:
    """The probe from start() to stop(); `stalls` holds (time, seconds) once stopped."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "stalls.txt")
        self.process = None
        self.stalls = []

    def start(self):
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), self.path])
        while not os.path.exists(self.path):  # running once its file exists
            if self.process.poll() is not None:
                raise RuntimeError("the stall probe did not start")
            time.sleep(0.01)

    def stop(self):
        """Ends the probe (once; later calls do nothing) and reads what it saw."""
        if self.process is None or self.process.returncode is not None:
            return
        self.process.terminate()
        self.process.wait(10)
        with open(self.path) as f:
            self.stalls = [tuple(map(float, line.split())) for line in f if line.strip()]

    def longest(self, start=float("-inf"), end=float("inf")):
        """The longest stall that overlaps [start, end] (seconds, 0 without one)."""
        return max([seconds for at, seconds in self.stalls
                    if at <= end and at + seconds >= start], default=0.0)

    def shows_stall(self, block_frames, start=float("-inf"), end=float("inf")):
        """Whether the machine stalled for a block's time or more within [start, end]."""
        return self.longest(start, end) >= block_seconds(block_frames)

    def describe(self):
        return "longest stall of the machine %.1f ms (%d of %.0f ms or more)" % (
            1000 * self.longest(), len(self.stalls), 1000 * STALL_SECONDS)


def probe(path):
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(RENDER_PRIORITY))
    except OSError:
        pass  # as the rendering thread, a normal process then
    stopped = []
    signal.signal(signal.SIGTERM, lambda *_: stopped.append(True))
    with open(path, "w", buffering=1) as out:
        while not stopped:
            before = time.monotonic()
            time.sleep(TICK)
            late = time.monotonic() - before - TICK
            if late > STALL_SECONDS:
                out.write("%.6f %.6f\n" % (before, late + TICK))


if __name__ == "__main__":
    probe(sys.argv[1])
