#!/usr/bin/python3
"""Real-time factor of `tamboro-cli render` (seconds of audio per second of wall-clock time)
for a dense beat: 16 bars, every pad on every sixteenth, delay and overdrive on, played on a kit
of long samples (several seconds; mono and stereo; 44100, 48000, 32000 and 22050 Hz), so the
128-voice pool stays full. The kit is made with sox in a temporary folder. Besides wall-clock
time it reports the CPU time of the render (user + system), which other load on the machine
disturbs less. Prints the MD5 of the rendered file too, so two builds can be checked to write
the same bytes.

usage: bench/cli_render_rtf.py [BUILD_DIR] [RUNS]"""
import hashlib
import os
import resource
import struct
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
cli = os.path.join(build, "tamboro-cli")

# pad: (channels, rate, seconds, sox synth arguments)
PADS = [
    (1, 44100, 6, ["pinknoise"]),
    (2, 44100, 7, ["brownnoise", "sine", "55"]),
    (1, 48000, 5, ["whitenoise"]),
    (2, 48000, 6, ["pinknoise", "sine", "220"]),
    (1, 22050, 8, ["sine", "110", "square", "3"]),
    (2, 32000, 6, ["pinknoise", "pinknoise"]),
    (1, 44100, 5, ["sine", "330-80"]),
    (2, 44100, 8, ["whitenoise", "sine", "440"]),
    (2, 22050, 6, ["brownnoise", "brownnoise"]),
]


def make_kit(sounds):
    os.makedirs(sounds)
    names = []
    for pad, (channels, rate, seconds, synth) in enumerate(PADS, 1):
        name = f"long{pad}.wav"
        subprocess.run(["sox", "-R", "-n", "-b", "16", "-r", str(rate), "-c", str(channels),
                        os.path.join(sounds, name), "synth", str(seconds), *synth,
                        "fade", "0", str(seconds), "1", "vol", "0.5"], check=True)
        names.append(name)
    subprocess.run(["sox", "-R", "-n", "-b", "16", "-r", "44100", "-c", "1", "-t", "wav",
                    os.path.join(sounds, "metro.nome"), "synth", "0.05", "sine", "1000"],
                   check=True)
    with open(os.path.join(sounds, "long.kit"), "w") as f:
        f.write("Long\n" + "\n".join(names) + "\n")


grid = bytearray([255]) * (9 * 2048)
for pad in range(1, 10):
    for column in range(0, 16 * 128, 8):
        grid[(pad - 1) * 2048 + column] = pad
beat = bytes(grid) + struct.pack("<iiiBiiBB9B", 100, 16, 8, 1, 0, 0, 1, 1, *([1] * 9))

with tempfile.TemporaryDirectory() as folder:
    sounds = os.path.join(folder, "sounds")
    make_kit(sounds)
    beat_path = os.path.join(folder, "dense.tambo")
    wav_path = os.path.join(folder, "dense.wav")
    with open(beat_path, "wb") as f:
        f.write(beat)
    times = []
    cpu_times = []
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run([cli, "render", beat_path, "-o", wav_path, "--sounds", sounds],
                       check=True)
        times.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu_times.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    audio_seconds = (os.path.getsize(wav_path) - 44) / 4 / 44100
    with open(wav_path, "rb") as f:
        digest = hashlib.md5(f.read()).hexdigest()



def report(what, values):
    best, median = min(values), sorted(values)[len(values) // 2]
    print(f"{what}: best {best:.3f} s, median {median:.3f} s; real-time factor: "
          f"best {audio_seconds / best:.0f}x, median {audio_seconds / median:.0f}x")


print(f"audio {audio_seconds:.2f} s, {runs} runs (start-up and kit loading included); "
      f"output MD5 {digest}")
report("wall-clock", times)
report("CPU time", cpu_times)
