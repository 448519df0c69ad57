#!/usr/bin/python3
"""File -> "Import kit..." in the real tamboro under Xvfb with real clicks and keys, while the
loop plays with the metronome on: a Hydrogen drumkit archive whose kick and snare are sine
tones is chosen in the file dialog, and a message box and the log name the digit key the kit
got. The new kit sorts before the first shipped kit, so every kit's number shifts by one; the
kit being played stays the same: its kick pad still plays the shipped kick. The digit key
then the kick's and the snare's pad keys play the new sounds.

The metronome plays on through the import with no gap. Its sound is here a tone that lasts
most of a beat, so the import almost surely falls inside a click: every click must start
exactly a bar after the click of the same beat in the bar before and hold the same frames,
so a click that the import stops, or a block that comes too late, shows.

A gap can also come from the machine: when the rendering is starved, the output records
silence, counts an underrun, and the program prints the count on stderr as it ends.
An import that holds the engine up or stops the metronome leaves a gap at every attempt; a
stalled machine starves the sound at random moments. So a gap during the import fails at once
unless the program counted underruns and the stall probe (stallprobe.py) saw the machine stall
for a block's time or more within the gap; only then is the attempt repeated, and a gap
during the import at each of the three attempts fails."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hydrogen_kits  # noqa: E402
import stallprobe  # noqa: E402
import xsession  # noqa: E402

RATE = xsession.RATE
ATTEMPTS = 3
BLOCK = 256  # frames
IMPORT_KIT = 9  # the File menu's item from the top, separators left out
KIT = "1-Sine Test"  # sorts before "1-analog.kit"
# name, sample file, frequency: sine tones, far from every shipped drum sound
INSTRUMENTS = [("Kick", "kick.wav", 523), ("Snare", "snare.wav", 1397)]
PAD_KEYS = ["z", "x"]  # the kick's and the snare's pads
CLICK_SECONDS = 0.595  # of the 0.6 s beat at the start tempo, 100
QUIET = 200  # frames of silence between two clicks; a sine never holds exact zero this long


class Spoiled(Exception):
    """A gap during the import, the program counted underruns and the machine stalled within
    the gap: the machine starved it."""


def tone(path, seconds, frequency, *effects):
    subprocess.run(["sox", "-n", "-r", str(RATE), "-b", "16", "-c", "1", "-t", "wav", path,
                    "synth", str(seconds), "sine", str(frequency), "vol", "0.5", *effects],
                   check=True)


def make_kit(folder):
    """The drumkit as a .h2drumkit archive, in Hydrogen's current schema."""
    kit = os.path.join(folder, "drumkits", KIT)
    os.makedirs(kit)
    for _, sample, frequency in INSTRUMENTS:
        tone(os.path.join(kit, sample), 0.3, frequency, "fade", "0", "0.3", "0.1")
    tone(os.path.join(kit, "soft.wav"), 0.05, 100)
    with open(os.path.join(kit, "drumkit.xml"), "w") as f:
        f.write(hydrogen_kits.kit_xml("components", INSTRUMENTS, name=KIT))
    return hydrogen_kits.archive(kit), [os.path.join(kit, s) for _, s, _ in INSTRUMENTS]


