"""A private JACK server on its dummy driver, and a small recording client that stamps the
first frame of each sound it hears with JACK's own clock. For scripts/measure-latency; needs
Debian's python3-jack-client (run with /usr/bin/python3). Every process started here is
stopped by its own PID."""

import ctypes
import os
import subprocess
import time

import jack

RATE = 44100
# libjack reports every failed attempt to reach a server that is still starting.
jack.set_error_function(lambda message: None)
_lib = ctypes.CDLL("libjack.so.0")
_lib.jack_get_time.restype = ctypes.c_uint64
_lib.jack_frames_to_time.restype = ctypes.c_uint64
_lib.jack_frames_to_time.argtypes = [ctypes.c_void_p, ctypes.c_uint32]


def jack_time():
    """JACK's clock, in seconds."""
    return _lib.jack_get_time() / 1e6


class Server:
    """jackd -d dummy with `period` frames a cycle, under a name of its own."""

    def __init__(self, period):
        self.name = "tamboro-probe-%d" % os.getpid()
        self.period = period
        self.process = subprocess.Popen(
            ["jackd", "-n", self.name, "-R", "-d", "dummy", "-r", str(RATE), "-p", str(period)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while True:
            try:
                client = jack.Client("probe-wait", servername=self.name, no_start_server=True)
                client.close()
                return
            except jack.JackOpenError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self.close()
                    raise RuntimeError("jackd did not start")
                time.sleep(0.1)

    def env(self):
        return {"JACK_DEFAULT_SERVER": self.name}

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


class Recorder:
    """Listens to every audio output of the other clients (not the driver's). A sound starts
    at a frame that is not silent after at least `quiet_frames` silent ones; its time is the
    end of the JACK cycle that carries it, when the driver takes the cycle's frames."""

    def __init__(self, server, quiet_frames=RATE // 10):
        self.server = server
        self.quiet_frames = quiet_frames
        self.client = jack.Client("probe", servername=server.name, no_start_server=True)
        self.pointer = ctypes.c_void_p(int(jack._ffi.cast("uintptr_t", self.client._ptr)))
        self.left = self.client.inports.register("left")
        self.right = self.client.inports.register("right")
        self.silent = quiet_frames
        self.times = []
        self.client.set_process_callback(self._process)

    def __enter__(self):
        self.client.activate()
        deadline = time.monotonic() + 10
        while True:
            outputs = [p for p in self.client.get_ports(is_audio=True, is_output=True)
                       if not p.name.startswith(("system:", "probe"))]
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
        for i in range(frames):
            if left[i] == 0.0 and right[i] == 0.0:
                self.silent += 1
                continue
            if self.silent >= self.quiet_frames:
                cycle_end = self.client.last_frame_time + frames
                self.times.append(_lib.jack_frames_to_time(self.pointer, cycle_end) / 1e6)
            self.silent = 0

    def clear(self):
        self.times = []

    def onsets(self):
        return list(self.times)
