"""Runs the real tamboro executable on a private Xvfb display, types into it with xdotool
and reads what the capture device recorded. Shared by the end-to-end tests and
scripts/measure-latency. Every process started here is stopped by its own PID."""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave

RATE = 44100
# Leaks of system libraries that a sanitizer build of the program would report at its end.
LEAK_SUPPRESSIONS = os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsan.supp"))
# The File menu's items from the top, separators left out.
NEW_BEAT = 1
SAVE_BEAT_AS = 5


class Beat:
    """A beat file: the grid of nine rows of 2048 cells, then the settings."""

    def __init__(self, data):
        assert len(data) >= 18464, "a beat file of %d bytes" % len(data)
        self.rows = [data[r * 2048:(r + 1) * 2048] for r in range(9)]
        integer = lambda at: struct.unpack_from("<i", data, at)[0]
        self.tempo, self.bars, self.quantize = integer(18432), integer(18436), integer(18440)
        self.metronome = data[18444] != 0
        self.groove, self.kit = integer(18445), integer(18449)
        self.overdrive, self.delay = data[18453] != 0, data[18454] != 0
        self.pads = [b != 0 for b in data[18455:18464]]

    def hits(self, pad):
        """Columns of pad `pad` (1..9) that hold a hit."""
        return [c for c, cell in enumerate(self.rows[pad - 1]) if cell != 255]

    def all_hits(self):
        return {pad: self.hits(pad) for pad in range(1, 10) if self.hits(pad)}

    def differences(self, other):
        """What differs from `other`: (what, this beat's, the other's), the grid as hits."""
        found = []
        for field in ("rows", "tempo", "bars", "quantize", "metronome", "groove", "kit",
                      "overdrive", "delay", "pads"):
            if getattr(self, field) != getattr(other, field):
                shown = lambda beat: beat.all_hits() if field == "rows" else getattr(beat, field)
                found.append(("hits" if field == "rows" else field, shown(self), shown(other)))
        return found


def component_places(build):
    """The main window's components by name, each (left, top, width, height) on the 400 x 390
    panel below the menu bar, from the window's own layout table."""
    listing = subprocess.run([os.path.join(build, "tests", "layout-places")], check=True,
                             capture_output=True, text=True).stdout
    places = {}
    for line in listing.splitlines():
        name, *numbers = line.split()
        places[name] = tuple(map(int, numbers))
    return places


def centre(place):
    left, top, width, height = place
    return left + width // 2, top + height // 2