def wait_log(app, pattern, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = re.search(pattern, app.read_log())
        if found:
            return found
        time.sleep(0.02)
    raise AssertionError("no log line %r: %s" % (pattern, app.read_log()))


def play(build, places, kit_archive):
    """Imports the kit while the metronome plays, then plays its pads; the capture, the
    program's output, the import's span and the pads' start in frames, and the spans in frames
    where the machine stalled for a block's time or more."""
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    probe = stallprobe.StallProbe(folder)
    try:
        executable = xsession.copy_program(build, folder, ["bufferSize=%d" % BLOCK, "keyboard=0"])
        tone(os.path.join(folder, "sounds", "metro.nome"), CLICK_SECONDS, 330)
        probe.start()
        app = xsession.App(display, executable, folder, env={"TAMBORO_LOG": "1"})
        app.start_playing()
        start = xsession.output_start(app, 1.0)
        time.sleep(1.5)
        dialog = app.choose_file_item(IMPORT_KIT, "Import Kit")
        import_from = time.monotonic()
        app.answer_file_dialog(dialog, kit_archive)
        digit = wait_log(app, r'The kit "%s" plays on digit key (\d)' % KIT).group(1)
        box = app.wait_window("Tamboro")  # the message of the digit key, in the window
        app.xdo("windowfocus", "--sync", box)
        app.xdo("key", "Return")
        # What the engine renders after the swap is heard up to three blocks later.
        import_to = time.monotonic() + 0.2
        app.xdo("windowfocus", "--sync", app.main)
        time.sleep(3.5)  # more than a bar of clicks after the import
        # The metronome off, and the pads heard once each: no delay, no quantized repeat.
        app.quiet_setup(places)
        time.sleep(1.0)  # the last click ends
        pads_from = app.captured_frames()
        app.xdo("key", PAD_KEYS[0])  # the kick of the kit in play
        time.sleep(0.8)
        app.xdo("key", digit)
        for key in PAD_KEYS:
            time.sleep(0.8)
            app.xdo("key", key)
        time.sleep(0.8)
        code = app.terminate()
        probe.stop()
        output = app.read_log()
        assert code == 0, "exit status %d: %s" % (code, output)
        mono = xsession.read_capture(app.capture)
    finally:
        if app:
            app.kill()
        probe.stop()
        display.close()
        xsession.remove_folder(folder)
    frame = lambda t: int((t - start) * RATE)
    stalls = [(frame(at), frame(at + seconds)) for at, seconds in probe.stalls
              if seconds >= stallprobe.block_seconds(BLOCK)]
    return mono, output, (frame(import_from), frame(import_to)), pads_from, stalls


def click_faults(mono, clicks):
    """Spans (in frames) where a click is not the click of the same beat a bar before: it
    starts late or early, or its frames differ. The bar is the spacing most clicks have."""
    spacings = [clicks[k] - clicks[k - 4] for k in range(4, len(clicks))]
    bar = max(set(spacings), key=spacings.count)
    length = int(CLICK_SECONDS * RATE)
    assert length + QUIET < bar // 4, "clicks %d frames apart, the tempo is not 100" % (bar // 4)
    return [(clicks[k - 1], clicks[k] + length) for k in range(4, len(clicks))
            if clicks[k] - clicks[k - 4] != bar
            or mono[clicks[k]:clicks[k] + length] != mono[clicks[k - 4]:clicks[k - 4] + length]]


def check(build, played, samples):
    mono, output, (import_from, import_to), pads_from, stalls = played
    found = xsession.onsets(mono, QUIET)
    clicks = [f for f in found if f < pads_from]
    hits = [f for f in found if f >= pads_from]

    # The kit in play stays the first shipped kit; on its digit key the new kit's pads sound.
    shipped = xsession.kit_samples(os.path.join(build, "sounds"), "1-analog.kit")
    references = [xsession.reference(path) for path in samples + shipped]
    shipped_kick = len(samples) + 6  # pad 7
    expected_sounds = [shipped_kick] + list(range(len(PAD_KEYS)))
    assert len(hits) == len(expected_sounds), "%d sounds for %d pad keys at %s" % (
        len(hits), len(expected_sounds), hits)
    for key, expected, hit in zip([PAD_KEYS[0]] + PAD_KEYS, expected_sounds, hits):
        index, scores = xsession.best_match(mono, hit, references, 2048)
        assert index == expected and scores[index] > 0.99, (
            "pad %s at frame %d sounds as sample %d, not %d (scores %s)" % (
                key, hit, index, expected, ["%.2f" % s for s in scores]))

    # The metronome, from before the import to a bar after it.
    assert clicks and clicks[0] < import_from, "no click before the import at %d" % import_from
    assert len([c for c in clicks if c > import_to]) >= 4, "clicks %s, import to %d" % (
        clicks, import_to)
    faults = click_faults(mono, clicks)
    during = [(a, b) for a, b in faults if b >= import_from and a <= import_to]
    if during:
        message = "gaps in the metronome at frames %s during the import (%d to %d)" % (
            during, import_from, import_to)
        if "underruns" not in output:
            raise AssertionError(message + ", with no underrun: " + output)
        # The click before a gap and the click after it bound the gap.
        within = [s for s in stalls if any(s[0] <= b and s[1] >= a for a, b in during)]
        if not within:
            raise AssertionError("%s, with underruns but no stall of the machine within the "
                                 "gaps (its stalls at frames %s): %s" % (message, stalls, output))
        raise Spoiled("%s; the machine stalled at frames %s" % (message, within))
    return len(clicks), faults


def main(build):
    places = xsession.component_places(build)
    folder = xsession.temp_folder()
    try:
        kit_archive, samples = make_kit(folder)
        for attempt in range(1, ATTEMPTS + 1):
            try:
                clicks, faults = check(build, play(build, places, kit_archive), samples)
                break
            except Spoiled as spoiled:
                if attempt == ATTEMPTS:
                    raise AssertionError("at every attempt: %s" % spoiled) from spoiled
                print("attempt %d starved, again: %s" % (attempt, spoiled))
    finally:
        xsession.remove_folder(folder)
    print("ok: the imported kit plays on its digit key; %d metronome clicks across the import "
          "without a gap (the machine's gaps elsewhere: %s)" % (clicks, faults))


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
