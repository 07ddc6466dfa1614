"""How well a recording of a null sink's monitor tells when a sound is heard: clicks played at known
sample positions through a libpulse stream (with the program's buffer request, or another), recorded at
once by parec (each chunk stamped as it arrives, as the benchmark did) and by a recorder that takes each
sample's time from the server's timing reports; each click's time in either recording against the time
the server said it would be heard (the player's own reports, reckoned as the program reckons them).

    python3 tools/bench/monitor_timing.py BUILD [SERVER...]

SERVER is pulseaudio or pipewire-pulse (both by default). Prints one row a case: the null sink's latency
as pactl shows it while the clicks play, and the median and extremes of each recorder's error in ms
(negative: the recording puts the click before the server said it was heard).
"""

import os
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[2]

RATE = 48000
CLICKS = 12
CLICK_EVERY = 0.37  # seconds; no multiple of any period the servers run at
# (label, player's rate, buffer ms, top-up ms or None for the server's choice, recorders' latency ms,
# whether a silent stream asking for a 1 ms server part plays from before the recorders start: then the
# null sink renders 1 ms ahead at most for the whole recording, and parec's stamps are nearly right)
CASES = [
    ("the program's request (240/108 ms, 12 ms server part), 10 kHz", 10000, 240, 108, 20, False),
    ("the same, the sink held at 1 ms from before the recording", 10000, 240, 108, 20, True),
    ("server part 2 ms (240/118)", 48000, 240, 118, 20, False),
    ("server part 12 ms (240/108)", 48000, 240, 108, 20, False),
    ("server part 30 ms (240/90), recorders 100 ms", 48000, 240, 90, 100, False),
    ("pacat's request (--latency-msec=100), recorders 100 ms", 48000, 100, None, 100, False),
    ("pacat's request, the sink held at 1 ms from before the recording", 48000, 100, None, 20, True),
]


class ParecRecording:
    """parec on the monitor, each chunk stamped with the monotonic time it arrived: a sample's time is
    the earliest that the stamps allow (how the benchmark timed the sound until 2026-12-21)."""

    def __init__(self, server, sink, latency_ms):
        self.proc = subprocess.Popen(
            ["parec", "-d", f"{sink}.monitor", "--format=s16le", "--channels=1", f"--rate={RATE}",
             f"--latency-msec={latency_ms}", "--raw"], env=server.env(), stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        self.chunks, self.stamps, self.received = [], [], 0
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        while not self.stamps and self.proc.poll() is None:
            time.sleep(0.01)

    def _read(self):
        while chunk := os.read(self.proc.stdout.fileno(), 4096):
            self.chunks.append(chunk)
            self.received += len(chunk)
            self.stamps.append((time.monotonic(), self.received // 2))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.reader.join(timeout=10)
        data = b"".join(self.chunks)
        stamps = np.array(self.stamps, dtype=np.float64)
        self.origin = float(np.min(stamps[:, 0] - stamps[:, 1] / RATE))
        return np.frombuffer(data[: len(data) // 2 * 2], dtype="<i2").astype(np.int32)

    def time_of(self, index):
        return self.origin + index / RATE

    def index_at(self, when):
        return int(round((when - self.origin) * RATE))


def clicks(rate):
    samples = np.zeros(int(rate * (1.0 + CLICKS * CLICK_EVERY + 0.5)), dtype=np.int16)
    places = [int(rate * (1.0 + k * CLICK_EVERY)) for k in range(CLICKS)]
    for at in places:
        samples[at] = 30000
    return samples, places


def sink_latency(server):
    for line in server.pactl("list", "sinks").stdout.splitlines():
        if line.strip().startswith("Latency:"):
            return line.strip()
    return "?"


def found(samples, time_of, expected, index_at):
    """Each click's time in a recording: the loudest sample within 60 ms of where it was expected."""
    times = []
    for when in expected:
        centre = index_at(when)
        window = samples[max(centre - 2880, 0):centre + 2880]
        if not len(window) or np.abs(window).max() < 2000:
            times.append(None)
            continue
        times.append(time_of(max(centre - 2880, 0) + int(np.argmax(np.abs(window)))))
    return times


def run_case(sound_server, pulse_client, server, case):
    label, rate, buffer_ms, top_up_ms, record_ms, held = case
    samples, places = clicks(rate)
    holder = pulse_client.ClickPlayer(server.env(), np.zeros(RATE * 30, dtype=np.int16), RATE, 240, 119) if held else None
    if holder:
        time.sleep(0.5)
    parec = ParecRecording(server, sound_server.SINK, record_ms)
    reported = pulse_client.MonitorRecording(server.env(), f"{sound_server.SINK}.monitor", RATE, record_ms)
    player = pulse_client.ClickPlayer(server.env(), samples, rate, buffer_ms, top_up_ms)
    latency = "?"
    try:
        deadline = time.monotonic() + len(samples) / rate + 10
        while not player.done() and time.monotonic() < deadline:
            time.sleep(0.05)
            if latency == "?" and player.written > rate * 2:
                latency = sink_latency(server)
        time.sleep(0.5)
        heard = [player.heard_at(at) for at in places]
    finally:
        player.close()
        if holder:
            holder.close()
    got_parec = parec.stop()
    got = reported.stop()
    rows = []
    for name, rec, data in (("parec, stamped on arrival", parec, got_parec),
                            ("server's reports", reported, got)):
        times = found(data, rec.time_of, heard, rec.index_at)
        errors = [(t - h) * 1000 for t, h in zip(times, heard) if t is not None]
        if errors:
            rows.append(f"| {server.name} | {label} | {latency} | {name} | {np.median(errors):+.1f} | "
                        f"{min(errors):+.1f} … {max(errors):+.1f} | {len(errors)} of {CLICKS} |")
        else:
            rows.append(f"| {server.name} | {label} | {latency} | {name} | — | — | 0 of {CLICKS} |")
    return rows


def main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    os.environ["QM_BUILD_DIR"] = str(Path(argv[0]).resolve())
    sys.path.insert(0, str(ROOT / "tests" / "e2e"))
    import pulse_client  # noqa: E402
    import sound_server  # noqa: E402
    kinds = argv[1:] or ["pulseaudio", "pipewire-pulse"]
    print("| server | clicks played with | null sink (pactl) | recorder | error, median ms | extremes | clicks found |")
    print("|---|---|---|---|---|---|---|")
    for kind in kinds:
        try:
            server = sound_server.start(kind)
        except sound_server.ServerUnavailable as why:
            print(f"- {kind}: not measured: {why}")
            continue
        try:
            for case in CASES:
                for row in run_case(sound_server, pulse_client, server, case):
                    print(row, flush=True)
        finally:
            server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
