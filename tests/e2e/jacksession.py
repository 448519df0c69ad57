"""A private JACK server on its dummy driver, and a JACK client that sends MIDI notes, for
the end-to-end tests and scripts that play Tamboro from MIDI. The server's name goes into
this process's environment (JACK_DEFAULT_SERVER), so every program started afterwards
reaches it and no other. Every process started here is stopped by its own PID."""

import os
import queue
import subprocess
import time

import jack

RATE = 44100


def _quiet(_message):
    pass


class Server:
    """jackd on its dummy driver, under a name of its own. It runs its clients' cycles at
    real-time priority where the system allows it, as a desktop's JACK does: on a loaded
    machine a normal thread misses cycles, and a late client's MIDI of that cycle is lost."""

    def __init__(self, folder, period=256):
        self.name = "tamboro-test-%d-%d" % (os.getpid(), int(time.monotonic() * 1000))
        self.period = period
        os.environ["JACK_DEFAULT_SERVER"] = self.name
        os.environ["JACK_NO_AUDIO_RESERVATION"] = "1"
        self.log_path = os.path.join(folder, "jackd.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            ["jackd", "-n", self.name, "-R", "-d", "dummy", "-r", str(RATE),
             "-p", str(period)], stdout=self.log, stderr=subprocess.STDOUT)
        # Until the server is up, every attempt makes libjack complain on stderr.
        jack.set_error_function(_quiet)
        jack.set_info_function(_quiet)
        deadline = time.monotonic() + 20
        while True:
            try:
                jack.Client("probe", servername=self.name, no_start_server=True).close()
                break
            except jack.JackOpenError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("jackd did not start: " + self.read_log())
                time.sleep(0.1)
        jack.set_error_function(None)
        jack.set_info_function(None)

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
    """A JACK client with MIDI output ports. A message given to send() goes out at the start
    of the next cycle; the time (time.monotonic) of that cycle is handed back by sent()."""

    def __init__(self, server, name, ports):
        self.client = jack.Client(name, servername=server.name, no_start_server=True)
        self.ports = {port: self.client.midi_outports.register(port) for port in ports}
        self._pending = queue.SimpleQueue()
        self._sent = queue.SimpleQueue()
        self.client.set_process_callback(self._process)
        self.client.activate()

    def _process(self, _frames):
        now = time.monotonic()
        for port in self.ports.values():
            port.clear_buffer()
        while True:
            try:
                port, message = self._pending.get_nowait()
            except queue.Empty:
                return
            self.ports[port].write_midi_event(0, message)
            self._sent.put(now)

    def send(self, port, message):
        self._pending.put((port, bytes(message)))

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
