"""A headless PipeWire for the end-to-end tests, in a runtime folder of the test's own: the
graph with a null sink "probe" of its own (which outlives a restart of pipewire-pulse),
WirePlumber linking streams to it, and pipewire-pulse speaking the PulseAudio protocol; parec
records what the sink plays."""

import os
import signal
import subprocess
import time

RATE = 44100

HEADLESS_WIREPLUMBER = """alsa_monitor.properties["alsa.reserve"] = false
default_access.properties["enable-flatpak-portal"] = false
"""
PROBE_SINK = """context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink  node.name = "probe"
             node.description = "Probe null sink"  media.class = "Audio/Sink"
             audio.position = [ FL FR ]  monitor.channel-volumes = true  object.linger = true } } ]
"""


class PipeWire:
    def __init__(self, folder):
        self.folder = folder
        self.env = dict(os.environ, XDG_RUNTIME_DIR=folder, PIPEWIRE_RUNTIME_DIR=folder,
                        PULSE_RUNTIME_PATH=os.path.join(folder, "pulse"),
                        XDG_CONFIG_HOME=os.path.join(folder, "config"),
                        XDG_STATE_HOME=os.path.join(folder, "state"))
        for name in ("DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "JACK_DEFAULT_SERVER",
                     "PIPEWIRE_REMOTE", "TAMBORO_AUDIO"):
            self.env.pop(name, None)
        config = self.env["XDG_CONFIG_HOME"]
        for sub in ("wireplumber/main.lua.d", "wireplumber/bluetooth.lua.d",
                    "pipewire/pipewire.conf.d"):
            os.makedirs(os.path.join(config, sub), exist_ok=True)
        os.makedirs(self.env["XDG_STATE_HOME"], exist_ok=True)
        os.makedirs(self.env["PULSE_RUNTIME_PATH"], exist_ok=True)
        self._write(config, "wireplumber/main.lua.d/80-headless.lua", HEADLESS_WIREPLUMBER)
        self._write(config, "wireplumber/bluetooth.lua.d/80-headless.lua",
                    "bluez_monitor.enabled = false\n")
        self._write(config, "pipewire/pipewire.conf.d/90-probe-sink.conf", PROBE_SINK)
        self.processes = {}

    @staticmethod
    def _write(root, path, text):
        with open(os.path.join(root, path), "w") as f:
            f.write(text)

    def _spawn(self, name, args):
        log = open(os.path.join(self.folder, name + ".log"), "a")
        self.processes[name] = subprocess.Popen(args, env=self.env, stdout=log,
                                                stderr=subprocess.STDOUT)
        log.close()

    def _wait(self, command, what, timeout=20):
        deadline = time.monotonic() + timeout
        while subprocess.run(command, shell=True, env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if time.monotonic() > deadline:
                raise RuntimeError(what + " did not start")
            time.sleep(0.1)

    def start(self):
        self._spawn("pipewire", ["pipewire"])
        self._wait("pw-cli info 0", "pipewire")
        self._spawn("wireplumber", ["wireplumber"])
        self._wait("pw-metadata 0 default.audio.sink | grep -q probe", "wireplumber")
        self.start_pulse()

    def start_pulse(self):
        self._spawn("pipewire-pulse", ["pipewire-pulse"])
        self._wait("pactl info | grep -q 'Default Sink: probe'", "pipewire-pulse")

    def kill_pulse(self):
        process = self.processes.pop("pipewire-pulse", None)
        if process:
            process.kill()
            process.wait(10)

    def record(self, path):
        """parec of what the sink plays, raw 16-bit stereo at RATE, from now on."""
        log = open(os.path.join(self.folder, "parec.log"), "a")
        recorder = subprocess.Popen(
            ["parec", "--device=probe.monitor", "--rate=%d" % RATE, "--channels=2",
             "--format=s16le", "--latency-msec=10"], env=self.env,
            stdout=open(path, "wb"), stderr=log)
        log.close()
        self._wait("test -n \"$(pactl list short source-outputs)\"", "parec")
        self.processes["parec"] = recorder
        return recorder

    def stop_recording(self):
        recorder = self.processes.pop("parec", None)
        if recorder:
            recorder.send_signal(signal.SIGINT)
            recorder.wait(10)

    def close(self):
        """Stops what runs, the last started first."""
        for name in ("parec", "pipewire-pulse", "wireplumber", "pipewire"):
            process = self.processes.pop(name, None)
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(10)
