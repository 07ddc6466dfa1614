"""Measures the intro programs in a private X server and prints a markdown table of ratios.

    benchmark.py BUILD_DIR [--quick] [--bare PATH]

What is measured, and how:

- The screen is watched with XGetImage of one pixel of the root window (libX11 through ctypes), where a
  chosen pixel of the program's picture lies, in a loop of about half a millisecond a sample: every
  palette step of a fade is seen. (ImageMagick's `import` takes some 50 ms a sample, more than three
  refreshes.) The root window is painted grey first, a colour the programs never show, so the program's
  first frame is told from its freshly mapped window (SDL gives windows no background) and from the end.
  SDL maps a window, drops it and maps another one to give it an OpenGL visual; the sampling follows the
  last window mapped.
- The pixel is chosen from the data files: one whose brightest component is as bright as the picture has
  it (63 in the sample set) and the same in the pixels around it, so the smooth scaling of the window does
  not blend it. Its level (0..63) is read back from the shown value.
- logoshow's fades are timed by the X server where it has the DAMAGE extension: each drawing that touches the
  watched pixel sends an event with the server's time (ms), and the pixel is read after it (the request serials
  tell which drawing a read saw). Polling, as for the other programs, times a change when the watcher gets its
  turn in the same busy server, which adds its own jitter under load.
- Fades: a fade step is one level of that component, so a fade-in from level 1 to level V takes V-1 steps
  and the time of 64 steps is (t(V) - t(1)) * 64 / (V-1); the fade-out likewise from V-1 down to 0.
- logoshow's hold: from the last step of the fade-in (the full-brightness frame plus the 64-V steps that
  change nothing at that pixel) to the first frame of the fade-out.
- titleshow's waits: from the first frame in colour 0 of the title palette to the first frame of the
  picture, and from there to the first frame of the fade-out.
- First frame: from just before the process is started to the first frame drawn in its window (the
  window exists, is mapped and shows a frame), against the bare SDL2 program; the time the window was
  mapped is noted as well.
- CPU: utime+stime from /proc/PID/stat over a stretch of the run, as a share of one core.
- Peak memory: ru_maxrss of the child from wait4().
- Mixing: seconds of music in the WAV modrender writes per second of its user+sys CPU time (wait4()).

The numbers are reported, never judged: the exit code is 0 whatever they are, and non-zero only when a
measurement could not be made at all.
"""

import argparse
import ctypes
import ctypes.util
import datetime
import os
import platform
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import wave
from pathlib import Path

import numpy as np

# The test harness's X server and data set serve the benchmark too.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
import harness  # noqa: E402
from harness import DATA_FILES, HEIGHT, WIDTH, WINDOW_TIMEOUT  # noqa: E402

REFRESH_HZ = 25175000.0 / (800.0 * 449.0)  # 70.086 Hz
TICK = 65536 / 1193182  # seconds
FADE_STEPS = 64
RUN_TIMEOUT = 60
CLK_TCK = os.sysconf("SC_CLK_TCK")


class MeasureError(Exception):
    pass


# --- libX11 through ctypes ---------------------------------------------------------------------------------

class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


MAP_NOTIFY = 19
QUEUED_ALREADY, QUEUED_AFTER_READING = 0, 1
# The root window's colour: no colour the programs show, so a window not drawn yet (SDL gives its windows no
# background) and a window gone are told from the program's frames.
BACKGROUND = 0x7F7F7F
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF

_ERROR_HANDLER_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


@_ERROR_HANDLER_TYPE
def _ignore_x_error(_display, _event):
    # A window that goes away between two samples gives BadDrawable or BadMatch: that sample is just missing.
    return 0


