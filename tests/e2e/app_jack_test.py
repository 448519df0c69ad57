#!/usr/bin/python3
"""Plays the real tamboro as a JACK client of its own (TAMBORO_AUDIO=jack): a private JACK
server on its dummy driver at 48000 Hz, tamboro under Xvfb, a client that sends MIDI notes to
tamboro:midi_in at known frames of their cycles, and one that records tamboro's outputs on
JACK's frame clock. The ports are tamboro's own; every note sounds the same number of frames
after its own frame (within one), less than two periods; a change of the server's period from
256 to 128 frames while playing leaves the sound running; when jackd is killed and started
again, tamboro says so, joins the new server within 5 s and plays on."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jacksession  # noqa: E402
import xsession  # noqa: E402

RATE = 48000
PERIOD = 256
GAP = 1.5  # seconds between notes: longer than the kick, so each sound starts from silence
KICK = 36  # General MIDI's Bass Drum 1: pad 7
AWAY = "The sound server has gone away; Tamboro plays again when it is back."
BACK = "The sound is back."


def wait_until(done, seconds, what):
    deadline = time.monotonic() + seconds
    while not done():
        assert time.monotonic() < deadline, what
        time.sleep(0.05)


def main(build):
    folder = xsession.temp_folder()
    server = sender = display = app = None
    try:
        server = jacksession.Server(folder, period=PERIOD, rate=RATE)
        executable = xsession.copy_program(build, folder, ["keyboard=0"])
        display = xsession.Display()
        app = xsession.App(display, executable, folder,
                           env=dict(server.env(), TAMBORO_AUDIO="jack", TAMBORO_LOG="1", TAMBORO_MIDI="none"))
        app.start_playing()
        app.quiet_setup(xsession.component_places(build))
        sender = jacksession.Sender(server, "tamboro-test-sender", ["pads"])
        ours = lambda: sorted(p.name for p in sender.client.get_ports("tamboro:"))
        wait_until(lambda: len(ours()) == 3, 30, "tamboro's ports: %s" % ours())
        assert ours() == ["tamboro:midi_in", "tamboro:out_L", "tamboro:out_R"], ours()
        sender.connect("pads", "tamboro:midi_in")

        def note(offset):
            sender.send("pads", [0x99, KICK, 100], offset)
            sender.sent()
            time.sleep(GAP)

        with jacksession.Recorder(server) as recorder:
            time.sleep(0.5)
            recorder.clear()
            for offset in (0, 77, PERIOD - 1):
                note(offset)
            env = dict(os.environ, **server.env())
            subprocess.run(["jack_bufsize", "128"], env=env, check=True, capture_output=True)
            wait_until(lambda: recorder.sizes[-1] == 128, 10, "the period did not change")
            for offset in (5, 127):
                note(offset)
            heard, sent = list(recorder.frames), list(sender.frames)

        # The server dies with its clients; the test's own join the new one as tamboro must.
        server.restart()
        lost = sender.wait_lost()  # closing it would crash libjack: the process ends with it
        restarted = time.monotonic()
        sender = jacksession.Sender(server, "tamboro-test-sender", ["pads"])
        wait_until(lambda: len(ours()) == 3, 10, "tamboro did not join the new server")
        back = time.monotonic() - restarted
        sender.connect("pads", "tamboro:midi_in")
        with jacksession.Recorder(server) as recorder:
            time.sleep(0.5)
            recorder.clear()
            note(30)
            heard += recorder.frames
            sent += sender.frames

        log = app.read_log()
        assert AWAY in log and BACK in log, "the log did not say so: " + log
        assert back < 5, "tamboro joined the new server %.1f s after its start" % back
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, log)
        assert len(heard) == len(sent), "%d sounds for %d notes (%s, %s): %s" % (
            len(heard), len(sent), heard, sent, server.read_log())
        delays = [h - s for h, s in zip(heard, sent)]
        assert max(delays) - min(delays) <= 1, "each note a different time after it: %s" % delays
        assert 0 <= delays[0] < 2 * 128, "a note sounded %d frames after its frame" % delays[0]
        print("ok: tamboro's own ports; %d notes each sounded %d frames after its frame, "
              "across a period change and a new server, joined %.1f s after it started" % (
                  len(sent), delays[0], back))
    finally:
        if app:
            app.kill()
        if sender:
            sender.close()
        if display:
            display.close()
        if server:
            server.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build")
    # Python's JACK client crashes in libjack when a client of a killed server is torn down.
    sys.stdout.flush()
    os._exit(0)
