"""A private JACK server on its dummy driver, and the JACK clients the end-to-end tests and
scripts use with it: one that sends MIDI notes, and one that records and stamps the first frame
of each sound with JACK's own clock. Programs reach the server through the environment its
env() gives them. Needs Debian's python3-jack-client (run with /usr/bin/python3). Every process
started here is stopped by its own PID."""

import ctypes
import os
import queue
import shutil
import subprocess
import threading
import time

import jack

RATE = 44100
_lib = ctypes.CDLL("libjack.so.0")
_lib.jack_get_time.restype = ctypes.c_uint64
_lib.jack_frames_to_time.restype = ctypes.c_uint64
_lib.jack_frames_to_time.argtypes = [ctypes.c_void_p, ctypes.c_uint32]


def jack_time():
    """JACK's clock, in seconds."""
    return _lib.jack_get_time() / 1e6


def _quiet(_message):
    pass


def remove_half_made_store():
    """JACK keeps one metadata store per user, which every JACK client joins. A client killed
    while it was creating the store leaves its region file empty, and then no JACK client
    starts ("BDB1546 unable to join the environment"): such a store is removed when no JACK
    server runs that could be using it."""
    store = "/dev/shm/jack_db-%d" % os.getuid()
    try:
        if os.path.getsize(os.path.join(store, "__db.001")) != 0:
            return
    except OSError:
        return
    if subprocess.run(["pgrep", "-x", "jackd"], capture_output=True).returncode == 0:
        return
    shutil.rmtree(store, ignore_errors=True)


class Server:
    """jackd on its dummy driver with `period` frames a cycle, under a name of its own, its
    output in <folder>/jackd.log. It runs its clients' cycles at real-time priority where the
    system allows it, as a desktop's JACK does: on a loaded machine a normal thread misses
    cycles, and a late client's MIDI of that cycle is lost."""

    def __init__(self, folder, period=256, rate=RATE):
        self.name = "tamboro-test-%d-%d" % (os.getpid(), int(time.monotonic() * 1000))
        self.period = period
        self.rate = rate
        self.log_path = os.path.join(folder, "jackd.log")
        self.log = open(self.log_path, "w")
        self._start()

    def _start(self):
        remove_half_made_store()
        self.process = subprocess.Popen(
            ["jackd", "-n", self.name, "-R", "-d", "dummy", "-r", str(self.rate),
             "-p", str(self.period)], stdout=self.log, stderr=subprocess.STDOUT,
            env=dict(os.environ, JACK_NO_AUDIO_RESERVATION="1"))
        # Until the server is up, every attempt makes libjack complain on stderr.
        jack.set_error_function(_quiet)
        jack.set_info_function(_quiet)
        deadline = time.monotonic() + 20
        try:
            while True:
                try:
                    jack.Client("probe-wait", servername=self.name, no_start_server=True).close()
                    break
                except jack.JackOpenError:
                    if self.process.poll() is not None or time.monotonic() > deadline:
                        message = "jackd did not start: " + self.read_log()
                        self.close()
                        raise RuntimeError(message)
                    time.sleep(0.1)
        finally:
            jack.set_error_function(None)
            jack.set_info_function(None)

    def restart(self):
        """Kills the server, as a crash would, and starts it again under the same name: its
        clients are gone and must join again."""
        self.process.kill()
        self.process.wait(10)
        self._start()

    def env(self):
        """What a program's environment needs to reach this server and no other."""
        return {"JACK_DEFAULT_SERVER": self.name}

    def read_log(self):
        self.log.flush()
        with open(self.log_path) as f:
            return f.read()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        self.log.close()


