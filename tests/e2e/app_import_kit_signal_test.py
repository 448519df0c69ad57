#!/usr/bin/python3
"""A kill, or the terminal going away, while the real tamboro under Xvfb imports a drumkit
through File -> "Import kit...": SIGTERM lets the import finish and ends the program as "Quit"
does; SIGHUP ends it once the import has removed what it unpacked. Either way no work folder
(.tamboro-import-*) stays in the kit folder, and the kit is there whole or not at all.

The signal is sent once the work folder is seen. An import that a starved poll let finish
first proves nothing; it is tried again, up to three times."""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hydrogen_kits  # noqa: E402
import xsession  # noqa: E402

IMPORT_KIT = 9  # the File menu's item from the top, separators left out
KIT = "Signal Test"
ATTEMPTS = 3


def make_archive(folder):
    kit = os.path.join(folder, "drumkits", KIT)
    os.makedirs(kit)
    for name in ("kick.wav", "snare.wav", "soft.wav"):
        subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "1", os.path.join(kit, name),
                        "synth", "0.1", "sine", "440"], check=True)
    with open(os.path.join(kit, "drumkit.xml"), "w") as f:
        f.write(hydrogen_kits.kit_xml("components", [("Kick", "kick.wav"),
                                                     ("Snare", "snare.wav")], name=KIT))
    # Half a gigabyte of zeros: the import takes long enough to be caught half-way.
    return hydrogen_kits.padded_archive(kit, kit + ".h2drumkit", 512 << 20)


def work_folders(sounds):
    return [name for name in os.listdir(sounds) if name.startswith(".tamboro-import-")]


def attempt(build, kit_archive, sent):
    """The exit status and what the kit folder holds afterwards; None when the import ended
    before the signal could be sent."""
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        executable = xsession.copy_program(build, folder, ["bufferSize=256", "keyboard=0"])
        sounds = os.path.join(folder, "sounds")
        kit_file = os.path.join(sounds, KIT + ".kit")
        app = xsession.App(display, executable, folder)
        app.start_playing()
        dialog = app.choose_file_item(IMPORT_KIT, "Import Kit")
        app.xdo("windowfocus", "--sync", dialog)
        app.xdo("key", "ctrl+a")
        app.xdo("type", "--delay", "5", kit_archive)
        time.sleep(0.3)
        # A completion list may take a Return before the dialog does.
        start = time.monotonic()
        returns = 0
        while not work_folders(sounds):
            if os.path.exists(kit_file):
                return None
            if returns < 3 and time.monotonic() - start >= 2 * returns:
                app.xdo("key", "Return")
                returns += 1
            assert time.monotonic() - start < 30, "no import began: " + app.read_log()
            time.sleep(0.001)
        app.process.send_signal(sent)
        code = app.process.wait(120)
        return code, sorted(os.listdir(sounds)), app.read_log()
    finally:
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


def main(build):
    folder = xsession.temp_folder()
    try:
        kit_archive = make_archive(folder)
        for sent, status in ((signal.SIGTERM, 0), (signal.SIGHUP, -signal.SIGHUP)):
            for number in range(1, ATTEMPTS + 1):
                outcome = attempt(build, kit_archive, sent)
                if outcome is not None:
                    break
                print("attempt %d: the import ended before the signal, again" % number)
            assert outcome is not None, "the import ended before the signal at every attempt"
            code, names, log = outcome
            assert code == status, "%s: exit status %d: %s" % (sent.name, code, log)
            assert not [n for n in names if n.startswith(".tamboro-import-")], (sent.name, names)
            assert (KIT + ".kit" in names) == (KIT in names), (sent.name, names)
            print("ok: %s during the import, exit status %d, the new kit: %s" % (
                sent.name, code, [n for n in names if n.startswith(KIT)]))
    finally:
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
