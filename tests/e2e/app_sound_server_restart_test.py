#!/usr/bin/env python3
"""Plays the real tamboro through pipewire-pulse on a headless PipeWire (TAMBORO_AUDIO=pulse,
and alsa through ALSA's pulse plugin), kills pipewire-pulse while it plays and starts it again,
as a crash or a desktop's update does: the window's log and title say once that the server went
away, the program uses almost no CPU and keys keep working meanwhile, and a pad typed after the
server's return sounds in what the sink plays within 5 s of that return."""

import array
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pipewiresession  # noqa: E402
import stallprobe  # noqa: E402
import xsession  # noqa: E402

AWAY = "The sound server has gone away; Tamboro plays again when it is back."
BACK = "The sound is back."
MAIN_TITLE = "Tamboro 1.0.1  -  Quorvane"
BACK_WITHIN = 5.0  # seconds from the server's return to a typed pad's sound


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(what)
        time.sleep(0.05)


def first_sound(path):
    """The first frame of the raw recording that is not silent, or None."""
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) // 4 * 4])
    for i in range(0, len(samples), 2):
        if abs(samples[i]) > 100 or abs(samples[i + 1]) > 100:
            return i // 2
    return None


def cpu_seconds(pid):
    """User and system time of process `pid` so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def play(build, device):
    folder = xsession.temp_folder()
    display = xsession.Display()
    server = pipewiresession.PipeWire(folder)
    probe = stallprobe.StallProbe(folder)
    app = None
    try:
        server.start()
        probe.start()
        env = dict(server.env, TAMBORO_AUDIO=device, TAMBORO_LOG="1")
        app = xsession.App(display, os.path.join(build, "tamboro"), folder, env=env)
        app.start_playing()
        app.quiet_setup(xsession.component_places(build))
        wait_for(lambda: app.xdo("getwindowname", app.main).rstrip("\n") == MAIN_TITLE, 10,
                 "the title says there is no sound while the server runs: " + app.read_log())

        server.kill_pulse()
        wait_for(lambda: AWAY in app.read_log(), 10,
                 "the log does not say the server went away:\n" + app.read_log())
        wait_for(lambda: app.xdo("getwindowname", app.main).endswith("(no sound)\n"), 5,
                 "the title does not say there is no sound")
        # Keys and clicks keep working without a server: the tempo goes up and the pads take
        # their keys.
        for key in ("plus", "q", "x", "q"):
            app.xdo("key", key)
        # No thread spins on the lost connection: a busy machine only makes this smaller.
        before = cpu_seconds(app.process.pid)
        time.sleep(2)
        waiting = cpu_seconds(app.process.pid) - before
        assert waiting < 0.3, "%.2f s of CPU in 2 s without a server" % waiting
        assert app.process.poll() is None, "tamboro ended: " + app.read_log()

        server.start_pulse()
        back = time.monotonic()
        recording = os.path.join(folder, "sink.raw")
        server.record(recording)
        recorded_from = time.monotonic()
        # A pad every half second until one sounds.
        heard = None
        while time.monotonic() < back + BACK_WITHIN + 5 and heard is None:
            app.xdo("key", "x")
            time.sleep(0.5)
            frame = first_sound(recording)
            if frame is not None:
                heard = recorded_from + frame / pipewiresession.RATE
        server.stop_recording()
        probe.stop()
        assert heard is not None, "no sound %.0f s after the server came back; %s\n%s" % (
            BACK_WITHIN + 5, probe.describe(), app.read_log())
        late = heard - back
        # Later only when the machine stalled for the time it was late.
        starved = probe.longest(back, heard) >= late - BACK_WITHIN
        assert late <= BACK_WITHIN or starved, "sound back %.1f s after the server; %s" % (
            late, probe.describe())
        log = app.read_log()
        assert log.count(AWAY) == 1, "the log says %d times that the server went away:\n%s" % (
            log.count(AWAY), log)
        assert log.count(BACK) == 1, log
        wait_for(lambda: app.xdo("getwindowname", app.main).rstrip("\n") == MAIN_TITLE, 5,
                 "the title still says there is no sound")
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        print("ok: %s: sound back %.2f s after the server, %.2f s of CPU in 2 s without it" % (
            device, late, waiting))
    finally:
        probe.stop()
        if app:
            app.kill()
        server.close()
        display.close()
        xsession.remove_folder(folder)


def main(build):
    for device in ("pulse", "alsa"):
        play(build, device)


if __name__ == "__main__":
    main(sys.argv[1])
