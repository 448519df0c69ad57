#!/usr/bin/env python3
"""Starts the real tamboro with no sound server and no sound card to reach (TAMBORO_AUDIO
unset: JACK, Pulse and ALSA are tried, again every second) and checks that the window's log
says so in one line, the title says so, the terminal says so in one line of Tamboro's with no
text of the sound libraries (ALSA's, JACK's, RtAudio's), and that the window still takes
keys."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

NO_SOUND = "No sound: "


def main(build):
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        env = {
            "TAMBORO_LOG": "1",
            # Nothing to reach: no Pulse server, no JACK server of that name.
            "PULSE_SERVER": "unix:" + os.path.join(folder, "no-server"),
            "JACK_DEFAULT_SERVER": "tamboro-no-server-%d" % os.getpid(),
            "JACK_NO_START_SERVER": "1",
        }
        app = xsession.App(display, os.path.join(build, "tamboro"), folder, env=env,
                           unset=("TAMBORO_AUDIO",))
        app.start_playing()
        deadline = time.monotonic() + 30
        while NO_SOUND not in app.read_log() and time.monotonic() < deadline:
            time.sleep(0.1)
        title = app.xdo("getwindowname", app.main).rstrip("\n")
        assert title == "Tamboro 1.0.1  -  Quorvane  (no sound)", "title: " + title
        # Keys still reach the window and change nothing that plays; the retries every
        # second say nothing more.
        app.xdo("key", "plus")
        time.sleep(3.5)
        assert app.process.poll() is None, "tamboro ended: " + app.read_log()
        code = app.terminate()
        log = app.read_log()
        lines = log.splitlines()
        said = [line for line in lines if line.startswith(NO_SOUND)]
        assert len(said) == 1, "the log says %d times that there is no sound:\n%s" % (
            len(said), log)
        # Tamboro's own lines begin with its name (or are the log's); any other line that names
        # a sound library is the library's.
        ours = lambda line: line.startswith("tamboro: ") or line.startswith(NO_SOUND)
        noise = [line for line in lines if not ours(line) and
                 any(word in line.lower() for word in ("alsa", "jack", "rtapi", "rtaudio"))]
        told = [line for line in lines if line.startswith("tamboro: cannot open the audio")]
        assert len(told) == 1, "the terminal says %d times that the output did not open:\n%s" % (
            len(told), log)
        assert not noise, "the sound libraries wrote on the terminal:\n" + "\n".join(noise)
        assert code == 0, "exit status %d: %s" % (code, log)
        print("ok: " + said[0])
    finally:
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(sys.argv[1])
