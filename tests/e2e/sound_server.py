"""Private sound servers for the end-to-end tests: a PulseAudio or a PipeWire with a null sink whose
monitor is recorded, so a test hears what a user's desktop would play."""

import os
import shutil
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import numpy as np

RECORD_RATE = 48000
SINK = "cap"
START_TIMEOUT = 20


class ServerUnavailable(Exception):
    """The server cannot be started here; the reason is the message."""


def _wait_for(predicate, what, procs, timeout=START_TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for proc in procs:
            if proc.poll() is not None:
                raise ServerUnavailable(f"{what}: {proc.args[0]} ended with {proc.returncode}")
        if predicate():
            return
        time.sleep(0.05)
    raise ServerUnavailable(f"{what}: not ready in {timeout} s")


class SoundServer:
    """The common part: a private runtime folder, the processes, pactl and parec against them."""

    name = "?"
    # What SDL_AUDIODRIVER a program uses against this server.
    sdl_driver = "pulseaudio"

    def __init__(self):
        self.root = Path(tempfile.mkdtemp(prefix="qm-sound-"))
        self.runtime = self.root / "run"
        self.home = self.root / "home"
        self.runtime.mkdir(mode=0o700)
        self.home.mkdir()
        self.procs = []
        self.log = open(self.root / "server.log", "wb")

    def env(self):
        env = dict(os.environ)
        env.pop("PULSE_SERVER", None)
        env["XDG_RUNTIME_DIR"] = str(self.runtime)
        env["HOME"] = str(self.home)
        env["PULSE_RUNTIME_PATH"] = str(self.runtime / "pulse")
        return env

    def spawn(self, *command, env=None):
        if not shutil.which(command[0]):
            raise ServerUnavailable(f"{command[0]} is not installed")
        proc = subprocess.Popen(list(command), env=env or self.env(), stdin=subprocess.DEVNULL, stdout=self.log,
                                stderr=subprocess.STDOUT)
        self.procs.append(proc)
        return proc

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env(), capture_output=True, text=True, timeout=10)

    def has_sink(self):
        return SINK in self.pactl("list", "short", "sinks").stdout.split()

    def program_env(self, env):
        """`env` (a program's environment) pointed at this server."""
        env = dict(env)
        mine = self.env()
        for key in ("XDG_RUNTIME_DIR", "HOME", "PULSE_RUNTIME_PATH", "DBUS_SESSION_BUS_ADDRESS"):
            if key in mine:
                env[key] = mine[key]
        env["SDL_AUDIODRIVER"] = self.sdl_driver
        env.pop("SDL_DISKAUDIOFILE", None)
        return env

    def record(self):
        return Recording(self)

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
        for proc in reversed(self.procs):
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)


class PulseAudio(SoundServer):
    name = "pulseaudio"

    def __init__(self):
        super().__init__()
        try:
            self.spawn("pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--disable-shm=no",
                       "-L", f"module-null-sink sink_name={SINK}", "-L", "module-native-protocol-unix")
            _wait_for(self.has_sink, "pulseaudio", self.procs)
        except BaseException:
            self.close()
            raise


class PipeWire(SoundServer):
    """PipeWire with its session manager on a private D-Bus session; `native` picks SDL's
    PipeWire backend, otherwise SDL talks to it through pipewire-pulse."""

    def __init__(self, native):
        super().__init__()
        self.name = "pipewire-native" if native else "pipewire-pulse"
        self.sdl_driver = "pipewire" if native else "pulseaudio"
        self.bus = None
        try:
            if not shutil.which("dbus-daemon"):
                raise ServerUnavailable("dbus-daemon is not installed")
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], env=self.env(),
                                   stdout=subprocess.PIPE, stderr=self.log, text=True)
            self.procs.append(bus)
            self.bus = bus.stdout.readline().strip()
            if not self.bus:
                raise ServerUnavailable("dbus-daemon gave no address")
            self.spawn("pipewire")
            _wait_for(lambda: (self.runtime / "pipewire-0").exists(), "pipewire", self.procs)
            self.spawn("wireplumber")
            self.spawn("pipewire-pulse")
            _wait_for(lambda: self.pactl("info").returncode == 0, "pipewire-pulse", self.procs)
            self.pactl("load-module", "module-null-sink", f"sink_name={SINK}")
            _wait_for(self.has_sink, "pipewire null sink", self.procs)
            _wait_for(lambda: self.pactl("set-default-sink", SINK).returncode == 0
                      and self.pactl("get-default-sink").stdout.strip() == SINK, "pipewire default sink", self.procs)
        except BaseException:
            self.close()
            raise

    def env(self):
        env = super().env()
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        env["PIPEWIRE_RUNTIME_DIR"] = str(self.runtime)
        return env


def start(kind):
    """A started server of the kind: 'pulseaudio', 'pipewire-native' or 'pipewire-pulse'."""
    if kind == "pulseaudio":
        return PulseAudio()
    return PipeWire(native=kind == "pipewire-native")


KINDS = ["pulseaudio", "pipewire-native", "pipewire-pulse"]


class Recording:
    """parec on the null sink's monitor, 16-bit mono at 48 kHz, each chunk stamped with the
    monotonic time it arrived: a sample's time is the earliest that the stamps allow."""

    def __init__(self, server):
        self.proc = subprocess.Popen(
            ["parec", "-d", f"{SINK}.monitor", "--format=s16le", "--channels=1", f"--rate={RECORD_RATE}",
             "--latency-msec=2", "--raw"], env=server.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.chunks = []
        self.stamps = []  # (monotonic seconds, samples received up to then)
        self.received = 0
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        deadline = time.monotonic() + START_TIMEOUT
        while not self.stamps:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise ServerUnavailable("parec recorded nothing")
            time.sleep(0.01)

    def _read(self):
        pipe = self.proc.stdout
        while True:
            chunk = os.read(pipe.fileno(), 4096)
            if not chunk:
                return
            now = time.monotonic()
            self.chunks.append(chunk)
            self.received += len(chunk)
            self.stamps.append((now, self.received // 2))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.reader.join(timeout=10)
        data = b"".join(self.chunks)
        self.samples = np.frombuffer(data[: len(data) // 2 * 2], dtype="<i2").astype(np.int32)
        stamps = np.array(self.stamps, dtype=np.float64)
        # A chunk's last sample had arrived by its stamp; the sample clock runs at the rate, so the
        # time of sample 0 is the smallest stamp minus the samples before it.
        self.origin = float(np.min(stamps[:, 0] - stamps[:, 1] / RECORD_RATE))
        return self.samples

    def time_of(self, index):
        return self.origin + index / RECORD_RATE

    def index_at(self, when):
        return int(round((when - self.origin) * RECORD_RATE))
