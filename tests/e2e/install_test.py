#!/usr/bin/python3
"""Installs Tamboro with `cmake --install` into a temporary prefix and runs it as an installed
program, with a private home: the window plays the installed kits, with a kit of the user's
own in $XDG_DATA_HOME/tamboro/sounds first; on its first start it writes its settings into
$XDG_CONFIG_HOME/tamboro when the settings dialog closes; it registers no second launcher for
the user. The installed
tamboro-cli renders exactly what the build folder's renders, and follows the same rule."""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402
from cli_test import beat_bytes  # noqa: E402

GAP = 1.2  # seconds between hits: longer than every sample played
VERSION = "1.0.1"


def run(args, env=None, check=True):
    result = subprocess.run(args, capture_output=True, text=True, timeout=120,
                            env=dict(os.environ, **(env or {})))
    if check:
        assert result.returncode == 0, "%s: %d %s" % (args, result.returncode, result.stderr)
    return result


def check_help_and_version(bin_dir):
    """Both programs answer --help and --version without a display."""
    env = {"DISPLAY": "", "WAYLAND_DISPLAY": "", "QT_QPA_PLATFORM": ""}
    for program in ("tamboro", "tamboro-cli"):
        path = os.path.join(bin_dir, program)
        version = run([path, "--version"], env)
        assert version.stdout == "%s %s\n" % (program, VERSION), version.stdout
        shown = run([path, "--help"], env)
        assert "sounds" in shown.stdout and "--version" in shown.stdout, shown.stdout


def render(cli, beat, out, env):
    run([cli, "render", beat, "-o", out], env)
    with open(out, "rb") as f:
        return f.read()


def write_user_kit(user_sounds):
    """A kit of the user's, its samples in a folder of its own under the kit's folder, named
    to sort after every shipped kit: being first is the folder's doing."""
    os.makedirs(os.path.join(user_sounds, "mine"))
    tone = os.path.join(user_sounds, "mine", "tone.wav")
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", tone,
                    "synth", "0.3", "square", "330", "fade", "0", "0.3", "0.05", "gain", "-6"],
                   check=True)
    with open(os.path.join(user_sounds, "zz-mine.kit"), "w") as f:
        f.write("Mine\n" + "mine/tone.wav\n" * 9)
    return tone


def main(build):
    folder = xsession.temp_folder()
    display = None
    app = None
    try:
        prefix = os.path.join(folder, "prefix")
        run(["cmake", "--install", build, "--prefix", prefix])
        bin_dir = os.path.join(prefix, "bin")
        assert sorted(os.listdir(bin_dir)) == ["tamboro", "tamboro-cli"], os.listdir(bin_dir)
        shipped = os.path.join(prefix, "share", "tamboro", "sounds")
        check_help_and_version(bin_dir)

        config = os.path.join(folder, "config")
        data = os.path.join(folder, "data")
        env = {"HOME": os.path.join(folder, "home"), "XDG_CONFIG_HOME": config,
               "XDG_DATA_HOME": data}
        os.makedirs(env["HOME"])

        # The CLI with nothing of the user's: the installed kits, the same bytes.
        beat = os.path.join(folder, "beat.tambo")
        with open(beat, "wb") as f:
            f.write(beat_bytes(hits=[(pad, column) for pad in (1, 5, 7, 8)
                                     for column in range(0, 256, 16)], bars=2, delay=1))
        installed = render(os.path.join(bin_dir, "tamboro-cli"), beat,
                           os.path.join(folder, "installed.wav"), env)
        built = render(os.path.join(build, "tamboro-cli"), beat,
                       os.path.join(folder, "built.wav"), env)
        assert installed == built, "the installed render differs from the build folder's"
        assert any(installed[44:]), "the render is silent"

        tone = write_user_kit(os.path.join(data, "tamboro", "sounds"))
        # The user's kit is now kit 1, for the CLI as for the window.
        mine = render(os.path.join(bin_dir, "tamboro-cli"), beat,
                      os.path.join(folder, "mine.wav"), env)
        assert len(mine) == len(built) and mine != built, "the CLI did not read the user's kit"

        # A first start: the config folder does not exist yet.
        settings = os.path.join(config, "tamboro", "settings.ini")

        references = [xsession.reference(tone)]
        references += [xsession.reference(p)
                       for p in xsession.kit_samples(shipped, "1-analog.kit")]
        references += [xsession.reference(p)
                       for p in xsession.kit_samples(shipped, "4-dance.kit")]

        display = xsession.Display()
        app = xsession.App(display, os.path.join(bin_dir, "tamboro"), folder, env=env)
        app.start_playing()
        assert not os.path.exists(config), "settings were written before the dialog closed"
        app.open_settings()
        app.close_settings()
        deadline = time.monotonic() + 10
        while not os.path.exists(settings) and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.2)
        with open(settings) as f:
            stored = f.read().split()
        assert stored == ["[Tamboro]", "bufferSize=1200", "keyboard=0"], stored
        assert not os.path.exists(os.path.join(bin_dir, "settings.ini"))

        app.quiet_setup(xsession.component_places(build))
        time.sleep(0.5)
        quiet_from = app.captured_frames()
        expected = []
        for kit_key, pad_key, sound in (("1", "q", 0), ("2", "q", 1), ("2", "z", 7),
                                        ("5", "z", 10 + 6)):
            app.xdo("key", kit_key)
            app.xdo("key", pad_key)
            expected.append(sound)
            time.sleep(GAP)
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())

        mono = xsession.read_capture(app.capture)
        found = [f for f in xsession.onsets(mono) if f >= quiet_from]
        assert len(found) == len(expected), "%d sounds for %d hits at %s" % (
            len(found), len(expected), found)
        for sound, onset in zip(expected, found):
            index, scores = xsession.best_match(mono, onset, references, 2048)
            assert index == sound, "at frame %d heard sample %d, expected %d (scores %s)" % (
                onset, index, sound, ["%.2f" % s for s in scores])

        # The system's launcher serves: no per-user entry was added.
        assert not os.path.exists(os.path.join(data, "applications")), os.listdir(data)
        print("ok: installed kits and the user's, settings in the config folder, same render")
    finally:
        if app:
            app.kill()
        if display:
            display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
