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

import pulse_client

RECORD_RATE = 48000
SINK = "cap"
START_TIMEOUT = 20
# The mean squared distance between the fade's gains and the picture's volume steps that a true
# match stays under (a good one is about 0.0002: the music's own unevenness).
FIT_ERROR_LIMIT = 0.005


# The server's own reference: a plain tone played by pacat with a 100 ms buffer.
TONE_COMMAND = ["pacat", "--format=s16le", "--channels=1", f"--rate={RECORD_RATE}", "--latency-msec=100", "--raw"]


def tone_samples(seconds):
    t = np.arange(int(RECORD_RATE * seconds)) / RECORD_RATE
    return (8000 * np.sin(2 * np.pi * 441 * t) + 4000).astype("<i2").tobytes()  # never 0: no gap of its own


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
    """The common part: a private runtime folder, the processes, pactl and the recorder against them."""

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

    def check_clean_playback(self, seconds=1.5):
        """A plain tone played by pacat with a generous buffer must come back without a gap: a server
        that drops sound by itself here cannot judge a program. The reason when it does not."""
        gaps = self.tone_gaps(seconds)
        if gaps is None:
            return "a tone played with pacat was not heard"
        if gaps:
            where = ", ".join(f"{at / RECORD_RATE:.2f} s" for at, _ in gaps[:4])
            return f"a tone played with pacat came back with {len(gaps)} gaps of silence (at {where})"
        return None

    def tone_gaps(self, seconds):
        """The gaps of silence (as silent_stretches gives them) in a plain tone that pacat plays with
        a 100 ms buffer, as recorded; None when nothing was heard."""
        heard = self.heard_gaps(TONE_COMMAND, seconds + 30, stdin=tone_samples(seconds))
        return heard[0] if heard else None

    def heard_gaps(self, command, seconds, stdin=None):
        """(gaps, seconds heard) of what `command` plays through this server, from its first audible
        sample to its last; it is stopped after `seconds`. None when nothing was heard."""
        recording = self.record()
        proc = subprocess.Popen(command, env=self.env(), stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            proc.communicate(stdin, timeout=seconds)
        except subprocess.TimeoutExpired:
            proc.terminate()
            proc.wait()
        time.sleep(0.3)
        samples = recording.stop()
        audible = np.flatnonzero(np.abs(samples) > 64)
        if not len(audible):
            return None
        gaps = silent_stretches(samples[audible[0]:audible[-1]])
        return gaps, (audible[-1] - audible[0]) / RECORD_RATE

    def player_gaps(self, module, seconds=9):
        """(gaps, seconds heard) of the module played by xmp, a MOD player people use, through this
        server for `seconds`; None when xmp is missing or nothing was heard."""
        if not shutil.which("xmp"):
            return None
        return self.heard_gaps(["xmp", "--driver", "pulseaudio", "--nocmd", "--quiet", str(module)], seconds)

    def record(self, latency_ms=20):
        return _recording(self, latency_ms)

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
            # As a desktop runs it: the sink's thread real-time (SCHED_RR, set by the server itself when
            # rtkit is absent and it may), the others at nice -11. PipeWire's module-rt does the same for
            # its data threads (SCHED_FIFO 88) in its default configuration.
            self.spawn("pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--disable-shm=no",
                       "--realtime=yes", "--high-priority=yes",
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


def _recording(server, latency_ms):
    """The null sink's monitor recorded, 16-bit mono at 48 kHz, each sample's time the one at which
    the server says the sink plays it."""
    # Not parec's arrival times: the null sink hands its monitor each block when it renders it, up to
    # its latency (set by whichever stream asks least, the recorder's own 20 ms when alone) before it
    # plays it, so a recording stamped on arrival ran about 20 ms early on PulseAudio
    # (tools/bench/monitor_timing.py measures both ways against clicks).
    try:
        return pulse_client.MonitorRecording(server.env(), f"{SINK}.monitor", RECORD_RATE, latency_ms)
    except pulse_client.ClientError as why:
        raise ServerUnavailable(f"the monitor could not be recorded: {why}") from None


# What a recording shows.

def silent_stretches(samples, rate=RECORD_RATE, min_ms=2.0):
    """(start index, length in ms) of each run of exact digital silence of at least `min_ms`."""
    zero = np.concatenate(([False], samples == 0, [False]))
    edges = np.flatnonzero(np.diff(zero.astype(np.int8)))
    starts, ends = edges[0::2], edges[1::2]
    keep = (ends - starts) >= min_ms * rate / 1000
    return [(int(s), (e - s) * 1000 / rate) for s, e in zip(starts[keep], ends[keep])]


def at_record_rate(levels, rate):
    """A render's device levels as 16-bit samples held at the recording's rate (nearest sample)."""
    index = (np.arange(int(len(levels) * RECORD_RATE / rate)) * rate // RECORD_RATE).astype(np.int64)
    return levels[index].astype(np.float64) * 256


def envelope(samples, window):
    """RMS in windows of `window` samples."""
    count = len(samples) // window
    blocks = np.asarray(samples[:count * window], dtype=np.float64).reshape(count, window)
    return np.sqrt(np.mean(blocks ** 2, axis=1))


def align(recorded, render48, start, end, search):
    """The offset (recorded index - render index) in the `search` range at which the render best
    matches the recording from `start` to `end`, and that match's correlation."""
    low, high = max(search[0], start - len(render48) + (end - start)), min(search[1], start)
    part = recorded[start:end].astype(np.float64)
    ref = render48[start - high:end - low].astype(np.float64)  # ref[j] is render index start - high + j
    size = 1 << int(np.ceil(np.log2(len(ref) + len(part))))
    product = np.fft.irfft(np.fft.rfft(ref, size) * np.conj(np.fft.rfft(part, size)), size)
    shifts = np.arange(0, high - low + 1)  # part matched against ref[shift:shift + len(part)]
    energy = np.sqrt(np.convolve(ref ** 2, np.ones(len(part)), mode="valid"))[:len(shifts)]
    score = product[:len(energy)] / (energy * np.linalg.norm(part) + 1e-9)
    best = int(np.argmax(score))
    return high - best, float(score[best])


# A window of the song matches the render this well where nothing went wrong in it (0.99 and more on a
# quiet machine); a skip inside one, or a period the recorder lost, brings it down to about 0.5.
WINDOW_MATCH = 0.9


# How far the song may lie from where it was in the window before (10 ms) and still be there; beyond it moved.
SONG_NEAR = 480


def follow(recorded, render48, start, end, offset, window=9600, near=SONG_NEAR, reach=24000):
    """The song through the recording from `start` to `end`, window by window: (recording index, offset,
    correlation) of each. A window is matched where the one before it was, give or take `near`, and where
    it matches poorly there, up to `reach` either way: a stalled output's skip, or a period the recorder
    lost, moves the song on in the recording."""
    windows = []
    for at in range(start, end - window + 1, window):
        moved, match = align(recorded, render48, at, at + window, (offset - near, offset + near))
        if match < WINDOW_MATCH:
            far, far_match = align(recorded, render48, at, at + window, (offset - reach, offset + reach))
            if far_match > match:
                moved, match = far, far_match
        windows.append((at, moved, match))
        offset = moved
    return windows


def fade_gain(recorded, render48, offset, start, end, window=120):
    """(recording index of each window's middle, gain of the recording against the render there) for
    windows of the recording from `start` to `end`; the render is aligned so that its sample i is the
    recording's sample i + offset. Windows where the render is nearly silent give no gain."""
    points = []
    for at in range(start, end - window, window):
        ref = render48[at - offset:at - offset + window]
        got = recorded[at:at + window].astype(np.float64)
        if len(ref) < window or len(got) < window:
            break
        energy = float(np.dot(ref, ref))
        if energy < window * 300.0 ** 2:
            continue
        points.append((at + window // 2, float(np.dot(got, ref)) / energy))
    return points


def fade_lag(gains, recording, steps, volumes, search=(-0.05, 0.1)):
    """The delay (seconds) of the sound's fade behind the picture's: the shift of the picture's volume
    steps (shown at `steps`, monotonic seconds, with volumes/255 from then on) that best fits the gains."""
    times = np.array([recording.time_of(i) for i, _ in gains])
    gain = np.array([g for _, g in gains])
    steps = np.asarray(steps)
    levels = np.concatenate(([1.0], np.asarray(volumes, dtype=np.float64) / 255.0))
    best = (None, float("inf"))
    for shift in np.arange(search[0], search[1], 0.0005):
        expected = levels[np.searchsorted(steps + shift, times, side="right")]
        error = float(np.mean((gain - expected) ** 2))
        if error < best[1]:
            best = (float(shift), error)
    return best


def brightness(pixel):
    return ((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255)


def six_bit_level(pixel):
    """The DAC level (0..63) of the pixel's brightest component."""
    return round(max((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255) * 63 / 255)


def fade_steps(changes):
    """The fade steps the picture showed, as (time, step number 1..64): the changes after its brightest
    moment, numbered by how far the brightest component has come down (the screen may drop frames)."""
    top = int(np.argmax([brightness(value) for _, value in changes]))
    full = six_bit_level(changes[top][1])
    return [(when, full - six_bit_level(value)) for when, value in changes[top + 1:]]


def step_volume(step):
    """The music volume at fade step 1..64: 251, 247, ... 3, then 0."""
    return max(255 - 4 * step, 0)


class TitleAnalysis:
    """What one recorded titleshow run shows, against modrender's render of the same module."""

    def __init__(self, recording, samples, changes, render48):
        self.samples = samples
        audible = np.flatnonzero(np.abs(samples) > 64)
        self.music_start, self.music_end = int(audible[0]), int(audible[-1])
        shown = fade_steps(changes)
        self.steps = [when for when, _ in shown]
        self.step_numbers = [number for _, number in shown]
        self.fade_start = recording.index_at(self.steps[0])
        self.fade_end = recording.index_at(self.steps[-1])
        first = int(np.flatnonzero(np.abs(render48) > 64)[0])
        guess = self.music_start - first
        # Where the song starts, then where it has got to by the fade (a stall that was made up, or
        # one that was not, moves it).
        at_start, _ = align(samples, render48, self.music_start + 4800, self.music_start + 48000,
                            (guess - 4800, guess + 4800))
        # The song's first sample is heard where the render, aligned there, begins: what the start cut.
        self.head_missing_ms = (self.music_start - (first + at_start)) * 1000 / RECORD_RATE
        # The song followed to the fade: what share of it is the render, and where the render stands there.
        self.windows = follow(samples, render48, self.music_start + 4800, self.fade_start - 2400, at_start)
        self.matched = float(np.mean([match > WINDOW_MATCH for _, _, match in self.windows]))
        self.offset = self.windows[-1][1]
        self.song_moves = [(at, moved - before) for (_, before, _), (at, moved, _)
                           in zip(self.windows, self.windows[1:]) if abs(moved - before) > SONG_NEAR]
        # Where the song has got to in the fade's first half: a skip there moves it.
        in_fade, _ = align(samples, render48, self.fade_start + 2400, self.fade_start + 19200,
                           (self.offset - 4800, self.offset + 4800))
        self.fade_skip_ms = (self.offset - in_fade) * 1000 / RECORD_RATE
        gains = fade_gain(samples, render48, self.offset, self.fade_start - 24000, self.fade_end + 9600)
        # A server may play a mono stream louder or softer (PipeWire spreads it over two channels that
        # the recording adds up): the level before the fade is full volume.
        before = [g for at, g in gains if at < self.fade_start]
        full = float(np.median(before)) if before else 0.0
        self.gains = [(at, g / full) for at, g in gains] if full > 0.1 else gains
        search = (-0.1, 0.2)
        self.lag, self.fit_error = fade_lag(self.gains, recording, self.steps,
                                            [step_volume(number) for number in self.step_numbers], search=search)
        # A best fit at the edge of the search, or a poor one, measured nothing.
        self.lag_measured = self.fit_error < FIT_ERROR_LIMIT and search[0] + 0.001 < self.lag < search[1] - 0.001
        self.gaps = silent_stretches(samples[self.music_start:self.fade_start])
        steps = np.abs(np.diff(samples[self.music_start:self.fade_start]))
        self.largest_music_step = int(steps.max()) if len(steps) else 0
        # The edges: the step into the first sound, and what follows the fade to its end.
        head = samples[max(self.music_start - 480, 0):self.music_start + 1]
        self.start_step = int(np.abs(np.diff(head)).max()) if len(head) > 1 else 0
        self.after_fade_peak = int(np.abs(samples[self.fade_end + 4800:]).max(initial=0))


AS_UNPRIVILEGED = ["setpriv", "--inh-caps=-sys_nice", "--bounding-set=-sys_nice"]


class TitleRun:
    """One titleshow run heard through a server: its outcome, the recording, the watched pixel's
    changes, and its CPU time sampled as it ran."""

    def __init__(self, server, x, folder, extra_env=None, unprivileged=False, bin_dir=None):
        from harness import BIN, Program, brightest_pixel, expected_picture, watch_picture_pixel

        px, py = brightest_pixel(expected_picture(folder, "dat_000a.scr", "dat_000b.clr"))
        self.recording = server.record()
        # Unprivileged: as a user who may not raise a thread's priority (root here keeps CAP_SYS_NICE).
        program = str((bin_dir or BIN) / "titleshow")
        command = [*AS_UNPRIVILEGED, program] if unprivileged else [program]
        run = Program(x, "titleshow", folder, extra_env=dict(server.program_env({}), **(extra_env or {})),
                      command=command)
        self.cpu = []  # (monotonic seconds, CPU seconds so far)
        self.switches = []  # (monotonic seconds, context switches of all its threads so far)
        sampling = threading.Thread(target=self._sample_cpu, args=(run.proc,), daemon=True)
        sampling.start()
        self.streams = ""  # what the server said of the playing streams, once there was one
        streams = threading.Thread(target=self._note_streams, args=(server, run.proc), daemon=True)
        streams.start()
        try:
            run.wait_window()
            self.mapped = time.monotonic()
            watch = watch_picture_pixel(x.display, *run.geometry(), px, py)
            self.code, self.out, self.err = run.wait_exit()
            self.changes = watch.stop()
        finally:
            run.kill()
            sampling.join(timeout=10)
            streams.join(timeout=20)
        time.sleep(0.3)  # the server's buffer and the monitor's reach the recording
        self.samples = self.recording.stop()
        audible = np.flatnonzero(np.abs(self.samples) > 64)
        self.start_latency = self.recording.time_of(int(audible[0])) - self.mapped if len(audible) else None

    def _note_streams(self, server, proc):
        while proc.poll() is None:
            listed = server.pactl("list", "sink-inputs").stdout
            if "Sink Input #" in listed:
                self.streams = listed
                return
            time.sleep(0.2)

    def _sample_cpu(self, proc):
        ticks = os.sysconf("SC_CLK_TCK")
        while proc.poll() is None:
            try:
                fields = Path(f"/proc/{proc.pid}/stat").read_text().rsplit(")", 1)[1].split()
                self.cpu.append((time.monotonic(), (int(fields[11]) + int(fields[12])) / ticks))
                self.switches.append((time.monotonic(), _context_switches(proc.pid)))
            except (OSError, IndexError, ValueError):
                pass
            time.sleep(0.05)

    def cpu_share(self, start, end):
        """CPU time over wall time between two monotonic times."""
        return _rate(self.cpu, start, end)

    def wakes_per_second(self, start, end):
        """Context switches of all its threads a second between two monotonic times: how often it
        wakes (a switch away from a thread that sleeps, and one that is taken off the CPU)."""
        return _rate(self.switches, start, end)


def _rate(samples, start, end):
    inside = [(t, c) for t, c in samples if start <= t <= end]
    if len(inside) < 2:
        return None
    return (inside[-1][1] - inside[0][1]) / (inside[-1][0] - inside[0][0])


def _context_switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            for line in Path(f"/proc/{pid}/task/{task}/status").read_text().splitlines():
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return total
