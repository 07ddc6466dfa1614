"""The music through real sound servers: how far the fade's sound is from the picture's steps, gaps
of silence with every core busy, the time from the window's map to the first sound, and titleshow's
CPU while the music plays over the held picture; against a private PulseAudio and PipeWire (its own
protocol and its PulseAudio one), each recorded from a null sink's monitor and timed by the server's own
reports (tools/bench/monitor_timing.py checks that timing against clicks).

    python3 tools/bench/audio_bench.py BUILD [--quick] [--beside OTHER_BUILD] [--servers KIND,...] [--loads LOAD,...]

With --beside, each run also plays another build's titleshow (an earlier commit's) under the same load, right
after this one's, and the rows show both. --servers picks among pulseaudio, pipewire-pulse and pipewire-native,
--loads among quiet and busy (to take one batch again when other work loaded the machine); each batch's notes
give the load average before and after it.

audio_rows(build, quick) gives the rows (measure, value, ideal/reference, ratio, goal, meets goal)
and notes, for benchmark.py's table.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
FADE_GOAL = 0.015  # the fade's sound within 15 ms of the picture
CPU_GOAL = 0.01    # titleshow in all, at most 1% of a core
# The held picture: from a little after it is shown (the first second, 36 ticks, is the empty
# screen) to a little before the fade begins.
HELD_AFTER_SHOW, HELD_BEFORE_FADE = 0.5, 0.3
# The server's own gaps: a plain tone played by pacat this long in each run.
TONE_SECONDS = 8


def yes_no(ok):
    return "yes" if ok else "no"


def _import_helpers(build):
    os.environ["QM_BUILD_DIR"] = str(build)
    sys.path.insert(0, str(ROOT / "tests" / "e2e"))
    import harness  # noqa: E402
    import sound_server  # noqa: E402
    return harness, sound_server


class BusyCores:
    """Every core busy with other work, at normal priority, for as long as it is open."""

    def __init__(self):
        if not shutil.which("stress-ng"):
            raise RuntimeError("stress-ng is not installed")
        self.proc = subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count()), "--cpu-method", "matrixprod",
                                      "--quiet"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)


class _Tally:
    """Gaps of one player under one load: how many, in how many seconds of its sound."""

    def __init__(self):
        self.gaps, self.seconds, self.runs = 0, 0.0, 0

    def add(self, gaps, seconds):
        self.gaps += gaps
        self.seconds += seconds
        self.runs += 1

    def per_minute(self):
        return self.gaps * 60 / self.seconds if self.seconds else float("nan")

    def text(self):
        return f"{self.per_minute():.1f} a minute ({self.gaps} in {self.seconds:.0f} s)" if self.seconds else "—"


LOADS = {"quiet": "quiet", "busy": "every core busy"}


class _Title:
    """What the runs of one build's titleshow showed, by load."""

    def __init__(self):
        self.gaps = {load: _Tally() for load in LOADS.values()}
        self.worse_than_tone = {load: 0 for load in LOADS.values()}
        self.lags = {load: [] for load in LOADS.values()}
        self.cpu = {load: [] for load in LOADS.values()}
        self.wakes = {load: [] for load in LOADS.values()}
        self.starts, self.fade_skips, self.heads, self.edges = [], [], [], []

    def add(self, kind, run, heard, load_name, tone, busy, notes):
        seconds = (heard.fade_start - heard.music_start) / RECORD_RATE
        self.gaps[load_name].add(len(heard.gaps), seconds)
        if len(heard.gaps) / seconds > (len(tone[0]) / tone[1] if tone else 0.0):
            self.worse_than_tone[load_name] += 1
        if heard.gaps:
            where = ", ".join(f"{(at / RECORD_RATE):.2f} s ({ms:.1f} ms)" for at, ms in heard.gaps[:6])
            notes.append(f"{kind}, {load_name}: {len(heard.gaps)} gaps in {seconds:.1f} s of music, at {where} "
                         f"into it; the tone of the run lost {len(tone[0]) if tone else '?'}")
        self.fade_skips.append(heard.fade_skip_ms)
        self.heads.append(heard.head_missing_ms)
        self.edges.append((heard.start_step, heard.largest_music_step, heard.after_fade_peak))
        if heard.lag_measured:
            self.lags[load_name].append(heard.lag)
        else:
            notes.append(f"{kind}: one run's fade did not match the picture's steps (fit {heard.fit_error:.4f})")
        if run.start_latency is not None and not busy:
            self.starts.append(run.start_latency)
        top = max(_brightness(c) for _, c in run.changes)
        shown = next((t for t, v in run.changes if _brightness(v) == top), None)
        if shown is not None:
            held = (shown + HELD_AFTER_SHOW, heard.steps[0] - HELD_BEFORE_FADE)
            share = run.cpu_share(*held)
            if share is not None:
                self.cpu[load_name].append(share)
            woke = run.wakes_per_second(*held)
            if woke is not None:
                self.wakes[load_name].append(woke)

    def rows(self, name, references):
        rows = []
        for load_name, mine in self.gaps.items():
            tone, xmp = references[load_name]["tone"], references[load_name]["xmp"]
            if not mine.runs:
                continue
            ok = mine.per_minute() <= tone.per_minute() if tone.seconds else mine.gaps == 0
            rows.append((f"{name}: gaps of silence, {load_name} ({mine.runs} runs; more than the tone in "
                         f"{self.worse_than_tone[load_name]})", mine.text(), f"tone: {tone.text()}; xmp: {xmp.text()}",
                         "—", "≤ the tone's", yes_no(ok)))
        for load_name, lags in self.lags.items():
            if not lags:
                continue
            worst = max(lags, key=abs)
            runs = self.gaps[load_name].runs
            rows.append((f"{name}: fade heard after the picture's steps, {load_name} ({len(lags)} of {runs} runs fitted)",
                         f"median {statistics.median(lags) * 1000:.1f} ms, worst {worst * 1000:.1f} ms", "0 ms",
                         "—", "within 15 ms", yes_no(all(abs(lag) <= FADE_GOAL for lag in lags))))
        if self.fade_skips:
            skipped = sum(1 for ms in self.fade_skips if abs(ms) > 1.0)
            rows.append((f"{name}: skips inside the fade ({len(self.fade_skips)} runs)",
                         f"{skipped} runs (largest {max(self.fade_skips, key=abs):.1f} ms)", "0", "—", "0",
                         yes_no(skipped == 0)))
        if self.edges:
            popped = sum(1 for start, own, after in self.edges if start > own or after >= 1024)
            rows.append((f"{name}: pops ({len(self.edges)} runs)",
                         f"{popped} runs; step into the sound at most {max(e[0] for e in self.edges)} (the music's "
                         f"own at least {min(e[1] for e in self.edges)}); first sample heard "
                         f"{max(self.heads):.1f} ms late at worst", "0", "—", "0",
                         yes_no(popped == 0 and max(self.heads) < 1.0)))
        if self.starts:
            rows.append((f"{name}: start latency (window map to first sound)",
                         f"median {statistics.median(self.starts) * 1000:.0f} ms", "—", "—", "—", "—"))
        for load_name, shares in self.cpu.items():
            if not shares:
                continue
            share, worst = statistics.median(shares), max(shares)
            rows.append((f"{name}: titleshow CPU, held picture with music, {load_name}",
                         f"{share * 100:.2f}% of a core (median; worst run {worst * 100:.2f}%)",
                         "1 core", f"{share:.4f}", "≤ 1% of a core", yes_no(share <= CPU_GOAL)))
        for load_name, wakes in self.wakes.items():
            if wakes:
                rows.append((f"{name}: titleshow's context switches, held picture with music, {load_name}",
                             f"median {statistics.median(wakes):.0f} a second, all threads", "—", "—", "—", "—"))
        return rows


