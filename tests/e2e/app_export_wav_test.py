#!/usr/bin/python3
"""File -> Export WAV in the real tamboro under Xvfb, chosen while hits ring live (a pad's
long tone from the loop and from keys just typed, the delay on): the file is one pass of the
loop from silence, byte for byte what tamboro-cli render writes of the same beat saved with
File -> Save beat as..."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402
from cli_test import beat_bytes  # noqa: E402

# The File menu's items from the top, separators left out.
SAVE_BEAT_AS = 5
EXPORT_WAV = 6
TONE_SECONDS = 6  # longer than the 2.4 s bar: the loop's own hit rings across its start


def wait_file(path, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):  # written beside it and renamed when complete
            return
        time.sleep(0.2)
    raise AssertionError("no file " + path)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(build):
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        program = xsession.copy_program(build, folder, ["keyboard=0"])
        sounds = os.path.join(folder, "sounds")
        # The first kit's open hi-hat (pad 2, key W) and kick (pad 7, key Z) as long tones.
        for name, frequency in (("analog-open-hat.wav", 660), ("analog-kick.wav", 110)):
            subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "1",
                            os.path.join(sounds, name), "synth", str(TONE_SECONDS), "sine",
                            str(frequency), "vol", "0.4"], check=True)
        beat = os.path.join(folder, "start.tambo")
        with open(beat, "wb") as f:
            f.write(beat_bytes(hits=[(2, 0), (8, 64)], metronome=0, delay=1))
        app = xsession.App(display, program, folder, extra_args=[beat])
        app.start_playing()
        time.sleep(3)  # the loop has come round: its open hi-hat rings, with its echoes
        app.xdo("key", "z")
        app.xdo("key", "w")
        window_wav = os.path.join(folder, "window.wav")
        app.answer_file_dialog(app.choose_file_item(EXPORT_WAV, "Export Wav"), window_wav)
        wait_file(window_wav)
        app.xdo("windowfocus", "--sync", app.main)
        saved = os.path.join(folder, "saved.tambo")
        app.answer_file_dialog(app.choose_file_item(SAVE_BEAT_AS, "Save Beat"), saved)
        wait_file(saved)
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        assert read(saved) != read(beat), "the keys typed were not recorded"

        cli_wav = os.path.join(folder, "cli.wav")
        subprocess.run([os.path.join(build, "tamboro-cli"), "render", saved, "-o", cli_wav,
                        "--sounds", sounds], check=True)
        window_bytes, cli_bytes = read(window_wav), read(cli_wav)
        assert len(window_bytes) == len(cli_bytes), (len(window_bytes), len(cli_bytes))
        differing = next((i for i in range(len(cli_bytes))
                          if window_bytes[i] != cli_bytes[i]), None)
        assert differing is None, "the window's export differs from byte %d on" % differing
        print("ok: Export WAV while hits ring live is what tamboro-cli render writes")
    finally:
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