class XClient:
    """One connection to the X server: the map events of top-level windows and single-pixel reads."""

    def __init__(self, display_name):
        path = ctypes.util.find_library("X11") or "libX11.so.6"
        x = ctypes.CDLL(path)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XEventsQueued.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        x.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetPixel.restype = ctypes.c_ulong
        x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.c_void_p]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler(_ignore_x_error)
        self.x = x
        self.display = x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise MeasureError(f"cannot connect to {display_name}")
        self.root = x.XDefaultRootWindow(self.display)
        x.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x.XSetWindowBackground(self.display, self.root, BACKGROUND)
        x.XClearWindow(self.display, self.root)
        x.XSync(self.display, 0)
        self.fd = x.XConnectionNumber(self.display)

    def drain(self):
        event = XEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))

    def name(self, window):
        text = ctypes.c_char_p()
        if not self.x.XFetchName(self.display, window, ctypes.byref(text)) or not text.value:
            return None
        value = text.value.decode(errors="replace")
        self.x.XFree(text)
        return value

    def take_maps(self, title, read=True):
        """The windows of this title mapped since the last call: [(time, window)]. With read, what the server
        has sent is read first; without, only what the last replies brought along is looked at."""
        event = XEvent()
        maps = []
        while self.x.XEventsQueued(self.display, QUEUED_AFTER_READING if read else QUEUED_ALREADY):
            self.x.XNextEvent(self.display, ctypes.byref(event))
            if event.type == MAP_NOTIFY:
                seen = time.monotonic()
                window = ctypes.c_ulong.from_buffer(event, 40).value  # XMapEvent.window
                if self.name(window) == title:
                    maps.append((seen, window))
        return maps

    def wait_map(self, title, child, timeout=WINDOW_TIMEOUT):
        """Waits for a top-level window of the given title to be mapped: (time, window, geometry)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for seen, window in self.take_maps(title):
                geometry = self.geometry(window)
                if geometry:
                    return seen, window, geometry
            if child.exited():
                raise MeasureError(f"{title}: ended with {child.status_text()} before its window was mapped")
            select.select([self.fd], [], [], 0.002)
        raise MeasureError(f"{title}: no window within {timeout} s")

    def geometry(self, window):
        """(x, y, width, height) of a top-level window, or None when it is gone."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.x.XGetGeometry(self.display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                   ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
            return None
        return x.value + border.value, y.value + border.value, w.value, h.value

    def pixel(self, px, py):
        """The screen's pixel as 0xRRGGBB (read from the root window: what is shown there)."""
        image = self.x.XGetImage(self.display, self.root, px, py, 1, 1, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        value = self.x.XGetPixel(image, 0, 0)
        self.x.XDestroyImage(image)
        return value & 0xFFFFFF

    def close(self):
        self.x.XCloseDisplay(self.display)


# --- the X server and the programs -------------------------------------------------------------------------

class XServer(harness.XServer):
    """The tests' private Xvfb, with the sound going where a measure wants it."""

    def env(self, audio_file=None):
        env = super().env()
        env.pop("WAYLAND_DISPLAY", None)
        if audio_file:
            env["SDL_AUDIODRIVER"] = "disk"
            env["SDL_DISKAUDIOFILE"] = str(audio_file)
        else:
            env["SDL_AUDIODRIVER"] = "dummy"
        return env


class Child:
    """A started program, reaped with wait4() so that its resource usage is kept."""

    def __init__(self, command, cwd, env):
        self.started = time.monotonic()
        self.proc = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid
        self.status = None
        self.rusage = None

    def exited(self):
        if self.status is None:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self._reaped(status, rusage)
        return self.status is not None

    def _reaped(self, status, rusage):
        self.status, self.rusage = status, rusage
        self.proc.returncode = os.waitstatus_to_exitcode(status)  # Popen must not wait for it again

    def wait(self, timeout=RUN_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.exited():
            if time.monotonic() > deadline:
                self.kill()
                raise MeasureError(f"{self.proc.args[0]}: still running after {timeout} s")
            time.sleep(0.01)
        return self.proc.returncode

    def terminate(self):
        if not self.exited():
            os.kill(self.pid, signal.SIGTERM)
        return self.wait()

    def kill(self):
        if not self.exited():
            os.kill(self.pid, signal.SIGKILL)
            pid, status, rusage = os.wait4(self.pid, 0)
            self._reaped(status, rusage)

    def cpu_seconds(self):
        """utime+stime so far, from /proc/PID/stat."""
        text = Path(f"/proc/{self.pid}/stat").read_text()
        fields = text[text.rfind(")") + 2:].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK

    def status_text(self):
        return f"exit code {self.proc.returncode}"

    def max_rss_mib(self):
        return self.rusage.ru_maxrss / 1024


# --- pictures ----------------------------------------------------------------------------------------------

def level_to_value(level):
    return (level * 255 + 31) // 63


VALUE_TO_LEVEL = {level_to_value(k): k for k in range(64)}


def value_level(value):
    """The 6-bit level a shown 8-bit value stands for (the nearest one)."""
    if value in VALUE_TO_LEVEL:
        return VALUE_TO_LEVEL[value]
    return int(round(value * 63 / 255))


def picture_levels(folder, picture, palette):
    """The picture's indices and its palette's levels (256 x 3, 0..63)."""
    return harness.picture_indices(folder, picture), harness.palette_levels(folder, palette)


def choose_pixel(indices, levels, avoid=None):
    """A picture pixel whose brightest component is as bright as the picture has it, with that component the
    same in the eight pixels around it (so the smooth scaling of the window does not blend it with other
    levels): (x, y, channel, level). With `avoid` (a colour's levels), that component differs from avoid's."""
    best = None
    for channel in range(3):
        plane = levels[indices, channel].astype(int)
        plane[indices == 255] = -1  # colour 255 is never uploaded
        centre = plane[1:-1, 1:-1]
        uniform = np.ones_like(centre, dtype=bool)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                uniform &= plane[1 + dy:HEIGHT - 1 + dy, 1 + dx:WIDTH - 1 + dx] == centre
        if avoid is not None:
            uniform &= centre != avoid[channel]
        score = np.where(uniform, centre, -1)
        top = int(score.max())
        if top <= 0 or (best is not None and top <= best[3]):
            continue
        ys, xs = np.nonzero(score == top)
        ys, xs = ys + 1, xs + 1
        # Of the equals, the one nearest the centre of the picture.
        pick = int(np.argmin((xs - WIDTH / 2) ** 2 + (ys - HEIGHT / 2) ** 2))
        best = (int(xs[pick]), int(ys[pick]), channel, top)
    if best is None:
        raise MeasureError("no pixel of the picture suits the measurement")
    return best


def window_point(size, x, y):
    """Where the centre of picture pixel (x, y) lies in a window of this size (4:3, letterboxed)."""
    left, top, w, h = harness.letterbox(*size)
    return int(left + (x + 0.5) * w / WIDTH), int(top + (y + 0.5) * h / HEIGHT)


def channel_of(value, channel):
    return (value >> (16 - 8 * channel)) & 0xFF


class PixelWatch:
    """Samples the screen where one picture pixel of a program's window lies, until the program ends; keeps
    the samples where the value changed, with None for the root window's colour (nothing of the program).
    A window the program maps anew (SDL does so once to give it an OpenGL visual) is followed."""

    def __init__(self, client, title, child, geometry, picture_xy=None, gap=0.0002):
        self.client, self.title, self.child, self.gap = client, title, child, gap
        self.picture_xy = picture_xy
        self.maps = []  # (time, window) of the later windows
        self.changes = []  # (time, value)
        self.samples = 0
        self.first = self.last = None
        self.aim(geometry)

    def aim(self, geometry):
        x, y, width, height = geometry
        if self.picture_xy is None:
            px, py = width // 2, height // 2
        else:
            px, py = window_point((width, height), *self.picture_xy)
        self.point = x + px, y + py

    def run(self, until=None, on_sample=None, timeout=RUN_TIMEOUT):
        """Until the program ends or until(changes) says so."""
        deadline = time.monotonic() + timeout
        previous = -1
        while True:
            value = self.client.pixel(*self.point)
            now = time.monotonic()
            for seen, window in self.client.take_maps(self.title, read=False):
                geometry = self.client.geometry(window)
                if geometry:
                    self.maps.append((seen, window))
                    self.aim(geometry)
            if value == BACKGROUND:
                value = None
            self.samples += 1
            if self.first is None:
                self.first = now
            self.last = now
            if value != previous:
                self.changes.append((now, value))
                previous = value
                if until and until(self.changes):
                    return
            if on_sample:
                on_sample(now)
            if now > deadline or (self.samples % 64 == 0 and self.child.exited()):
                break
            time.sleep(self.gap)

    def shown(self):
        """The changes to a colour of the program's."""
        return [(t, v) for t, v in self.changes if v is not None]

    def interval_ms(self):
        if self.samples < 2:
            return float("nan")
        return (self.last - self.first) / (self.samples - 1) * 1000


class DamageEvent(ctypes.Structure):
    """XDamageNotifyEvent, read from an XEvent: the server's time of a change to the screen's pixels."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("geometry", ctypes.c_short * 4)]


class DamageWatch:
    """The screen's changes where one pixel lies, timed by the X server itself: a DamageNotify event carries the
    server's time (in ms) of each drawing that touched the root window or a window in it, so a change is timed
    when the screen's pixels changed, not when a watcher polling through the same busy server got its turn. The
    pixel is read after each change; the request serials tell which change a read saw. None where the server
    has no DAMAGE extension."""

    @staticmethod
    def open(display_name, point):
        path = ctypes.util.find_library("Xdamage")
        if not path:
            return None
        watch = DamageWatch(display_name, point, ctypes.CDLL(path))
        return watch if watch.event_base is not None else None

    def __init__(self, display_name, point, damage):
        self.client = XClient(display_name)
        x = self.client.x
        x.XNextRequest.restype = ctypes.c_ulong
        x.XNextRequest.argtypes = [ctypes.c_void_p]
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        self.event_base = None
        if damage.XDamageQueryExtension(self.client.display, ctypes.byref(event_base), ctypes.byref(error_base)):
            self.event_base = event_base.value
            damage.XDamageCreate(self.client.display, self.client.root, 0)  # each drawing reported raw
            x.XSync(self.client.display, 0)
        self.point = point
        self.changes = []  # (server seconds, value)

    def _damage_events(self):
        """[(serial, server ms)] of the queued damage that covers the point."""
        x, display = self.client.x, self.client.display
        raw, found = XEvent(), []
        event = DamageEvent.from_buffer(raw)
        px, py = self.point or (-1, -1)
        while x.XPending(display):
            x.XNextEvent(display, ctypes.byref(raw))
            if event.type == self.event_base and event.x <= px < event.x + event.width and \
                    event.y <= py < event.y + event.height:
                found.append((event.serial, event.timestamp))
        return found

    def run(self, child, timeout=RUN_TIMEOUT):
        deadline = time.monotonic() + timeout
        fd = self.client.fd
        unread = None  # server ms of the newest change not yet read
        previous = -1
        while time.monotonic() < deadline:
            if unread is None:
                if child.exited():
                    break
                select.select([fd], [], [], 0.05)
                found = self._damage_events()
                if not found:
                    continue
                unread = found[-1][1]
            serial = self.client.x.XNextRequest(self.client.display)
            value = self.client.pixel(*self.point)
            seen, unread = unread, None
            for event_serial, stamp in self._damage_events():
                if event_serial < serial:
                    seen = stamp  # drawn before the read: the value read is this change's
                else:
                    unread = stamp  # drawn after it: read again
            if value == BACKGROUND:
                value = None
            if value != previous:
                self.changes.append((seen / 1000.0, value))
                previous = value

    def shown(self):
        return [(t, v) for t, v in self.changes if v is not None]

    def close(self):
        self.client.close()


# --- logoshow's fades as seen on the screen ----------------------------------------------------------------

FADE_SIZES = [  # (label, screen, fullscreen)
    ("960×720 window", (1280, 1024), False),
    ("1280×960 window", (1600, 1200), False),
    ("1920×1080 fullscreen", (1920, 1080), True),
    ("3840×2160 fullscreen", (3840, 2160), True),
]
CONDITIONS = ["quiet", "2 cores", "all cores busy"]
# Under Wine, beside the Linux rows of the same sizes.
WINE_FADE_SIZES = FADE_SIZES[1:3]


def fades_seen(seen):
    """The two fades and the hold from the levels one pixel showed, [(time, level)], when its component is 64
    in the palette: 0, then 1..63 and 0 (fade-in steps 1..64), the hold at 0, then 63..0 (fade-out steps 1..64).
    A fade's 64 steps take (last - first) * 64 / (steps between them); a frame the screen dropped is a step
    that was never seen."""
    rise = next((i for i, (_, level) in enumerate(seen) if level > 0), None)
    if rise is None:
        raise MeasureError("logoshow: the fade-in was not seen")
    top = next((i for i in range(rise, len(seen)) if seen[i][1] == 0), None)
    if top is None:
        raise MeasureError("logoshow: step 64 of the fade-in was not seen")
    fall = next((i for i in range(top, len(seen)) if seen[i][1] > 0), None)
    if fall is None:
        raise MeasureError("logoshow: the fade-out was not seen")
    # The fade-out ends at 0; where a compositor had no time for its last steps before the window went, at the
    # last level before its desktop shows again there (a level that rises).
    end = next((i for i in range(fall + 1, len(seen)) if seen[i][1] == 0 or seen[i][1] > seen[i - 1][1]), None)
    if end is None:
        raise MeasureError("logoshow: the end of the fade-out was not seen")
    if seen[end][1] != 0:
        end -= 1
    first_in, first_out = seen[rise][1], seen[fall][1]
    fade_in = (seen[top][0] - seen[rise][0]) * FADE_STEPS / (FADE_STEPS - first_in)
    fade_out = (seen[end][0] - seen[fall][0]) * FADE_STEPS / max(first_out - seen[end][1], 1)
    # The hold runs from step 64 of the fade-in to step 1 of the fade-out.
    hold = seen[fall][0] - seen[top][0] - (FADE_STEPS - 1 - first_out) / REFRESH_HZ
    return {"fade_in": fade_in, "fade_out": fade_out, "hold": hold,
            "shown_in": top - rise + 1, "shown_out": end - fall + 1}


def logo_result(shown, channel, frame_log, stolen):
    """logoshow's fades from what the watched pixel showed, [(seconds, 0xRRGGBB)], and what its frames cost from
    its frame log."""
    seen = [(t, value_level(channel_of(v, channel))) for t, v in shown]
    # The program's first frame is black: what a compositor showed there before it (its desktop) is not the
    # program's.
    first_black = next((i for i, (_, level) in enumerate(seen) if level == 0), 0)
    result = fades_seen(seen[first_black:])
    stats = dict(line.split(" ", 1) for line in frame_log.read_text().splitlines())
    frames = max(int(stats["frames"]), 1)
    result.update(path=stats["path"], cpu_ms=float(stats["cpu_seconds"]) * 1000 / frames,
                  wall_ms=float(stats["wall_seconds"]) * 1000 / frames, stolen=stolen,
                  shown_by=stats.get("shown_by", stats["path"]), drawn=frames)
    return result


def start_burners():
    """Every core busy with other work: a busy loop a core, at normal priority."""
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in os.sched_getaffinity(0)]


def stop_burners(burners):
    for burner in burners:
        burner.kill()
        burner.wait()


def cpu_times():
    """(stolen, all) of the machine's CPU time so far, in clock ticks: a virtual machine's host may run other
    guests on its cores, and time it takes away shows as steal. None where /proc/stat says nothing of it."""
    try:
        fields = Path("/proc/stat").read_text().split("\n", 1)[0].split()[1:]
    except OSError:
        return None
    if len(fields) < 8:
        return None
    ticks = [int(f) for f in fields[:8]]
    return ticks[7], sum(ticks)


def stolen_share(before, after):
    if before is None or after is None or after[1] <= before[1]:
        return float("nan")
    return (after[0] - before[0]) / (after[1] - before[1])


def time_row(label, condition, results):
    fade_ideal = FADE_STEPS / REFRESH_HZ
    hold_ideal = 36 * TICK

    def mean(key):
        return statistics.mean(r[key] for r in results)

    def worst_ratio(key, ideal):
        return max((r[key] / ideal for r in results), key=lambda ratio: abs(ratio - 1))

    ratios = [worst_ratio("fade_in", fade_ideal), worst_ratio("fade_out", fade_ideal), worst_ratio("hold", hold_ideal)]
    meets = all(abs(ratio - 1) <= 0.01 for ratio in ratios)
    shown_in, shown_out = min(r["shown_in"] for r in results), min(r["shown_out"] for r in results)
    return (label, condition, f"{mean('fade_in') * 1000:.1f} ms ({ratios[0]:.4f})",
            f"{mean('fade_out') * 1000:.1f} ms ({ratios[1]:.4f})", f"{mean('hold') / TICK:.2f} ticks ({ratios[2]:.4f})",
            f"{shown_in} / {FADE_STEPS - shown_in}", f"{shown_out} / {FADE_STEPS - shown_out}",
            f"{statistics.median(r['cpu_ms'] for r in results):.2f} ms ({results[0]['path']})",
            f"{statistics.median(r['wall_ms'] for r in results):.2f} ms",
            f"{max(r['stolen'] for r in results) * 100:.0f}%", yes_no(meets))


# --- the measurements --------------------------------------------------------------------------------------

class Bench:
    def __init__(self, build, quick, bare):
        self.build = build
        self.bin = build / "bin"
        self.data = build / "data"
        self.quick = quick
        self.bare = bare
        self.rows = []
        self.problems = []
        self.notes = []
        self.poll_ms = []
        self.work = Path(tempfile.mkdtemp(prefix="qm-bench-"))
        self.x = XServer()
        self.client = XClient(self.x.display)
        self.memory = {}
        self.first_frame = {}
        self.time_rows = []
        self.frame_costs = []
        self.wake_lines = []  # how late the machine wakes a thread that asked for a time, per condition
        self.fade_instrument = None  # how logoshow's fades were timed: "damage" or "polling"
        self.desktop_rows = []

    def close(self):
        self.client.close()
        self.x.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def folder(self, name, config=None):
        path = self.work / name
        if path.exists():
            shutil.rmtree(path)
        path.mkdir()
        for file in DATA_FILES:
            shutil.copy(self.data / file, path / file)
        if config is not None:
            (path / "QM.CFG").write_bytes(config)
        return path

    def start(self, program, folder, audio_file=None):
        self.client.drain()
        return Child(harness.program_command(program), folder, harness.program_env(self.x.env(audio_file)))

    def attempt(self, what, function):
        try:
            function()
        except MeasureError as error:
            self.problems.append(f"{what}: {error}")
        except Exception as error:  # a broken measurement must not hide the others
            self.problems.append(f"{what}: {type(error).__name__}: {error}")

    def watch(self, child, title, picture_xy=None):
        """Waits for the program's window; a PixelWatch on it (at its centre without picture_xy)."""
        mapped, _, geometry = self.client.wait_map(title, child)
        watch = PixelWatch(self.client, title, child, geometry, picture_xy)
        watch.maps.append((mapped, None))
        return watch

    # How late the machine itself wakes a sleeping thread, quiet and with every core busy: no program on it can
    # keep time better than this.
    def wake_floor(self):
        probe = self.bin / "wake_probe"
        if not probe.exists():
            self.notes.append("the machine's wake-up delays were not measured: no wake_probe in the build")
            return
        seconds = 2 if self.quick else 10
        for condition in ["quiet", "all cores busy"]:
            burners = start_burners() if condition == "all cores busy" else []
            before = cpu_times()
            try:
                out = subprocess.run([str(probe), str(seconds)], capture_output=True, text=True, check=True,
                                     timeout=seconds + 30).stdout.split()
            finally:
                stop_burners(burners)
            stolen = stolen_share(before, cpu_times())
            worst, p999, late_per_minute = (float(v) for v in out[:3])
            self.wake_lines.append(f"{condition}: worst {worst:.1f} ms, 99.9% within {p999:.1f} ms, "
                                   f"{late_per_minute:.1f} wakes a minute a core later than 9 ms; "
                                   f"host's steal {stolen * 100:.0f}%")

    # logoshow's fades and hold at every screen size, on a quiet machine, on two cores and with every core busy.
    def vga_time(self):
        sizes = WINE_FADE_SIZES if harness.WINE else FADE_SIZES
        sizes = sizes[:1] if self.quick else sizes
        conditions = CONDITIONS[:1] if self.quick else CONDITIONS
        runs = 1 if self.quick else 3
        for label, screen, fullscreen in sizes:
            for condition in conditions:
                if condition == "2 cores" and len(os.sched_getaffinity(0)) < 2:
                    continue
                results = [self.logo_run(screen, fullscreen, condition) for _ in range(runs)]
                self.time_rows.append(time_row(label, condition, results))
            if self.fade_instrument == "damage":
                note = ("logoshow's fades are timed by the X server: the time of each DamageNotify at the watched pixel "
                        "(ms), the pixel read after it")
            else:
                note = "logoshow's fades are timed by polling the watched pixel (the server has no DAMAGE extension)"
            if note not in self.notes:
                self.notes.append(note)
            if not self.quick:
                # The path the renderer would take without the CPU path: what one frame costs there.
                result = self.logo_run(screen, fullscreen, "quiet", draw="gpu")
                self.frame_costs.append((label, result["path"], result["cpu_ms"], result["wall_ms"]))

    def logo_folder(self):
        """The sample set with the watched colour's brightest component set to 64: the DAC keeps six bits, so
        that pixel changes at every one of the 64 steps of both fades (step 64 of the fade-in shows as 0)."""
        folder = self.folder("logo", b"OFF")
        indices, levels = picture_levels(folder, "kvx.scr", "kvx.clr")
        px, py, channel, _ = choose_pixel(indices, levels)
        palette = bytearray((folder / "kvx.clr").read_bytes())
        palette[3 * int(indices[py, px]) + channel] = FADE_STEPS
        (folder / "kvx.clr").write_bytes(bytes(palette))
        return folder, px, py, channel

    def logo_run(self, screen, fullscreen, condition, draw=None):
        folder, px, py, channel = self.logo_folder()
        pin = ["taskset", "-c", ",".join(map(str, sorted(os.sched_getaffinity(0))[:2]))] if condition == "2 cores" \
            else []
        server = XServer(*screen, window_manager=fullscreen, command_prefix=pin)
        burners = []
        try:
            if condition == "all cores busy":
                burners = start_burners()
            env = server.env()
            if draw:
                env["QM_DRAW"] = draw
            geometry = (0, 0, *screen) if fullscreen else None
            return self.watch_logo(folder, server.display, env, pin, geometry, px, py, channel)
        finally:
            stop_burners(burners)
            server.close()

    def watch_logo(self, folder, display, env, prefix, geometry, px, py, channel):
        """logoshow run from start to end on a display (a command prefix before it, taskset or unshare), its
        fades as the screen showed them, and what its frames cost. geometry is the fullscreen window's; None
        for a window, which is waited for."""
        client = XClient(display)
        frame_log = self.work / "frames.txt"
        env = dict(env, QM_FRAME_LOG=str(frame_log))
        if geometry is not None:
            env["QM_FULLSCREEN"] = "1"
        try:
            client.drain()
            times_before = cpu_times()
            # Made before the program starts, so that no change of the screen goes untimed.
            damage = DamageWatch.open(display, None)
            child = Child(prefix + harness.program_command("logoshow"), folder, harness.program_env(env))
            try:
                if geometry is None:
                    geometry = client.wait_map("QUELMARDA - logoshow", child)[2]
                if damage:
                    inside = window_point(geometry[2:], px, py)
                    damage.point = (geometry[0] + inside[0], geometry[1] + inside[1])
                    damage.run(child)
                    watch = damage
                else:
                    watch = PixelWatch(client, "QUELMARDA - logoshow", child, geometry, (px, py))
                    watch.run()
                    self.poll_ms.append(watch.interval_ms())
                child.wait()
                stolen = stolen_share(times_before, cpu_times())
            finally:
                child.kill()
                if damage:
                    damage.close()
            self.fade_instrument = "damage" if damage else "polling"
            self.memory.setdefault("logoshow", child.max_rss_mib())
        finally:
            client.close()
        return logo_result(watch.shown(), channel, frame_log, stolen)

    # logoshow on each kind of Linux desktop (tools/bench/desktop_bench.py).
    def desktops(self):
        import desktop_bench  # noqa: E402 (beside this file)
        rows, notes = desktop_bench.desktop_rows(self, sys.modules[__name__])
        self.desktop_rows.extend(rows)
        self.notes.extend(notes)

    # titleshow: the two waits, CPU while the music plays, peak memory.
    def titleshow(self):
        runs = 1 if self.quick else 3
        folder = self.folder("title", b"SOUNDBLASTER")
        indices, levels = picture_levels(folder, "dat_000a.scr", "dat_000b.clr")
        colour0 = tuple(int(v) for v in levels[0])
        px, py, channel, top = choose_pixel(indices, levels, avoid=colour0)
        colour0_value = sum(level_to_value(v) << (16 - 8 * c) for c, v in enumerate(colour0))
        wait1, wait2, cpu, rss = [], [], [], []
        audio = self.work / "title.u8"
        for _ in range(runs):
            child = self.start("titleshow", folder, audio_file=audio)
            marks = {}

            def sample_cpu(now, marks=marks, child=child):
                # Over the seven-second wait, half a second in from each end.
                shown = marks.get("picture")
                if shown is None:
                    return
                if "cpu0" not in marks and now >= shown + 0.5:
                    marks["cpu0"] = (now, child.cpu_seconds())
                elif "cpu0" in marks and "cpu1" not in marks and now >= shown + 6.5:
                    marks["cpu1"] = (now, child.cpu_seconds())

            def progress(changes, marks=marks):
                t, value = changes[-1]
                if value is None:
                    return False
                if "colour0" not in marks:
                    if value == colour0_value:
                        marks["colour0"] = t
                elif "picture" not in marks:
                    marks["picture"] = t
                elif "fade" not in marks:
                    marks["fade"] = t
                return False

            try:
                watch = self.watch(child, "QUELMARDA - titleshow", (px, py))
                watch.run(until=progress, on_sample=sample_cpu)
                child.wait()
            finally:
                child.kill()
            self.poll_ms.append(watch.interval_ms())
            rss.append(child.max_rss_mib())
            for mark in ("colour0", "picture", "fade"):
                if mark not in marks:
                    raise MeasureError(f"titleshow: the {mark} frame was not seen at ({px},{py})")
            wait1.append(marks["picture"] - marks["colour0"])
            wait2.append(marks["fade"] - marks["picture"])
            if "cpu1" in marks:
                (t0, c0), (t1, c1) = marks["cpu0"], marks["cpu1"]
                cpu.append((c1 - c0) / (t1 - t0))
        played = audio.stat().st_size if audio.exists() else 0
        self.notes.append(f"titleshow: pixel ({px},{py}), colour 0 is {colour0}; QM.CFG SOUNDBLASTER, "
                          f"SDL_AUDIODRIVER=disk ({played / 1024:.0f} KiB of sound in the last run); {runs} run(s)")
        if played == 0:
            self.problems.append("titleshow: the disk audio driver wrote nothing")
        self.duration_row("titleshow colour 0 to picture, WaitSeconds(2)", wait1, 36 * TICK, "36 ticks")
        self.duration_row("titleshow picture to fade, WaitSeconds(7)", wait2, 126 * TICK, "126 ticks")
        if cpu:
            value = statistics.median(cpu)
            self.rows.append(("titleshow CPU while playing (7 s wait)", f"{value * 100:.1f}% of a core",
                              "1 core", f"{value:.3f}", "—", "—"))
        self.memory["titleshow"] = statistics.median(rss)

    # soundsetup: CPU idle in the menu, peak memory.
    def soundsetup(self):
        idle = 3.0 if self.quick else 10.0
        folder = self.folder("setup")
        indices, levels = picture_levels(folder, "_0000.dat", "_0002.dat")
        px, py, channel, top = choose_pixel(indices, levels)

        def level(changes):
            value = changes[-1][1] if changes else None
            return -1 if value is None else value_level(channel_of(value, channel))

        child = self.start("soundsetup", folder)
        try:
            watch = self.watch(child, "QUELMARDA - soundsetup", (px, py))
            watch.run(until=lambda changes: level(changes) >= top, timeout=10)
            if level(watch.changes) < top:
                raise MeasureError("soundsetup: the fade-in did not reach full brightness")
            time.sleep(0.5)  # past the last fade step
            t0, c0 = time.monotonic(), child.cpu_seconds()
            time.sleep(idle)
            t1, c1 = time.monotonic(), child.cpu_seconds()
            if child.exited():
                raise MeasureError(f"soundsetup: ended with {child.status_text()} in its menu")
            self.notes.append("soundsetup in its menu: " + rendering_of(child.pid))
            child.terminate()
        finally:
            child.kill()
        share = (c1 - c0) / (t1 - t0)
        self.rows.append((f"soundsetup CPU idle in the menu ({idle:.0f} s)", f"{share * 100:.2f}% of a core",
                          "1 core", f"{share:.4f}", "< 3% of a core", yes_no(share < 0.03)))
        self.memory["soundsetup"] = child.max_rss_mib()

    # Start-up: from the process's start to its first frame, ours against the bare program.
    def first_frames(self):
        runs = 1 if self.quick else 10
        programs = [("bare", [str(self.bare), "10"], "bare"), ("logoshow", None, "QUELMARDA - logoshow"),
                    ("titleshow", None, "QUELMARDA - titleshow"), ("soundsetup", None, "QUELMARDA - soundsetup")]
        folder = self.folder("start", b"OFF")
        drawn = {name: [] for name, _, _ in programs}
        mapped = {name: [] for name, _, _ in programs}
        for _ in range(runs):
            for name, command, title in programs:  # interleaved, so drifts of the machine hit all alike
                self.client.drain()
                child = Child(command or [str(self.bin / name)], folder, self.x.env())
                try:
                    watch = self.watch(child, title)
                    watch.run(until=lambda changes: changes[-1][1] is not None, timeout=WINDOW_TIMEOUT)
                finally:
                    child.kill()
                shown = watch.shown()
                if not shown:
                    raise MeasureError(f"{name}: no frame was drawn")
                drawn[name].append(shown[0][0] - child.started)
                # The window that shows the frame: the last one mapped before it.
                mapped[name].append(max(t for t, _ in watch.maps if t <= shown[0][0]) - child.started)
        bare = statistics.median(drawn["bare"])
        for name in ("logoshow", "titleshow", "soundsetup"):
            value = statistics.median(drawn[name])
            ratio = value / bare
            self.rows.append((f"{name} first frame (start to first frame drawn)", spread_ms(drawn[name]),
                              f"bare SDL2: {spread_ms(drawn['bare'])}", f"{ratio:.2f}", "≤ 1.2× bare",
                              yes_no(ratio <= 1.2)))
        bare_mapped = statistics.median(mapped["bare"])
        self.notes.append("start to window mapped (the window the first frame is drawn in), median: " + ", ".join(
            f"{name} {statistics.median(mapped[name]) * 1000:.1f} ms"
            + ("" if name == "bare" else f" ({statistics.median(mapped[name]) / bare_mapped:.2f}× bare)")
            for name, _, _ in programs))

    def bare_memory(self):
        runs = 1 if self.quick else 3
        rss = []
        for _ in range(runs):
            self.client.drain()
            child = Child([str(self.bare), "0.5"], self.work, self.x.env())
            try:
                self.client.wait_map("bare", child)
                child.wait()
            finally:
                child.kill()
            rss.append(child.max_rss_mib())
        self.memory["bare"] = statistics.median(rss)

    def memory_rows(self):
        bare = self.memory.get("bare")
        for name in ("logoshow", "titleshow", "soundsetup"):
            if name not in self.memory or bare is None:
                continue
            value = self.memory[name]
            self.rows.append((f"{name} peak memory (max RSS)", f"{value:.1f} MiB", f"bare SDL2: {bare:.1f} MiB",
                              f"{value / bare:.2f}", "—", "—"))

    # Mixing speed of modrender.
    def mixing(self):
        runs = 1 if self.quick else 5
        module = self.data / "dat_000c.dat"
        for device, label in ((7, "Sound Blaster"), (0, "PC speaker")):
            out = self.work / f"mix{device}.wav"
            cpu = []
            for _ in range(runs):
                child = Child([str(self.bin / "modrender"), str(module), str(out), str(device)], self.work,
                              dict(os.environ))
                code = child.wait(timeout=300)
                if code != 0:
                    raise MeasureError(f"modrender device {device}: exit code {code}")
                cpu.append(child.rusage.ru_utime + child.rusage.ru_stime)
            with wave.open(str(out), "rb") as wav:
                seconds = wav.getnframes() / wav.getframerate()
            median = statistics.median(cpu)
            speed = seconds / max(median, 1e-6)
            spread = f"; {min(cpu) * 1000:.1f}–{max(cpu) * 1000:.1f}, n={runs}" if runs > 1 else ""
            self.rows.append((f"mixing, device {device} ({label})",
                              f"{seconds:.1f} s of music in {median * 1000:.1f} ms CPU (median{spread})",
                              "1× real time", f"{speed:.0f}×", "≥ 1000× real time", yes_no(speed >= 1000)))
        # What the process costs before it mixes anything: started without arguments, it only shows its usage.
        start = []
        for _ in range(runs):
            child = Child([str(self.bin / "modrender")], self.work, dict(os.environ))
            child.wait()
            start.append(child.rusage.ru_utime + child.rusage.ru_stime)
        self.notes.append(f"modrender's CPU time is the whole process's; started without arguments (loading and "
                          f"exiting only) it takes {statistics.median(start) * 1000:.1f} ms")

    # The sound against private PulseAudio and PipeWire servers (tools/bench/audio_bench.py).
    def sound(self):
        import audio_bench  # noqa: E402 (beside this file)
        rows, notes = audio_bench.audio_rows(self.build, self.quick)
        self.rows.extend(tuple(row) for row in rows)
        self.notes.extend(notes)

    def duration_row(self, measure, values, ideal, ideal_text):
        value = statistics.mean(values)
        ratio = value / ideal
        text = f"{value:.4f} s"
        if "tick" in ideal_text:
            text += f" = {value / TICK:.2f} ticks"
        if len(values) > 1:
            text += f" (mean; {min(values):.4f}–{max(values):.4f}, n={len(values)})"
        self.rows.append((measure, text, f"{ideal_text} = {ideal:.4f} s", f"{ratio:.4f}", "within 1%",
                          yes_no(abs(ratio - 1) <= 0.01)))


def rendering_of(pid):
    """What draws a program's frames, from its threads and the libraries it has loaded."""
    try:
        names = [Path(f"/proc/{pid}/task/{task}/comm").read_text().strip() for task in os.listdir(f"/proc/{pid}/task")]
        maps = Path(f"/proc/{pid}/maps").read_text()
    except OSError:
        return "not known"
    gl = [lib for lib in ("swrast_dri.so", "libgallium", "iris_dri.so", "radeonsi_dri.so", "libnvidia-glcore")
          if lib in maps]
    workers = sum(name.startswith("llvmpipe") for name in names)
    text = f"{len(names)} threads"
    if workers:
        text += f", {workers} of them llvmpipe (Mesa's software OpenGL)"
    if gl:
        text += "; OpenGL driver " + ", ".join(gl)
    return text


def yes_no(flag):
    return "yes" if flag else "**no**"


def describe_steps(steps, ideal):
    """How the gaps between fade steps fall: in whole refresh periods."""
    if not steps:
        return "not seen"
    periods = [max(1, round(step / ideal)) for step in steps]
    counts = {n: periods.count(n) for n in sorted(set(periods))}
    return (f"median {statistics.median(steps) * 1000:.1f} ms; " +
            ", ".join(f"{count}× {n} refresh{'es' if n > 1 else ''}" for n, count in counts.items()))


def spread_ms(values):
    text = f"{statistics.median(values) * 1000:.1f} ms"
    if len(values) > 1:
        text += f" ({min(values) * 1000:.1f}–{max(values) * 1000:.1f}, n={len(values)})"
    return text


def machine_lines():
    cpu = "unknown CPU"
    memory = "unknown"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
        for line in Path("/proc/meminfo").read_text().splitlines():
            if line.startswith("MemTotal:"):
                memory = f"{int(line.split()[1]) / 1024 / 1024:.1f} GiB"
                break
    except OSError:
        pass
    return [f"- date: {datetime.datetime.now().astimezone().strftime('%Y-%m-%d %H:%M:%S %z')}",
            f"- machine: nproc {len(os.sched_getaffinity(0))}, {cpu}, {memory} memory",
            f"- system: {platform.platform()}, Python {platform.python_version()}"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("--quick", action="store_true", help="one repetition and a short idle sample")
    parser.add_argument("--bare", type=Path, help="the bare SDL2 program (default: BUILD/bin/bare_window)")
    parser.add_argument("--only", choices=["desktops"], help="only this part of the measurements")
    args = parser.parse_args()
    build = args.build.resolve()
    bare = (args.bare or build / "bin" / "bare_window").resolve()
    # A Windows build runs under Wine (the harness's QM_BUILD_DIR names it): logoshow's time, the title's waits and
    # the menu's idle CPU; the rest measures the Linux desktops and their sound.
    programs = [f"{n}.exe" if harness.WINE else n for n in ("logoshow", "titleshow", "soundsetup", "modrender")]
    missing = [str(p) for p in [build / "bin" / n for n in programs] + ([] if harness.WINE else [bare])
               + [build / "data" / f for f in DATA_FILES] if not p.exists()]
    if missing:
        print("benchmark: missing " + ", ".join(missing), file=sys.stderr)
        return 1
    if shutil.which("Xvfb") is None:
        print("benchmark: Xvfb is not installed", file=sys.stderr)
        return 1

    began = time.monotonic()
    load_before = os.getloadavg()[0]
    bench = Bench(build, args.quick, bare)
    try:
        if harness.WINE:
            bench.attempt("VGA time", bench.vga_time)
            bench.attempt("titleshow", bench.titleshow)
            bench.attempt("soundsetup", bench.soundsetup)
        if args.only != "desktops" and not harness.WINE:
            bench.attempt("wake-up delays", bench.wake_floor)
            bench.attempt("VGA time", bench.vga_time)
        if not harness.WINE:
            bench.attempt("desktops", bench.desktops)
        if args.only != "desktops" and not harness.WINE:
            bench.attempt("titleshow", bench.titleshow)
            bench.attempt("soundsetup", bench.soundsetup)
            bench.attempt("first frame", bench.first_frames)
            bench.attempt("bare memory", bench.bare_memory)
            bench.memory_rows()
            bench.attempt("mixing", bench.mixing)
            bench.attempt("sound", bench.sound)
    finally:
        bench.close()

    print("# QUELMARDA benchmark" + (" (quick)" if args.quick else ""))
    print()
    print("\n".join(machine_lines()))
    print(f"- load average (1 min) {load_before:.2f} before, {os.getloadavg()[0]:.2f} after: other work on the "
          "machine slows the frames down")
    print(f"- build: {build}; Xvfb at each screen size named (evilwm for fullscreen), 1280x1024 for the rest; "
          f"wall time {time.monotonic() - began:.0f} s")
    print()
    print("logoshow, window to end: each fade 64 refreshes (913.2 ms), the hold 36 ticks (1977.3 ms); goal: every "
          "ratio within 1% (the worst run's ratio in brackets); frames shown / dropped of the 64 steps; what one "
          "frame costs to draw (process CPU, and wall time on the drawing thread); the share of the machine's CPU "
          "time its host took for other guests (steal) in the worst run")
    print()
    print("| screen | machine | fade-in | fade-out | hold | fade-in frames | fade-out frames | CPU a frame | "
          "draw time a frame | host's steal | meets goal |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for row in bench.time_rows:
        print("| " + " | ".join(row) + " |")
    if bench.wake_lines:
        print()
        print("The machine's own floor: one thread a core asks to be woken every millisecond (tools/bench/"
              "wake_probe); 1% of a fade is 9 ms, and a frame whose thread wakes later reaches the screen later:")
        print()
        for line in bench.wake_lines:
            print(f"- {line}")
    if bench.frame_costs:
        print()
        print("One frame on the renderer's own path (QM_DRAW=gpu: Mesa's software OpenGL here), for comparison:")
        print()
        print("| screen | path | CPU a frame | draw time a frame |")
        print("|---|---|---|---|")
        for label, path, cpu, wall in bench.frame_costs:
            print(f"| {label} | {path} | {cpu:.2f} ms | {wall:.2f} ms |")
    if bench.desktop_rows:
        print()
        print("logoshow fullscreen on each kind of desktop (Weston 10 with pixman for XWayland and Wayland; the sway "
              "rows on sway 1.7's headless output at 144 Hz, pixman): CPU a frame and its ratio to X11's "
              "shared-memory path at the same size, frames shown / dropped of each fade's 64 steps, the fades' times, "
              "how the frames reach the screen, the host's steal in the worst run")
        print()
        print("| desktop | screen | machine | CPU a frame | ratio to X11 shm | fade-in frames | fade-out frames | "
              "fade-in | fade-out | shown by | host's steal | meets goal |")
        print("|---|---|---|---|---|---|---|---|---|---|---|---|")
        for row in bench.desktop_rows:
            print("| " + " | ".join(row) + " |")
    print()
    print("| measure | value | ideal / reference | ratio | goal | meets goal |")
    print("|---|---|---|---|---|---|")
    for row in bench.rows:
        print("| " + " | ".join(row) + " |")
    print()
    polls = [p for p in bench.poll_ms if p == p]
    if polls:
        print(f"- pixel polling (XGetImage of one pixel): one sample every {statistics.median(polls):.2f} ms "
              f"(median of the runs); a refresh is {1000 / REFRESH_HZ:.2f} ms, a tick {TICK * 1000:.2f} ms")
    for note in bench.notes:
        print(f"- {note}")
    for problem in bench.problems:
        print(f"- NOT MEASURED: {problem}")
    sys.stdout.flush()
    # The numbers are never judged; only a measurement that could not be made is a failure.
    return 2 if bench.problems else 0


if __name__ == "__main__":
    sys.exit(main())
