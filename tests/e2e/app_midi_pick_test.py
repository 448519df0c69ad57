#!/usr/bin/python3
"""Choosing the MIDI input while playing leaves no gap in the sound: the real tamboro at
128-frame blocks under Xvfb with the capture device, a private JACK server for MIDI, a kit whose
pad 1 holds a 30-second tone, and Options -> MIDI input picked six times with real clicks and
keys (a port, then None, and again). Every pick connects or drops a JACK client and writes the
settings file; none of that may hold the engine up. A gap is a run of silence inside the tone.
A pick that holds the engine up leaves a gap every time; a busy machine may starve the sound
at any moment, anywhere. So the picks are at fault when half of them or more have a gap while
they run (from the key that picks to the settings file written, and a little after)."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jacksession  # noqa: E402
import xsession  # noqa: E402

RATE = xsession.RATE
SENDER = "tamboro-test-picker"
TONE_SECONDS = 30
GAP_FRAMES = 8  # a sine of 441 Hz never holds exact zero this long


def add_tone_kit(folder):
    sounds = os.path.join(folder, "sounds")
    subprocess.run(["sox", "-n", "-r", str(RATE), "-b", "16", "-c", "1",
                    os.path.join(sounds, "tone.wav"), "synth", str(TONE_SECONDS), "sine", "441",
                    "vol", "0.5"], check=True)
    with open(os.path.join(sounds, "0-tone.kit"), "w") as f:
        f.write("Tone\n" + "tone.wav\n" * 9)


def pick_midi(app, settings, item):
    """Options -> MIDI input -> item `item` (0 is None), then waits until the settings file
    names the choice; retried when a busy machine opened the menu after its keys. The time of
    the picking key and the time the choice was stored."""
    with open(settings) as f:
        before = f.read()
    for attempt in range(3):
        app.click_options()
        time.sleep(0.5 * (attempt + 1))
        app.xdo("key", "Down", "Down", "Right")
        time.sleep(1.0 * (attempt + 1))  # the submenu lists the ports as it opens
        app.xdo("key", *(["Down"] * item), "Return")
        picked = time.monotonic()
        deadline = picked + 5
        while time.monotonic() < deadline:
            with open(settings) as f:
                if f.read() != before:
                    stored = time.monotonic()
                    app.xdo("windowfocus", "--sync", app.main)
                    return picked, stored
            time.sleep(0.05)
        app.xdo("key", "Escape", "Escape", "Escape")
    raise RuntimeError("the MIDI input was not picked: " + app.read_log())


def gaps(mono, start, end):
    """Frames where a run of at least GAP_FRAMES silent frames starts, within [start, end)."""
    found = []
    run = 0
    for i in range(start, min(end, len(mono))):
        if mono[i] == 0:
            run += 1
            if run == GAP_FRAMES:
                found.append(i - GAP_FRAMES + 1)
        else:
            run = 0
    return found


def main(build):
    places = xsession.component_places(build)
    folder = xsession.temp_folder()
    server = sender = display = app = None
    try:
        server = jacksession.Server(folder)
        sender = jacksession.Sender(server, SENDER, ["pads"])
        executable = xsession.copy_program(build, folder, ["bufferSize=128", "keyboard=0"])
        add_tone_kit(folder)
        settings = os.path.join(folder, "settings.ini")
        display = xsession.Display()
        app = xsession.App(display, executable, folder,
                           env=dict(server.env(), TAMBORO_MIDI="jack"))
        app.start_playing()
        app.quiet_setup(places)
        start = xsession.output_start(app, 1.0)
        app.xdo("key", "q")
        tone_from = app.captured_frames()
        time.sleep(0.5)
        picks = [pick_midi(app, settings, item) for item in (1, 0, 1, 0, 1, 0)]
        tone_to = tone_from + int((TONE_SECONDS - 1) * RATE)
        last = picks[-1][1] + 1.0
        assert (last - start) * RATE < tone_to, "the picks took longer than the tone"
        while app.captured_frames() < int((last - start) * RATE):
            time.sleep(0.05)
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())

        mono = xsession.read_capture(app.capture)
        heard = xsession.onsets(mono[tone_from - RATE // 2:])
        assert heard, "the tone did not sound"
        first = tone_from - RATE // 2 + heard[0]
        found = gaps(mono, first, min(tone_to, int((last - start) * RATE)))
        spoiled = [(picked, stored) for picked, stored in picks
                   if any(picked - 0.05 <= start + f / RATE <= stored + 0.15 for f in found)]
        times = ["%.2f-%.2f" % (p - start, s - start) for p, s in picks]
        assert len(spoiled) < len(picks) / 2, "gaps during %d of %d MIDI picks at %s s: %s" % (
            len(spoiled), len(picks), times, found)
        print("ok: %d MIDI picks at 128 frames; %d with a gap (the machine's: %s)" % (
            len(picks), len(spoiled), found))
    finally:
        if app:
            app.kill()
        if display:
            display.close()
        if sender:
            sender.close()
        if server:
            server.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
