#!/usr/bin/python3
"""libsndfile and libarchive are opened when a sample or archive needs them: the programs do
not link them, a render with WAV kits never loads them, and decoding a FLAC file does."""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_test import beat_bytes  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
CLI = os.path.join(BUILD, "tamboro-cli")
LAZY = ("libsndfile", "libarchive")


def needed(program):
    """The NEEDED entries of a program's dynamic section."""
    dynamic = subprocess.run(["readelf", "-d", program], capture_output=True, text=True,
                             check=True).stdout
    return [line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line]


def loaded_by(args):
    """The shared libraries the dynamic loader opened while tamboro-cli ran `args`."""
    result = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120,
                            env=dict(os.environ, LD_DEBUG="files"))
    assert result.returncode == 0, "%s: %s" % (args, result.stderr[-2000:])
    return [line for line in result.stderr.splitlines() if "file=" in line]


def main():
    for program in ("tamboro", "tamboro-cli", "kitgen"):
        entries = needed(os.path.join(BUILD, program))
        assert any(entry.startswith("libc.so") for entry in entries), (program, entries)
        linked = [entry for entry in entries if entry.startswith(LAZY)]
        assert not linked, "%s links %s" % (program, linked)

    with tempfile.TemporaryDirectory() as work:
        beat = os.path.join(work, "beat.tambo")
        with open(beat, "wb") as out:
            out.write(beat_bytes(hits=[(pad, 0) for pad in range(1, 10)]))
        render = loaded_by(["render", beat, "-o", os.path.join(work, "beat.wav")])
        opened = [line for line in render if any(name in line for name in LAZY)]
        assert not opened, "a render of WAV kits loaded: %s" % opened

        wav = os.path.join(BUILD, "sounds", "metro.nome")
        flac = os.path.join(work, "metro.flac")
        subprocess.run(["sox", "-t", "wav", wav, flac], check=True)
        decode = loaded_by(["decode", flac, "-o", os.path.join(work, "metro.f32")])
        assert any("libsndfile.so.1" in line for line in decode), "decode did not load libsndfile"
    print("ok")


if __name__ == "__main__":
    main()
