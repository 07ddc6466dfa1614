"""The music through real sound servers: how far the fade's sound is from the picture's steps, gaps
of silence with every core busy, the time from the window's map to the first sound, and titleshow's
CPU while the music plays over the held picture; against a private PulseAudio and PipeWire (its own
protocol and its PulseAudio one), each recorded from a null sink's monitor.

    python3 tools/bench/audio_bench.py BUILD [--quick]

audio_rows(build, quick) gives the rows (measure, value, ideal/reference, ratio, goal, meets goal)
and notes, for benchmark.py's table.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
FADE_GOAL = 0.015  # the fade's sound within 15 ms of the picture
CPU_GOAL = 0.01    # titleshow in all, at most 1% of a core
# The held picture: from a little after it is shown (the first second, 36 ticks, is the empty
# screen) to a little before the fade begins.
HELD_AFTER_SHOW, HELD_BEFORE_FADE = 0.5, 0.3
# The server's own gaps with every core busy: a plain tone played by pacat this long.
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


def _measure_server(kind, harness, sound_server, quiet_runs, busy_runs, work):
    rows, notes = [], []
    try:
        server = sound_server.start(kind)
    except sound_server.ServerUnavailable as why:
        notes.append(f"{kind}: not measured: {why}")
        return rows, notes
    x = harness.XServer(640, 480)
    try:
        folder = harness.make_data_folder(work / kind, config="SOUNDBLASTER")
        render48 = sound_server.at_record_rate(harness.rendered_levels(folder / "dat_000c.dat", 7, work), 10000)
        lags, starts, cpu, wakes = [], [], [], []
        tone_gaps, tone_seconds = 0, 0.0  # the server's own: pacat's tone with every core busy
        if busy_runs:
            load = BusyCores()
            try:
                heard_tone = server.tone_gaps(TONE_SECONDS)
            finally:
                load.close()
            if heard_tone is not None:
                tone_gaps, tone_seconds = len(heard_tone), TONE_SECONDS
        gaps, music_seconds = 0, 0.0
        for busy in [False] * quiet_runs + [True] * busy_runs:
            load = BusyCores() if busy else None
            try:
                run = sound_server.TitleRun(server, x, folder)
            finally:
                if load:
                    load.close()
            if run.code != 0:
                notes.append(f"{kind}: titleshow ended with {run.code}: {run.err[-200:]!r}")
                continue
            try:
                heard = sound_server.TitleAnalysis(run.recording, run.samples, run.changes, render48)
            except (IndexError, ValueError) as failed:  # no sound, or no fade seen
                notes.append(f"{kind}: a run could not be analysed ({failed})")
                continue
            if busy:
                gaps += len(heard.gaps)
                music_seconds += (heard.fade_start - heard.music_start) / sound_server.RECORD_RATE
                continue
            if heard.lag_measured:
                lags.append(heard.lag)
            else:
                notes.append(f"{kind}: one run's fade did not match the picture's steps (fit {heard.fit_error:.4f})")
            if run.start_latency is not None:
                starts.append(run.start_latency)
            shown = next((t for t, v in run.changes if sound_server.brightness(v) ==
                          max(sound_server.brightness(c) for _, c in run.changes)), None)
            if shown is not None:
                held = (shown + HELD_AFTER_SHOW, heard.steps[0] - HELD_BEFORE_FADE)
                share = run.cpu_share(*held)
                if share is not None:
                    cpu.append(share)
                woke = run.wakes_per_second(*held)
                if woke is not None:
                    wakes.append(woke)
        if lags:
            worst = max(lags, key=abs)
            rows.append((f"{kind}: fade heard after the picture's steps ({len(lags)} runs)",
                         f"median {statistics.median(lags) * 1000:.1f} ms, worst {worst * 1000:.1f} ms", "0 ms",
                         "—", "within 15 ms", yes_no(all(abs(lag) <= FADE_GOAL for lag in lags))))
        if busy_runs and music_seconds:
            per_minute = gaps * 60 / music_seconds
            reference = (f"pacat's tone: {tone_gaps * 60 / tone_seconds:.1f} a minute" if tone_seconds
                         else "0")
            rows.append((f"{kind}: gaps of silence, every core busy ({busy_runs} runs)",
                         f"{per_minute:.1f} a minute ({gaps} in {music_seconds:.0f} s)", reference, "—", "0",
                         yes_no(gaps == 0)))
        if starts:
            rows.append((f"{kind}: start latency (window map to first sound)",
                         f"median {statistics.median(starts) * 1000:.0f} ms", "—", "—", "—", "—"))
        if cpu:
            share = statistics.median(cpu)
            rows.append((f"{kind}: titleshow CPU, held picture with music", f"{share * 100:.2f}% of a core",
                         "1 core", f"{share:.4f}", "≤ 1% of a core", yes_no(share <= CPU_GOAL)))
        if wakes:
            rows.append((f"{kind}: titleshow's context switches, held picture with music",
                         f"median {statistics.median(wakes):.0f} a second, all threads", "—", "—", "—", "—"))
    finally:
        x.close()
        server.close()
    return rows, notes


def audio_rows(build, quick=False):
    """The rows and notes of every server that can be started here."""
    harness, sound_server = _import_helpers(Path(build).resolve())
    quiet_runs, busy_runs = (1, 1) if quick else (5, 5)
    rows, notes = [], []
    work = Path(tempfile.mkdtemp(prefix="qm-audio-bench-"))
    try:
        for kind in sound_server.KINDS:
            got_rows, got_notes = _measure_server(kind, harness, sound_server, quiet_runs, busy_runs, work)
            rows += got_rows
            notes += got_notes
    finally:
        shutil.rmtree(work, ignore_errors=True)
    notes.append("audio: titleshow plays through libpulse on pulseaudio and pipewire-pulse (a 200 ms queue, written "
                 "again over when the volume changes), and through SDL's PipeWire output (10 ms blocks) on "
                 "pipewire-native")
    notes.append("audio: the gaps' reference is the server's own: a plain tone played by pacat with a 100 ms "
                 "buffer while every core is busy, recorded the same way")
    notes.append("audio: the sound's time is the null sink monitor's, stamped as parec's chunks arrive; the "
                 "picture's is the first poll of the X screen that shows a step (both a little late, not early)")
    return rows, notes


def main(argv):
    args = [a for a in argv if not a.startswith("-")]
    if len(args) != 1:
        print("usage: audio_bench.py BUILD [--quick]", file=sys.stderr)
        return 2
    rows, notes = audio_rows(args[0], quick="--quick" in argv)
    print("| measure | value | ideal/reference | ratio | goal | meets goal |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    for note in notes:
        print(f"- {note}")
    return 0 if rows else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
