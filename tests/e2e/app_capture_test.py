#!/usr/bin/env python3
"""Runs the real tamboro under Xvfb with the capture device and ends it with SIGTERM, as
"Quit" would end it: the recording is a valid WAV file (soxi reads it) as long as the output
ran, within one block. Then a second start, from a copy of the program in another folder,
also plays and points the desktop's beat-file entry at that copy."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

BLOCK = 1200 / xsession.RATE


def soxi(option, path):
    return subprocess.run(["soxi", option, path], check=True, capture_output=True,
                          text=True).stdout.strip()


def run_until_sigterm(display, executable, folder):
    app = xsession.App(display, executable, folder)
    try:
        app.start_playing()
        started = xsession.output_start(app, 2.0)
        time.sleep(1.0)
        stopped = time.monotonic()
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
    finally:
        app.kill()
    assert soxi("-r", app.capture) == "44100" and soxi("-c", app.capture) == "2"
    assert soxi("-b", app.capture) == "16"
    frames = int(soxi("-s", app.capture))
    ran = stopped - started
    assert abs(frames / xsession.RATE - ran) < BLOCK, "recorded %.3f s, ran %.3f s" % (
        frames / xsession.RATE, ran)
    return app


def desktop_exec(folder):
    applications = os.path.join(folder, "xdg", "applications")
    for name in os.listdir(applications):
        if name.endswith(".desktop"):
            with open(os.path.join(applications, name)) as f:
                for line in f:
                    if line.startswith("Exec="):
                        return line[len("Exec="):].strip()
    raise AssertionError("no desktop entry in " + applications)


def main(build):
    folder = xsession.temp_folder()
    display = xsession.Display()
    try:
        run_until_sigterm(display, os.path.join(build, "tamboro"), folder)
        assert os.path.join(build, "tamboro") in desktop_exec(folder)

        # A copy in a folder whose name has a blank, with its own sounds.
        copy = os.path.join(folder, "other copy")
        os.makedirs(copy)
        shutil.copy2(os.path.join(build, "tamboro"), copy)
        shutil.copytree(os.path.join(build, "sounds"), os.path.join(copy, "sounds"))
        os.remove(os.path.join(folder, "out.wav"))
        run_until_sigterm(display, os.path.join(copy, "tamboro"), folder)
        entry = desktop_exec(folder)
        assert os.path.join(copy, "tamboro") in entry, entry
        print("ok: both starts recorded as long as they ran")
    finally:
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
