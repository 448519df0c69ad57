#!/usr/bin/python3
"""Plays the real tamboro from MIDI: a private JACK server on its dummy driver, tamboro under
Xvfb with TAMBORO_MIDI=jack and the capture device, and a JACK client sending notes. The kick
and the hi-hat go into tamboro's own port "Tamboro"; the snare comes through the connection
tamboro makes itself at start to the port stored in its settings. Each note's pad sounds at
once and again one loop later from the grid; note-offs and an unmapped note play nothing."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jacksession  # noqa: E402
import xsession  # noqa: E402

GAP = 1.2  # seconds between notes: longer than every sample used, so each sound ends first
BARS = 2
LOOP_FRAMES = BARS * 4 * 60 * xsession.RATE // 100  # two 4/4 bars at the start tempo of 100
TICK_FRAMES = LOOP_FRAMES // (BARS * 128)
SENDER = "tamboro-test-sender"
BLOCK = 1200  # frames: the block of a program with no settings of its own


def main(build):
    sounds = os.path.join(build, "sounds")
    references = [xsession.reference(path)
                  for path in xsession.kit_samples(sounds, "1-analog.kit")]
    folder = xsession.temp_folder()
    server = sender = display = app = None
    try:
        server = jacksession.Server(folder)
        sender = jacksession.Sender(server, SENDER, ["pads", "kit"])
        executable = xsession.copy_program(
            build, folder, ["midiInput=" + sender.port_name("kit")])
        display = xsession.Display()
        app = xsession.App(display, executable, folder,
                           env=dict(server.env(), TAMBORO_MIDI="jack"))
        app.start_playing()
        app.quiet_setup(xsession.component_places(build), bars=BARS)
        sender.connect("pads", sender.wait_for_input("Tamboro"))
        assert sender.connections("kit"), "the stored port was not connected: " + app.read_log()
        start = xsession.output_start(app, 1.0)
        quiet_from = app.captured_frames()

        sent = []  # (cycle time, the expected sample: pad - 1)

        def note(port, key, pad):
            sender.send(port, [0x99, key, 64])
            sent.append((sender.sent(), pad - 1))
            time.sleep(0.1)
            sender.send(port, [0x89, key, 64])  # a note-off plays nothing
            sender.sent()
            time.sleep(GAP - 0.1)

        note("pads", 36, 7)  # Bass Drum 1: the kick
        sender.send("pads", [0x99, 60, 100])  # unmapped: nothing
        sender.sent()
        time.sleep(0.3)
        note("kit", 38, 8)  # Acoustic Snare
        note("pads", 42, 1)  # Closed Hi-Hat
        # The loop comes round once; stop before its second turn.
        time.sleep(sent[0][0] + LOOP_FRAMES / xsession.RATE + 2 * GAP + 0.6 - time.monotonic())
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        with open(os.path.join(folder, "app.log")) as f:
            log = f.read()
        assert "MIDI" not in log, log

        mono = xsession.read_capture(app.capture)
        found = [f for f in xsession.onsets(mono) if f >= quiet_from]
        expected = [pad for _, pad in sent] * 2
        assert len(found) == len(expected), "%d sounds for %d notes at %s" % (
            len(found), len(sent), found)
        for onset, sound in zip(found, expected):
            index, scores = xsession.best_match(mono, onset, references, 2048)
            assert index == sound, "at frame %d heard sample %d, expected %d (scores %s)" % (
                onset, index, sound, ["%.2f" % s for s in scores])
        for (when, _), onset in zip(sent, found):
            heard = xsession.left_device(start, onset, BLOCK)
            assert 0 < heard - when < 0.5, "note at %.3f s heard at %.3f s" % (when, heard)
        # From the grid: where the clock reached the tick in which the live hit sounded.
        for k in range(len(sent)):
            early = found[k] + LOOP_FRAMES - found[k + len(sent)]
            assert -128 <= early <= TICK_FRAMES + 128, "note %d came back %d frames early" % (
                k, early)
        print("ok: %d notes sounded at once and one loop later" % len(sent))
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