class Display:
    """An Xvfb server on a free display number (Xvfb picks it and reports it). It never
    resets: by default Xvfb resets when its last client leaves, and drops every connection
    still being set up, so a program starting while an xdotool call ends could not connect."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:  # a loaded machine
            self.process.kill()
            self.process.wait(10)


class App:
    """build/tamboro (or a copy of it) with TAMBORO_AUDIO=capture:<folder>/out.wav;
    `env` adds to or replaces the environment it runs with, and the variables named in
    `unset` are left out of it."""

    def __init__(self, display, executable, folder, extra_args=(), env=None, unset=()):
        self.display = display
        self.folder = folder
        self.capture = os.path.join(folder, "out.wav")
        environment = dict(os.environ)
        environment.update({
            "DISPLAY": display.name,
            "QT_QPA_PLATFORM": "xcb",
            "TAMBORO_AUDIO": "capture:" + self.capture,
            "XDG_DATA_HOME": os.path.join(folder, "xdg"),
            "XDG_RUNTIME_DIR": folder,
            "LSAN_OPTIONS": os.environ.get("LSAN_OPTIONS", "suppressions=" + LEAK_SUPPRESSIONS),
        })
        environment.update(env or {})
        for name in unset:
            environment.pop(name, None)
        self.log = open(os.path.join(folder, "app.log"), "w")
        self.process = subprocess.Popen([executable, *extra_args], env=environment,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def xdo(self, *args):
        env = dict(os.environ, DISPLAY=self.display.name)
        return subprocess.run(["xdotool", *map(str, args)], env=env, check=True,
                              capture_output=True, text=True, timeout=30).stdout

    def typist(self):
        """One xdotool that runs each command line as it is written, with no start-up
        delay per key."""
        return subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, text=True,
                                env=dict(os.environ, DISPLAY=self.display.name))

    def wait_window(self, name, timeout=30, prefix=False):
        """The visible window with exactly this caption, or one that begins with it when
        `prefix` (Qt's names are not found by xdotool's --name search, so every visible
        window's name is read)."""
        env = dict(os.environ, DISPLAY=self.display.name)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("tamboro ended early: " + self.read_log())
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                                   env=env, capture_output=True, text=True)
            for window in found.stdout.split():
                named = subprocess.run(["xdotool", "getwindowname", window], env=env,
                                       capture_output=True, text=True)
                caption = named.stdout.rstrip("\n")
                if caption == name or (prefix and caption.startswith(name)):
                    return window
            time.sleep(0.1)
        raise RuntimeError("no window named " + name + ": " + self.read_log())

    def start_playing(self):
        """Dismisses the intro with a key and gives the main window the keyboard focus."""
        intro = self.wait_window("Tamboro")
        self.xdo("windowfocus", "--sync", intro)
        self.xdo("key", "space")
        # The title says so when there is no sound.
        self.main = self.wait_window("Tamboro 1.0.1  -  Quorvane", prefix=True)
        self.xdo("windowfocus", "--sync", self.main)
        geometry = dict(line.split("=") for line in
                        self.xdo("getwindowgeometry", "--shell", self.main).split())
        self.left, self.top = int(geometry["X"]), int(geometry["Y"])
        # The window is the menu bar over the 390 pixel high panel.
        self.panel_top = self.top + int(geometry["HEIGHT"]) - 390
        return self.main

    def open_settings(self):
        """Options, then its first item, Settings, with a real click and keys; the dialog's
        window. A busy machine can open the menu late, after the keys meant for it: then the
        menu is closed and opened again."""
        for attempt in range(3):
            self.click_options()
            time.sleep(0.5 * (attempt + 1))
            self.xdo("key", "Down", "Return")
            try:
                dialog = self.wait_window("Settings", timeout=5)
                break
            except RuntimeError:
                self.xdo("key", "Escape")
        else:
            raise RuntimeError("the settings dialog did not open: " + self.read_log())
        self.xdo("windowfocus", "--sync", dialog)
        return dialog

    def click_options(self):
        """A click on the menu bar's Options, the third menu (File, Edit, Options, Help). (No
        --sync: xdotool waits for a move that never comes when the pointer is there already.)"""
        self.xdo("mousemove", self.left + 104, self.top + (self.panel_top - self.top) // 2)
        time.sleep(0.1)
        self.xdo("click", "1")

    def choose_file_item(self, item, caption):
        """Opens File (the first menu) with a click, goes down to its `item`th entry and takes
        it; returns the dialog it opens. A busy machine can open the menu late, after the keys
        meant for it: then the menu is closed and opened again."""
        for attempt in range(3):
            self.xdo("mousemove", "--sync", self.left + 18,
                     self.top + (self.panel_top - self.top) // 2)
            self.xdo("click", "1")
            time.sleep(0.5 * (attempt + 1))
            self.xdo("key", *["Down"] * item, "Return")
            try:
                return self.wait_window(caption, timeout=5)
            except RuntimeError:
                self.xdo("key", "Escape")
        raise RuntimeError("the dialog %r did not open: %s" % (caption, self.read_log()))

    def visible_windows(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                              env=dict(os.environ, DISPLAY=self.display.name),
                              capture_output=True, text=True).stdout.split()

    def choose_file_command(self, item):
        """Opens File with a click and takes its `item`th entry, a command without a dialog;
        the keys wait for the menu's window to be up."""
        before = set(self.visible_windows())
        self.xdo("mousemove", "--sync", self.left + 18,
                 self.top + (self.panel_top - self.top) // 2)
        self.xdo("click", "1")
        deadline = time.monotonic() + 30
        while not set(self.visible_windows()) - before:
            if time.monotonic() > deadline:
                raise RuntimeError("the File menu did not open: " + self.read_log())
            time.sleep(0.05)
        time.sleep(0.2)
        self.xdo("key", *["Down"] * item, "Return")
        time.sleep(0.3)
        self.xdo("windowfocus", "--sync", self.main)

    def save_beat_as(self, path):
        """File -> "Save beat as..." into `path`; the beat file's bytes once it is written.
        The main window has the keyboard again after it."""
        self.answer_file_dialog(self.choose_file_item(SAVE_BEAT_AS, "Save Beat"), path)
        deadline = time.monotonic() + 30
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise RuntimeError("the beat was not saved: " + self.read_log())
            time.sleep(0.05)
        self.xdo("windowfocus", "--sync", self.main)
        with open(path, "rb") as f:
            return Beat(f.read())

    def answer_file_dialog(self, dialog, path):
        """Types the path into the file dialog's name field and accepts it; returns once the
        dialog is gone."""
        self.xdo("windowfocus", "--sync", dialog)
        self.xdo("key", "ctrl+a")
        self.xdo("type", "--delay", "5", path)
        time.sleep(0.3)
        self.xdo("key", "Return")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if dialog not in self.visible_windows():
                return
            # A completion list took the first Return.
            self.xdo("key", "Return")
            time.sleep(0.5)
        raise RuntimeError("the dialog stayed open: " + self.read_log())

    def close_settings(self):
        """Escape closes the dialog (which stores the settings); the main window gets the keys
        again."""
        self.xdo("key", "Escape")
        self.xdo("windowfocus", "--sync", self.main)

    def click_panel(self, x, y):
        self.xdo("mousemove", "--sync", self.left + x, self.panel_top + y)
        self.xdo("click", "1")

    def quiet_setup(self, places, bars=16):
        """Metronome and delay off, quantize off, a loop long enough that no hit of a short
        session comes round again."""
        self.click_panel(*centre(places["metro_label"]))
        self.click_panel(*centre(places["delay_label"]))
        for _ in range(3):
            self.xdo("key", "Escape")
        for _ in range(bars - 1):
            self.xdo("key", "bracketright")

    def terminate(self):
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(30)
        self.log.close()
        return code

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        if not self.log.closed:
            self.log.close()

    def read_log(self):
        if not self.log.closed:
            self.log.flush()
        with open(os.path.join(self.folder, "app.log")) as f:
            return f.read()

    def captured_frames(self):
        """Frames recorded so far, as the header counts them: the data goes to the end of the
        file before the header counts it, so the size may run ahead of what a reader sees."""
        try:
            with open(self.capture, "rb") as f:
                header = f.read(44)
        except FileNotFoundError:
            return 0
        if len(header) < 44:
            return 0
        return struct.unpack("<I", header[40:44])[0] // 4


def output_start(app, seconds):
    """When the output started, from the recording's growth: N frames at time t mean it
    started no later than t - N / rate."""
    latest = None
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        t = time.monotonic()
        frames = app.captured_frames()
        if frames > 0:
            bound = t - frames / RATE
            latest = bound if latest is None else min(latest, bound)
        time.sleep(0.003)
    return latest


def left_device(start, frame, period):
    """When `frame` of the capture left the device whose output started at `start`: the
    capture device renders each period of `period` frames when the last of them is due, so
    the whole period leaves then."""
    return start + (frame // period + 1) * period / RATE


def read_capture(path):
    """The captured file as a list of mono values (left + right) and its frame count."""
    with wave.open(path, "rb") as w:
        assert w.getnchannels() == 2 and w.getsampwidth() == 2 and w.getframerate() == RATE
        raw = w.readframes(w.getnframes())
    values = struct.unpack("<%dh" % (len(raw) // 2), raw)
    return [values[i] + values[i + 1] for i in range(0, len(values), 2)]


def onsets(mono, quiet_frames=RATE // 10):
    """Frames where sound starts after at least `quiet_frames` of exact silence."""
    found = []
    silent = quiet_frames
    for i, v in enumerate(mono):
        if v == 0:
            silent += 1
        else:
            if silent >= quiet_frames:
                found.append(i)
            silent = 0
    return found


def reference(path):
    """A sample file as the mixer plays it: 44100 Hz, mono."""
    raw = subprocess.run(["sox", path, "-t", "s16", "-r", str(RATE), "-c", "1", "-"],
                         check=True, capture_output=True).stdout
    return list(struct.unpack("<%dh" % (len(raw) // 2), raw))


def sound_length(mono, start, quiet_frames=RATE // 10):
    """Frames from `start` to the first run of `quiet_frames` of exact silence."""
    silent = 0
    for i in range(start, len(mono)):
        if mono[i] == 0:
            silent += 1
            if silent == quiet_frames:
                return i + 1 - quiet_frames - start
        else:
            silent = 0
    return len(mono) - start


def similarity(a, b):
    dot = sum(x * y for x, y in zip(a, b))
    na = sum(x * x for x in a) ** 0.5
    nb = sum(y * y for y in b) ** 0.5
    return dot / (na * nb) if na and nb else 0.0


def best_match(mono, start, references, frames, search=8):
    """Index of the reference the sound at `start` is, with its similarity, comparing the
    first `frames` frames."""
    scores = []
    for full in references:
        ref = full[:frames] + [0] * max(0, frames - len(full))
        best = max(similarity(mono[max(0, start + lag):start + lag + frames], ref)
                   for lag in range(-search, search + 1))
        scores.append(best)
    index = max(range(len(scores)), key=scores.__getitem__)
    return index, scores


def kit_samples(sounds, kit_file):
    with open(os.path.join(sounds, kit_file)) as f:
        lines = f.read().splitlines()
    return [os.path.join(sounds, line) for line in lines[1:10]]


def copy_program(build, folder, settings):
    """A copy of the program with the shipped sounds in `folder`, so that the settings file
    beside it, written here with `settings` ("name=value" lines), is its own."""
    shutil.copy2(os.path.join(build, "tamboro"), folder)
    shutil.copytree(os.path.join(build, "sounds"), os.path.join(folder, "sounds"))
    with open(os.path.join(folder, "settings.ini"), "w") as f:
        f.write("[Tamboro]\n" + "".join(line + "\n" for line in settings))
    return os.path.join(folder, "tamboro")


class BusyCores:
    """One busy loop per core, at normal priority, for as long as the `with` lasts."""

    def __enter__(self):
        self.loops = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                      for _ in range(os.cpu_count() or 2)]
        return self

    def __exit__(self, *exc):
        for loop in self.loops:
            loop.kill()
            loop.wait(10)


def temp_folder():
    return tempfile.mkdtemp(prefix="tamboro-e2e-")


def remove_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