RECORD_RATE = 48000


def _brightness(pixel):
    return ((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255)


def _load_average():
    one, five, _ = os.getloadavg()
    return f"{one:.1f} (5 min {five:.1f})"


def _cpu_jiffies():
    """(busy, all) CPU time of the whole machine so far, from /proc/stat."""
    fields = [int(v) for v in Path("/proc/stat").read_text().split("\n", 1)[0].split()[1:]]
    idle = fields[3] + fields[4]  # idle and iowait
    return sum(fields) - idle, sum(fields)


def _cores_busy(since):
    """How many cores the whole machine kept busy on average since `since` (a _cpu_jiffies())."""
    busy, total = _cpu_jiffies()
    return (busy - since[0]) / max(total - since[1], 1) * os.cpu_count()


class _Runnable:
    """The machine's runnable threads (/proc/stat's procs_running), sampled twice a second while open:
    with every core busy the cores are all taken, and this says how much other work queued for them."""

    def __init__(self):
        self.samples, self.running = [], True
        self.thread = threading.Thread(target=self._sample, daemon=True)
        self.thread.start()

    def _sample(self):
        while self.running:
            for line in Path("/proc/stat").read_text().splitlines():
                if line.startswith("procs_running"):
                    self.samples.append(int(line.split()[1]))
            time.sleep(0.5)

    def close(self):
        self.running = False
        self.thread.join(timeout=5)
        return statistics.mean(self.samples) if self.samples else float("nan")


def _measure_server(kind, harness, sound_server, runs, work, builds, loads):
    """Each run: the server's plain tone, xmp playing the module, then titleshow of each build (label, bin
    folder), under the same load; `runs` quiet runs, then `runs` busy ones, of the `loads` asked for."""
    rows, notes = [], []
    try:
        server = sound_server.start(kind)
    except sound_server.ServerUnavailable as why:
        notes.append(f"{kind}: not measured: {why}")
        return rows, notes
    x = harness.XServer(640, 480)
    try:
        folder = harness.make_data_folder(work / kind, config="SOUNDBLASTER")
        module = folder / "dat_000c.dat"
        render48 = sound_server.at_record_rate(harness.rendered_levels(module, 7, work), 10000)
        references = {load: {"tone": _Tally(), "xmp": _Tally()} for load in LOADS.values()}
        titles = {label: _Title() for label, _ in builds}
        for load_key in [load for load in LOADS if load in loads]:
            busy, load_name, before, jiffies = load_key == "busy", LOADS[load_key], _load_average(), _cpu_jiffies()
            runnable = _Runnable()
            each = []  # one word a run: titleshow's gaps/the tone's/xmp's, the fade's lag
            for _ in range(runs):
                load = BusyCores() if busy else None
                try:
                    tone = server.heard_gaps(sound_server.TONE_COMMAND, TONE_SECONDS + 30,
                                             stdin=sound_server.tone_samples(TONE_SECONDS))
                    played = server.player_gaps(module)
                    ran = [(label, sound_server.TitleRun(server, x, folder, bin_dir=bin_dir))
                           for label, bin_dir in builds]
                finally:
                    if load:
                        load.close()
                if tone is not None:
                    references[load_name]["tone"].add(len(tone[0]), tone[1])
                if played is not None:
                    references[load_name]["xmp"].add(len(played[0]), played[1])
                for label, run in ran:
                    if run.code != 0:
                        notes.append(f"{kind} {label}: titleshow ended with {run.code}: {run.err[-200:]!r}")
                        continue
                    try:
                        heard = sound_server.TitleAnalysis(run.recording, run.samples, run.changes, render48)
                    except (IndexError, ValueError) as failed:  # no sound, or no fade seen
                        notes.append(f"{kind} {label}: a run could not be analysed ({failed})")
                        continue
                    titles[label].add(kind, run, heard, load_name, tone, busy, notes)
                    lag = f"{heard.lag * 1000:+.1f}" if heard.lag_measured else "unfitted"
                    skip = f" skip {heard.fade_skip_ms:.1f}" if abs(heard.fade_skip_ms) > 1.0 else ""
                    each.append(f"{label}{len(heard.gaps)}/{len(tone[0]) if tone else '?'}/"
                                f"{len(played[0]) if played else '?'} {lag}{skip}")
            # The notes say how much other work shared the machine, a busy batch's own workers included.
            notes.append(f"{kind}, {load_name}, each run (gaps of titleshow/tone/xmp, fade ms): {'; '.join(each)}")
            notes.append(f"{kind}, {load_name}: load average {before} before, {_load_average()} after; "
                         f"{_cores_busy(jiffies):.1f} of {os.cpu_count()} cores busy and {runnable.close():.1f} threads "
                         "runnable on average")
        for label, title in titles.items():
            rows += title.rows(f"{kind}{label}", references)
    finally:
        x.close()
        server.close()
    return rows, notes


def audio_rows(build, quick=False, beside=None, report=None, kinds=None, loads=tuple(LOADS)):
    """The rows and notes of every server (of `kinds`, all by default) that can be started here, under
    `loads`; `report(rows, notes)` is given each server's as soon as they are measured."""
    harness, sound_server = _import_helpers(Path(build).resolve())
    runs = 1 if quick else int(os.environ.get("QM_AUDIO_RUNS", "10"))
    builds = [("", harness.BIN)]
    if beside:
        builds.append((f" ({Path(beside).name})", Path(beside).resolve() / "bin"))
    rows, notes = [], []
    work = Path(tempfile.mkdtemp(prefix="qm-audio-bench-"))
    try:
        for kind in kinds or sound_server.KINDS:
            # SDL's PipeWire output is not the default and not recommended: a few runs show where it stands.
            kind_runs = min(runs, 3) if kind == "pipewire-native" else runs
            got_rows, got_notes = _measure_server(kind, harness, sound_server, kind_runs, work, builds, loads)
            if report:
                report(got_rows, got_notes)
            rows += got_rows
            notes += got_notes
    finally:
        shutil.rmtree(work, ignore_errors=True)
    notes.append("audio: titleshow plays through libpulse on pulseaudio and pipewire-pulse (a 240 ms queue with a "
                 "12 ms server part, written again over when the volume changes), and through SDL's PipeWire "
                 "output (10 ms blocks, not the default) on pipewire-native")
    notes.append("audio: each run plays the server's own plain tone (pacat, 100 ms buffer), then the module "
                 "through xmp, then titleshow, under the same load and recorded the same way; a gap is 2 ms or "
                 "more of exact silence inside the sound")
    notes.append("audio: a recorded sample's time is the one at which the server's timing reports say the null "
                 "sink plays it (a monitor receives what the sink renders ahead of playing it); the picture's is "
                 "the first poll of the X screen that shows a step (a little late, not early)")
    return rows, notes


def _option(argv, args, name):
    """The comma-separated values after `name`, taken out of `args`; None without it."""
    if name not in argv:
        return None
    value = argv[argv.index(name) + 1]
    args.remove(value)
    return value.split(",")


def main(argv):
    args = [a for a in argv if not a.startswith("-")]
    beside = _option(argv, args, "--beside")
    kinds = _option(argv, args, "--servers")
    loads = _option(argv, args, "--loads") or list(LOADS)
    if len(args) != 1 or not set(loads) <= set(LOADS):
        print(__doc__, file=sys.stderr)
        return 2
    print("| measure | value | ideal/reference | ratio | goal | meets goal |", flush=True)
    print("|---|---|---|---|---|---|", flush=True)

    def report(rows, notes):
        for row in rows:
            print("| " + " | ".join(row) + " |", flush=True)
        for note in notes:
            print(f"- {note}", flush=True)

    rows, notes = audio_rows(args[0], quick="--quick" in argv, beside=beside and beside[0], report=report,
                             kinds=kinds, loads=loads)
    for note in notes[-3:]:
        print(f"- {note}")
    return 0 if rows else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
