"""logoshow's fades on each kind of Linux desktop: X11 with shared memory, X11 where the server cannot attach it (an
Xvfb without MIT-SHM, and the program in an IPC namespace of its own), XWayland and native Wayland under Weston
(tests/e2e/weston.py: its X11 backend in a private Xvfb, pixman), and both again under sway (tests/e2e/sway.py: its
headless backend, pixman). Fullscreen, so the picture lies where the outer Xvfb shows it; the screen is watched there
by the X server's DAMAGE events, as for the other fade rows, and on sway's output by each frame it presented.

    rows, notes = desktop_rows(bench, bm)   # bench: benchmark.Bench; bm: the benchmark module, for its helpers
"""

import os
import shutil
import statistics
import subprocess

from sway import Sway, SwayUnavailable, WatchFailed
from weston import Weston, WestonUnavailable

SIZES = [("1600×1200 fullscreen", (1600, 1200)), ("3840×2160 fullscreen", (3840, 2160))]
CONDITIONS = ["quiet", "2 cores"]
DESKTOPS = ["X11, shared memory", "X11, no MIT-SHM", "X11, own IPC namespace", "XWayland", "Wayland",
            "XWayland, sway", "Wayland, sway"]
# sway's headless output refreshes faster than the fades' 70 Hz, so that what it shows is bounded by the programs
# and the compositor's drawing; a 60 Hz display cannot show more than 55 of a fade's 64 steps, whatever draws them.
SWAY_REFRESH = 144
REFERENCE = "X11, shared memory"
# The goal of each desktop's CPU a frame against the X11 shared-memory path's at the same size; under sway the same
# as under Weston.
GOALS = {"X11, no MIT-SHM": 2.0, "X11, own IPC namespace": 2.0, "XWayland": 1.5, "Wayland": 1.5}
LEAST_STEPS = 60  # of each fade's 64, at 4K on two cores


def ipc_prefix():
    """unshare's command for an IPC namespace of the program's own, or None where the machine refuses one."""
    if not shutil.which("unshare"):
        return None
    command = ["unshare", "--ipc"] if os.geteuid() == 0 else ["unshare", "-r", "--ipc"]
    if subprocess.run([*command, "true"], capture_output=True, timeout=60).returncode != 0:
        return None
    return command


def desktop_run(bench, bm, desktop, screen, condition):
    """One run of logoshow fullscreen on that desktop: the fades as seen, and what a frame cost."""
    folder, px, py, channel = bench.logo_folder()
    pin = ["taskset", "-c", ",".join(map(str, sorted(os.sched_getaffinity(0))[:2]))] if condition == "2 cores" \
        else []
    prefix = list(pin)
    if desktop.endswith(", sway"):
        return sway_run(bench, bm, desktop, screen, pin, folder, px, py, channel)
    compositor = server = None
    try:
        if desktop in ("XWayland", "Wayland"):
            compositor = Weston(*screen, xwayland=desktop == "XWayland", command_prefix=pin)
            watched = compositor.outer.display
            env = compositor.env(native=desktop == "Wayland")
            env["SDL_AUDIODRIVER"] = "dummy"
        else:
            extra = ("-extension", "MIT-SHM") if desktop == "X11, no MIT-SHM" else ()
            server = bm.XServer(*screen, window_manager=True, command_prefix=pin, extra_args=extra)
            watched = server.display
            env = server.env()
            if desktop == "X11, own IPC namespace":
                prefix += ipc_prefix()
        result = bench.watch_logo(folder, watched, env, prefix, (0, 0, *screen), px, py, channel)
    finally:
        if compositor:
            compositor.close()
        if server:
            server.close()
    return result


