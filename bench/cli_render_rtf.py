#!/usr/bin/python3
"""Real-time factor of `tamboro-cli render` (seconds of audio per second of wall-clock time)
for a dense beat: 16 bars, every pad on every sixteenth, delay and overdrive on.

usage: bench/cli_render_rtf.py [BUILD_DIR] [RUNS]"""
import os
import struct
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
cli = os.path.join(build, "tamboro-cli")

grid = bytearray([255]) * (9 * 2048)
for pad in range(1, 10):
    for column in range(0, 16 * 128, 8):
        grid[(pad - 1) * 2048 + column] = pad
beat = bytes(grid) + struct.pack("<iiiBiiBB9B", 100, 16, 8, 1, 0, 0, 1, 1, *([1] * 9))

with tempfile.TemporaryDirectory() as folder:
    beat_path = os.path.join(folder, "dense.tambo")
    wav_path = os.path.join(folder, "dense.wav")
    with open(beat_path, "wb") as f:
        f.write(beat)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([cli, "render", beat_path, "-o", wav_path], check=True)
        times.append(time.perf_counter() - start)
    audio_seconds = (os.path.getsize(wav_path) - 44) / 4 / 44100

best, median = min(times), sorted(times)[len(times) // 2]
print(f"audio {audio_seconds:.2f} s; render best {best:.3f} s, median {median:.3f} s "
      f"(start-up and kit loading included)")
print(f"real-time factor: best {audio_seconds / best:.0f}x, median {audio_seconds / median:.0f}x")