class Sender:
    """A JACK client with MIDI output ports. A message given to send() goes out in the next
    cycle, at the frame `offset` of it; the time (time.monotonic) of that cycle is handed back
    by sent(), and the message's frame on JACK's frame clock is added to `frames`."""

    def __init__(self, server, name, ports):
        self.client = jack.Client(name, servername=server.name, no_start_server=True)
        self.ports = {port: self.client.midi_outports.register(port) for port in ports}
        self._pending = queue.SimpleQueue()
        self._sent = queue.SimpleQueue()
        self.frames = []
        self._lost = threading.Event()
        self.client.set_process_callback(self._process)
        self.client.set_shutdown_callback(lambda _status, _reason: self._lost.set())
        self.client.activate()

    def _process(self, frames):
        now = time.monotonic()
        for port in self.ports.values():
            port.clear_buffer()
        while True:
            try:
                port, message, offset = self._pending.get_nowait()
            except queue.Empty:
                return
            offset = min(offset, frames - 1)
            self.ports[port].write_midi_event(offset, message)
            self.frames.append(self.client.last_frame_time + offset)
            self._sent.put(now)

    def send(self, port, message, offset=0):
        self._pending.put((port, bytes(message), offset))

    def sent(self, timeout=5):
        """The cycle time of the oldest message sent and not yet asked for."""
        return self._sent.get(timeout=timeout)

    def port_name(self, port):
        return self.ports[port].name

    def connections(self, port):
        return [p.name for p in self.client.get_all_connections(self.ports[port])]

    def wait_for_input(self, short_name, timeout=30):
        """The full name of a MIDI input port called `short_name` of another client."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for port in self.client.get_ports(is_midi=True, is_input=True):
                if port.shortname == short_name:
                    return port.name
            time.sleep(0.1)
        raise RuntimeError("no MIDI input port " + short_name)

    def connect(self, port, destination):
        self.client.connect(self.ports[port], destination)

    def close(self):
        self.client.deactivate()
        self.client.close()

    def wait_lost(self):
        """Waits until libjack has seen the server go; the client is left as it is."""
        assert self._lost.wait(10), "the sender did not see its server go"
        return self


class Recorder:
    """Listens to every audio output of the other clients (not the driver's). A sound starts
    at a frame that is not silent after at least `quiet_frames` silent ones; its time is the
    end of the JACK cycle that carries it, when the driver takes the cycle's frames, and its
    frame on JACK's frame clock goes to `frames`. `cycles` counts the cycles heard and `sizes`
    the period of each."""

    def __init__(self, server, quiet_frames=RATE // 10, sources=None):
        """`sources`: the two output ports to listen to, else every other client's."""
        self.server = server
        self.quiet_frames = quiet_frames
        self.sources = sources
        self.client = jack.Client("probe", servername=server.name, no_start_server=True)
        self.pointer = ctypes.c_void_p(int(jack._ffi.cast("uintptr_t", self.client._ptr)))
        self.left = self.client.inports.register("left")
        self.right = self.client.inports.register("right")
        self.silent = quiet_frames
        self.times = []
        self.frames = []
        self.sizes = []
        self.client.set_process_callback(self._process)

    def __enter__(self):
        self.client.activate()
        deadline = time.monotonic() + 10
        while True:
            outputs = [p for p in self.client.get_ports(is_audio=True, is_output=True)
                       if not p.name.startswith(("system:", "probe"))]
            if self.sources:
                outputs = [p for name in self.sources for p in outputs if p.name == name]
            if len(outputs) >= 2:
                break
            if time.monotonic() > deadline:
                raise RuntimeError("no client plays on the JACK server")
            time.sleep(0.1)
        self.client.connect(outputs[0], self.left)
        self.client.connect(outputs[1], self.right)
        return self

    def __exit__(self, *exc):
        self.client.deactivate()
        self.client.close()

    def _process(self, frames):
        left = memoryview(self.left.get_buffer()).cast("f")
        right = memoryview(self.right.get_buffer()).cast("f")
        start = self.client.last_frame_time
        self.sizes.append(frames)
        for i in range(frames):
            if left[i] == 0.0 and right[i] == 0.0:
                self.silent += 1
                continue
            if self.silent >= self.quiet_frames:
                cycle_end = start + frames
                self.times.append(_lib.jack_frames_to_time(self.pointer, cycle_end) / 1e6)
                self.frames.append(start + i)
            self.silent = 0

    def clear(self):
        self.times = []
        self.frames = []

    def onsets(self):
        return list(self.times)