def sway_run(bench, bm, desktop, screen, pin, folder, px, py, channel):
    """logoshow fullscreen on sway's output, watched frame by frame at the presentation of each."""
    with Sway(*screen, refresh=SWAY_REFRESH, command_prefix=pin, watcher=bench.bin / "screen_watch") as sway:
        frame_log = sway.runtime_dir / "frames.txt"
        env = dict(sway.env(native=desktop == "Wayland, sway"), QM_FRAME_LOG=str(frame_log), QM_FULLSCREEN="1",
                   SDL_AUDIODRIVER="dummy")
        try:
            watch = sway.watch(*bm.window_point(screen, px, py))
        except WatchFailed as error:
            raise bm.MeasureError(str(error)) from error
        try:
            times_before = bm.cpu_times()
            command = sway.client_command(bm.harness.program_command("logoshow"))
            child = bm.Child(pin + command, folder, bm.harness.program_env(env))
            try:
                child.wait()
            finally:
                child.kill()
            stolen = bm.stolen_share(times_before, bm.cpu_times())
        finally:
            watch.close()
        return bm.logo_result(watch.shown(), channel, frame_log, stolen)


def run_again_once(bench, bm, desktop, screen, condition, notes):
    """A run, taken once more when the watcher missed a step: on a machine far busier than its cores a poll of the
    screen can come too late for the last step of a fade. A program that fails fails twice."""
    try:
        return desktop_run(bench, bm, desktop, screen, condition)
    except bm.MeasureError as error:
        notes.append(f"{desktop}, {screen[0]}×{screen[1]}, {condition}: taken again after: {error}")
        return desktop_run(bench, bm, desktop, screen, condition)


def desktop_rows(bench, bm):
    sizes = SIZES[:1] if bench.quick else SIZES
    conditions = CONDITIONS[:1] if bench.quick else CONDITIONS
    runs = 1 if bench.quick else 3
    notes = []
    desktops = list(DESKTOPS)
    if ipc_prefix() is None:
        desktops.remove("X11, own IPC namespace")
        notes.append("X11 in an IPC namespace of its own was not measured: this machine refuses unshare --ipc")
    results = {}
    for label, screen in sizes:
        for condition in conditions:
            if condition == "2 cores" and len(os.sched_getaffinity(0)) < 2:
                continue
            for desktop in desktops:
                try:
                    results[(label, condition, desktop)] = [
                        run_again_once(bench, bm, desktop, screen, condition, notes) for _ in range(runs)]
                except (WestonUnavailable, SwayUnavailable) as reason:
                    note = f"{desktop} was not measured: its compositor cannot start here ({reason})"
                    if note not in notes:
                        notes.append(note)
                except bm.MeasureError as error:
                    bench.problems.append(f"{desktop}, {label}, {condition}: {error}")
    rows = []
    for (label, condition, desktop), runs_seen in results.items():
        cpu = statistics.median(r["cpu_ms"] for r in runs_seen)
        reference = results.get((label, condition, REFERENCE))
        ratio = cpu / statistics.median(r["cpu_ms"] for r in reference) if reference else float("nan")
        shown_in = min(r["shown_in"] for r in runs_seen)
        shown_out = min(r["shown_out"] for r in runs_seen)
        goal = GOALS.get(desktop.removesuffix(", sway"))
        meets = ratio <= goal if goal else True
        if label.startswith("3840") and condition == "2 cores":
            meets = meets and min(shown_in, shown_out) >= LEAST_STEPS
        rows.append((desktop, label, condition, f"{cpu:.2f} ms", "—" if desktop == REFERENCE else f"{ratio:.2f}",
                     f"{shown_in} / {bm.FADE_STEPS - shown_in}", f"{shown_out} / {bm.FADE_STEPS - shown_out}",
                     f"{statistics.mean(r['fade_in'] for r in runs_seen) * 1000:.1f} ms",
                     f"{statistics.mean(r['fade_out'] for r in runs_seen) * 1000:.1f} ms",
                     runs_seen[0]["shown_by"], f"{max(r['stolen'] for r in runs_seen) * 100:.0f}%", bm.yes_no(meets)))
    notes.append(f"desktops: {runs} run(s) a row; CPU a frame is the median run's, frames shown the worst run's; goal: "
                 "at most 1.5× the X11 shared-memory path's CPU a frame at the same size (2× without shared memory), "
                 f"and at 3840×2160 on two cores at least {LEAST_STEPS} of each fade's 64 steps shown")
    return rows, notes
