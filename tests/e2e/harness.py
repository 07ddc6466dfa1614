"""Runs the real programs in a private X server and reads back what they show and play."""

import getpass
import io
import math
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import wave
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("QM_BUILD_DIR", ROOT / "build"))
BIN = BUILD / "bin"
DATA = BUILD / "data"
# A Windows build (scripts/build-windows) runs its programs under Wine, in a prefix of the end-to-end tests'
# own beside the unit tests' one (QM_WINE_PREFIX: one a test file, so that files run side by side). One Wine
# server serves one desktop at a time: a file's tests run one after the other, and each X server's end ends
# the prefix's Wine server.
WINE = (BIN / "logoshow.exe").exists()
WINE_PREFIX = Path(os.environ.get("QM_WINE_PREFIX", BUILD / "wine-e2e"))
# The data set's names, from the one list the programs and gendata share.
DATA_FILES = re.findall(r'^inline constexpr const char\* k\w+ = "([^"]+)";', (ROOT / "apps" / "data_files.h").read_text(), re.M)
WIDTH, HEIGHT = 320, 200
# Generous: the suite must pass on a loaded two-core machine.
WINDOW_TIMEOUT = 30
EXIT_TIMEOUT = 60
# A small desktop gives the smallest window, the quickest to draw and to shoot: the fades keep their pace.
SMALL_DESKTOP = (400, 300)

# What the programs write: the line of the stop on a run-time error, and soundsetup's farewells.
REPORT = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n")
CHOSEN_FAREWELL = b"Have a nice QUELMARDA!\r\n\r\n"
CANCELLED_FAREWELL = b"No changes done!\r\nHave a nice QUELMARDA\r\n\r\n"
# The exit code of a break, a closed window and a lost display.
BREAK = 255
# The menu's pointer at the menu's start: its tip, and the box of its sprite from there.
POINTER_START = (10, 10)
POINTER_BOX = (17, 12)


def program_command(name):
    """The command that starts one of our programs (or tools) of the build under test."""
    if WINE:
        return [str(ROOT / "scripts" / "wine-run"), "--prefix", str(WINE_PREFIX), str(BIN / (name + ".exe"))]
    return [str(BIN / name)]


def program_env(env):
    """A program's environment as the build under test takes it: under Wine the display is named to wine-run,
    which hands a program no display unless asked, and the keys pass through the prefix's own folder."""
    if WINE:
        env = dict(env)
        env.pop("QM_WINE_DISPLAY", None)
        if env.get("DISPLAY"):
            env["QM_WINE_DISPLAY"] = env["DISPLAY"]
    return env


def wine_user_folder(*parts):
    """A folder of the Wine prefix's user, as a Linux path: AppData/Local, Pictures."""
    users = WINE_PREFIX / "prefix" / "drive_c" / "users"
    return users / getpass.getuser() / Path(*parts)


def end_wine_server():
    """Ends the e2e prefix's Wine server and its programs, so that the next desktop starts a fresh one."""
    if WINE and (WINE_PREFIX / "prefix").exists():
        for wineserver in ("/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver", "wineserver"):
            if shutil.which(wineserver):
                env = dict(os.environ, WINEPREFIX=str(WINE_PREFIX / "prefix"))
                subprocess.run([wineserver, "-k"], env=env, capture_output=True, timeout=30)
                subprocess.run([wineserver, "-w"], env=env, capture_output=True, timeout=30)
                break


def assert_report(out, code, before=b""):
    """Standard output is what came before, then the one report line of a stop with this code."""
    assert out.startswith(before), out
    match = REPORT.fullmatch(out[len(before):])
    assert match and int(match.group(1)) == code, out


def letterbox(width, height):
    """Where the 4:3 picture lies in a window of this size: left, top, width, height."""
    w, h = width, height
    if w * 3 > h * 4:
        w = h * 4 // 3
    else:
        h = w * 3 // 4
    return (width - w) // 2, (height - h) // 2, w, h


def away_from_pointer_at_start():
    """The picture's pixels outside the pointer sprite's box at the menu's start, as a mask."""
    away = np.ones((HEIGHT, WIDTH), dtype=bool)
    (x, y), (w, h) = POINTER_START, POINTER_BOX
    away[y:y + h, x:x + w] = False
    return away


def end_process(proc, timeout=10):
    """A helper server ended: asked first, killed if it has not gone within the timeout."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def fullscreen_picture(screen):
    """The 320x200 picture of a program fullscreen on an output (its shot, an RGB array), sampled at the centre of
    each picture pixel."""
    left, top, w, h = letterbox(screen.shape[1], screen.shape[0])
    xs = (left + (np.arange(WIDTH) + 0.5) * w / WIDTH).astype(int)
    ys = (top + (np.arange(HEIGHT) + 0.5) * h / HEIGHT).astype(int)
    return screen[np.ix_(ys, xs)]


def wait_for_picture(picture, predicate, proc, timeout, where):
    """Shots (picture(): the picture, or None when a shot failed) until the picture satisfies the predicate; the
    matching picture. A shot begun after the program ended is the last: on a loaded machine a shot can begin before
    a short fade and end after the program's exit, and what the output shows then still counts."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ended = proc.poll() is not None
        shown = picture()
        if shown is not None and predicate(shown):
            return shown
        if ended:
            break
    raise AssertionError(f"the expected picture was not shown on {where}")


def brightest_pixel(picture, where=None):
    """(px, py) of the picture's brightest pixel (the sum of its components), among those `where` allows."""
    brightness = picture.astype(np.int64).sum(axis=2)
    if where is not None:
        brightness = np.where(where, brightness, -1)
    py, px = np.unravel_index(int(np.argmax(brightness)), brightness.shape)
    return int(px), int(py)


def watch_picture_pixel(display, left, top, width, height, px, py):
    """A PixelWatch at the centre of picture pixel (px, py), the picture letterboxed in the screen area of
    `width` x `height` at (left, top)."""
    inside = letterbox(width, height)
    return PixelWatch(display, left + inside[0] + int((px + 0.5) * inside[2] / WIDTH),
                      top + inside[1] + int((py + 0.5) * inside[3] / HEIGHT))


class XServer:
    """A private Xvfb, so tests can run side by side."""

    def __init__(self, width=1280, height=1024, noreset=True, window_manager=False, command_prefix=(), extra_args=()):
        # An X server resets when its last client leaves, and refuses connections meanwhile: a program
        # that connects just then cannot open its window. noreset keeps it up between clients.
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            [*command_prefix, "Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             *(["-noreset"] if noreset else []), *extra_args],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        # Keys left in the keyboard buffer pass between programs of this server only (under Wine, of this test:
        # its Wine server's desktops come one after the other).
        self.runtime_dir = tempfile.mkdtemp(prefix="qm-runtime-")
        if WINE:
            end_wine_server()
            shutil.rmtree(wine_user_folder("AppData", "Local", "QUELMARDA"), ignore_errors=True)
        # Fullscreen is the window manager's to grant: a small one, for the tests that need it.
        self.window_manager = None
        if window_manager:
            self.window_manager = subprocess.Popen(["evilwm", "-snap", "0"], env=self.env(),
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 30
            while b"window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                                                     capture_output=True).stdout:
                if time.monotonic() > deadline or self.window_manager.poll() is not None:
                    raise RuntimeError("the window manager did not start")
                time.sleep(0.02)

    def xdotool(self, *args, check=True):
        try:
            return subprocess.run(["xdotool", *map(str, args)], env=self.env(), capture_output=True, text=True,
                                  check=check, timeout=15).stdout
        except subprocess.TimeoutExpired:
            if check:
                raise
            return ""

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        return env

    def close(self):
        if self.window_manager:
            self.window_manager.terminate()
            self.window_manager.wait(timeout=10)
        end_wine_server()
        self.proc.terminate()
        self.proc.wait(timeout=10)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


def small_x_server():
    return XServer(*SMALL_DESKTOP)


def make_data_folder(path, files=DATA_FILES, config=None):
    """A folder with (some of) the sample data set and, if given, QM.CFG's bytes."""
    path = Path(path)
    path.mkdir(parents=True, exist_ok=True)
    for name in files:
        shutil.copy(DATA / name, path / name)
    if config is not None:
        (path / "QM.CFG").write_bytes(config if isinstance(config, bytes) else config.encode())
    return path


def colour_of(folder, palette, index):
    """The RGB a palette file's colour shows as."""
    rgb = (Path(folder) / palette).read_bytes()[3 * index:3 * index + 3]
    return np.array([((v & 0x3F) * 255 + 31) // 63 for v in rgb], dtype=np.uint8)


def picture_indices(folder, picture):
    """A picture file's palette indices, one row of the screen a row."""
    return np.frombuffer((Path(folder) / picture).read_bytes()[:WIDTH * HEIGHT], dtype=np.uint8).reshape(HEIGHT, WIDTH)


def palette_levels(folder, palette):
    """A palette file's colours as the adapter holds them: 256 x 3 levels of 0..63. Colour 255 is never
    uploaded: it keeps the adapter's black."""
    levels = np.frombuffer((Path(folder) / palette).read_bytes()[:768], dtype=np.uint8).reshape(256, 3) & 0x3F
    levels[255] = 0
    return levels


def expected_picture(folder, picture, palette):
    """The RGB picture a program shows for a picture file and its palette file."""
    rgb = ((palette_levels(folder, palette).astype(np.int32) * 255 + 31) // 63).astype(np.uint8)
    return rgb[picture_indices(folder, picture)]


class PixelWatch:
    """Polls one pixel of an X screen as fast as the server answers, keeping the monotonic time of
    every change: when the picture's steps were shown, to within a fraction of a millisecond."""

    def __init__(self, display, x, y):
        import ctypes
        import ctypes.util
        self.ctypes = ctypes
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.c_void_p
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.xlib.XGetPixel.restype = ctypes.c_ulong
        self.xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open the display")
        self.root = self.xlib.XDefaultRootWindow(self.display)
        self.x, self.y = x, y
        self.changes = []  # (monotonic seconds, pixel value)
        self.running = True
        self.thread = threading.Thread(target=self._poll, daemon=True)
        self.thread.start()

    def _poll(self):
        last = None
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        while self.running:
            image = self.xlib.XGetImage(self.display, self.root, self.x, self.y, 1, 1, all_planes, z_pixmap)
            now = time.monotonic()
            if not image:
                continue
            pixel = self.xlib.XGetPixel(image, 0, 0)
            self.xlib.XDestroyImage(image)
            if pixel != last:
                self.changes.append((now, pixel))
                last = pixel

    def stop(self):
        self.running = False
        self.thread.join(timeout=10)
        return self.changes


class Program:
    """One run of one of our programs, in a data folder, on an X server."""

    def __init__(self, x, name, folder, audio_file=None, extra_env=None, command=None):
        self.x = x
        self.title = "QUELMARDA - " + name
        env = x.env()
        if audio_file:
            env["SDL_AUDIODRIVER"] = "disk"
            env["SDL_DISKAUDIOFILE"] = str(audio_file)
        else:
            env["SDL_AUDIODRIVER"] = "dummy"
        env.update(extra_env or {})
        self.started = time.monotonic()
        self.proc = subprocess.Popen(command or program_command(name), cwd=folder, env=program_env(env),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.window = None

    def wait_window(self, title=None, timeout=WINDOW_TIMEOUT):
        """Waits for the program's window (or one of the given title) and remembers it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ids = self.x.xdotool("search", "--onlyvisible", "--name", "^" + (title or self.title) + "$",
                                 check=False).split()
            if ids:
                self.window = ids[-1]
                return self.window
            if self.proc.poll() is not None:
                raise AssertionError(f"ended with {self.proc.returncode} before its window appeared")
            time.sleep(0.02)
        raise AssertionError("no window appeared")

    def wait_window_gone(self, timeout=EXIT_TIMEOUT):
        """Waits until the program's window is no longer shown."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ids = self.x.xdotool("search", "--onlyvisible", "--name", "^" + self.title + "$", check=False).split()
            if self.window not in ids:
                return
            time.sleep(0.01)
        raise AssertionError("the window stayed")

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        out, err = self.proc.communicate(timeout=timeout)
        self.ended = time.monotonic()
        return self.proc.returncode, out, err

    def focus(self):
        """Gives the window the keyboard focus (there is no window manager to do it)."""
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and self.proc.poll() is None:
            self.x.xdotool("windowfocus", self.window, check=False)
            if self.x.xdotool("getwindowfocus", check=False).strip() == self.window:
                return
            time.sleep(0.02)

    def key(self, *names):
        self.focus()
        self.x.xdotool("key", "--delay", "30", *names)

    def geometry(self):
        fields = dict(line.split("=") for line in self.x.xdotool("getwindowgeometry", "--shell", self.window).split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def screenshot(self):
        """The window's contents as an RGB array, cut from a shot of the whole screen (a shot of
        the window itself can hang when the window goes away during it)."""
        left, top, width, height = self.geometry()
        png = subprocess.run(["import", "-window", "root", "png:-"], env=self.x.env(), capture_output=True,
                             check=True, timeout=15).stdout
        screen = np.asarray(Image.open(io.BytesIO(png)).convert("RGB"))
        return screen[top:top + height, left:left + width]

    def picture(self):
        """The 320x200 picture as shown: the window sampled at the centre of each picture pixel."""
        shot = self.screenshot()
        height, width = shot.shape[:2]
        left, top, w, h = letterbox(width, height)
        xs = (left + (np.arange(WIDTH) + 0.5) * w / WIDTH).astype(int)
        ys = (top + (np.arange(HEIGHT) + 0.5) * h / HEIGHT).astype(int)
        return shot[np.ix_(ys, xs)]

    def wait_picture(self, predicate, timeout=WINDOW_TIMEOUT):
        """Screenshots until the picture satisfies the predicate; the matching picture."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline and self.proc.poll() is None:
            try:
                last = self.picture()
            except (subprocess.CalledProcessError, subprocess.TimeoutExpired, KeyError, ValueError):
                continue  # the window went away between the search and the shot
            if predicate(last):
                return last
        raise AssertionError("the expected picture was not shown")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def play_installed_intro(x, launcher, home):
    """Starts an installed launcher as a menu entry would: from a folder without data, in a home of its own.
    Chooses the PC speaker in the sound setup and waits for the logo, the title and the end; returns the
    launcher's exit code, standard output and error, and the player's game folder."""
    empty = home / "anywhere"
    empty.mkdir()
    data_home = home / "data-home"
    run = Program(x, "soundsetup", empty, command=[str(launcher)],
                  extra_env={"HOME": str(home), "XDG_DATA_HOME": str(data_home)})
    try:
        run.wait_window("QUELMARDA - soundsetup")
        run.key("3")
        run.wait_window("QUELMARDA - logoshow")
        run.wait_window("QUELMARDA - titleshow", timeout=60)
        code, out, err = run.wait_exit()
    finally:
        run.kill()
    assert list(empty.iterdir()) == [], "the intro wrote into the folder it was started from"
    return code, out, err, data_home / "quelmarda"


class Menu:
    """soundsetup in a window, with its pointer moved by real mouse motion."""

    def __init__(self, x, folder, run=None):
        """A fresh menu, waited for until its pointer shows; or, given a run already started, only the
        helpers that find the pointer."""
        self.menu = expected_picture(folder, "_0000.dat", "_0002.dat")
        # The sprite's top-left pixel is the pointer's tip.
        self.tip_rgb = colour_of(folder, "_0002.dat", (folder / "_0004.dat").read_bytes()[0])
        if run is not None:
            self.run = run
            return
        self.run = Program(x, "soundsetup", folder)
        self.run.wait_window()
        self.run.wait_picture(lambda p: self.pointer_at(p, 10, 10) or self.tip_anywhere(p))
        _, _, picture_w, picture_h = letterbox(*self.run.geometry()[2:])
        self.scale = (picture_w / 320, picture_h / 200)  # window pixels per mickey
        # A push of a whole 1000 mickeys each way, so it leaves no fraction behind
        # to carry into the exact moves that follow.
        self.push = [-round(1000 * s) for s in self.scale]
        assert all(abs(p + 1000 * s) < 1e-9 for p, s in zip(self.push, self.scale))

    def pointer_at(self, picture, x, y):
        """The pointer's tip is at x, y: the picture shows there, but not above or left of it."""
        def tip(px, py):
            return (picture[py, px] == self.tip_rgb).all()
        return tip(x, y) and not (y > 0 and tip(x, y - 1)) and not (x > 0 and tip(x - 1, y))

    def tip_anywhere(self, picture):
        return (picture == self.tip_rgb).all(axis=2).any()

    def move(self, dx, dy):
        """Moves the pointer by exact picture pixels."""
        px = math.copysign(math.ceil(abs(dx) * self.scale[0]), dx) if dx else 0
        py = math.copysign(math.ceil(abs(dy) * self.scale[1]), dy) if dy else 0
        self.run.x.xdotool("mousemove_relative", "--", int(px), int(py))

    def position(self, picture):
        """Where the pointer's tip is: the topmost, then leftmost pixel in its colour."""
        ys, xs = np.where((picture == self.tip_rgb).all(axis=2))
        if not len(ys):
            return None
        top = ys.min()
        return int(xs[ys == top].min()), int(top)

    def go_to(self, x, y, timeout=60):
        """Moves the pointer's tip to x, y by real mouse motion, from the top-left corner; a motion the
        window never saw is sent again, so the moves are measured against what the screen shows."""
        self.run.focus()
        shown = self.push_to(0, 0, self.push)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            at = self.position(shown)
            if at == (x, y) and self.pointer_at(shown, x, y):
                return shown
            if at is not None:
                self.move(x - at[0], y - at[1])
            moved = time.monotonic() + 1.0
            while time.monotonic() < moved:
                shown = self.run.picture()
                if self.position(shown) != at:
                    break
        raise AssertionError(f"the pointer did not reach {x}, {y}")

    def push_to(self, x, y, motion):
        """Pushes the pointer against a corner until it shows there: the mouse is
        only taken once the window has seen its focus, so early motion may be lost."""
        def arrived(picture):
            if self.pointer_at(picture, x, y):
                return True
            self.run.x.xdotool("mousemove_relative", "--", *motion)
            return False

        return self.run.wait_picture(arrived)

    def click(self):
        self.run.x.xdotool("click", "1")


def read_device_levels(path):
    """The sound device's levels (-128..127, 0 at rest) in what SDL's disk driver wrote: signed 16-bit
    mono, as the program opens the output, with the level in the top byte (the few milliseconds a stop
    fades out are finer)."""
    return np.frombuffer(Path(path).read_bytes(), dtype="<i2").astype(np.int16) >> 8


def rendered_levels(module, device, work):
    """What modrender makes of a module on a device (7, 0 or 255): the levels the player hands over."""
    out = Path(work) / f"render-{device}.wav"
    subprocess.run([*program_command("modrender"), str(module), str(out), str(device)], check=True,
                   capture_output=True, timeout=EXIT_TIMEOUT)
    with wave.open(str(out), "rb") as wav:
        samples = np.frombuffer(wav.readframes(wav.getnframes()), dtype="<i2")
    return samples.astype(np.int16) >> 8


def namespace_command():
    """The command prefix that makes a private mount namespace; skips the test where the machine refuses one
    (a container or a chroot often does), with unshare's own words as the reason."""
    if not shutil.which("unshare"):
        pytest.skip("no unshare to make a mount namespace with")
    # As root a mount namespace is enough; otherwise a user namespace makes us root in it.
    command = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-rm"]
    probe = subprocess.run([*command, "true"], capture_output=True, text=True, timeout=60)
    if probe.returncode != 0:
        reason = probe.stderr.strip() or f"exit code {probe.returncode}"
        pytest.skip(f"this machine refuses a mount namespace: {reason}")
    return command


# A stall of the output (SDL's disk driver sleeps a little longer than the music it writes, more so on a
# busy machine) makes the player skip what the host failed to play in time, as a card's DMA would have
# played it; what is heard is then the render with parts left out, each part still exact.
MAX_SKIPS = 8
MAX_SKIP_SECONDS = 0.5
SKIP_CONFIRM = 400  # samples that must follow a skip exactly, so that a wrong sample is no skip


def skips_in(samples, want, rate, why=None):
    """The skips (index in `samples`, samples of `want` left out) that make `samples` exactly `want` with
    parts left out, each skip forward and shorter than MAX_SKIP_SECONDS; None when no such skips make it
    (a wrong sample, music that goes back, more than MAX_SKIPS skips), with the reason appended to `why`."""
    samples, want = np.asarray(samples), np.asarray(want)
    at, there, skips = 0, 0, []

    def fail(reason):
        if why is not None:
            why.append(f"{reason} (after skips {skips})")
        return None

    while True:
        length = min(len(samples) - at, len(want) - there)
        differ = np.flatnonzero(samples[at:at + length] != want[there:there + length])
        if not len(differ):
            if length == len(samples) - at:
                return skips
            return fail(f"the render ends {len(samples) - at - length} samples before the recording")
        at, there = at + int(differ[0]), there + int(differ[0])
        if len(skips) == MAX_SKIPS:
            return fail(f"more than {MAX_SKIPS} skips: the next at sample {at}")
        piece = samples[at:at + SKIP_CONFIRM]
        reach = want[there + 1:there + 1 + int(MAX_SKIP_SECONDS * rate)]
        found = next((int(s) + 1 for s in np.flatnonzero(reach == piece[0])
                      if np.array_equal(want[there + 1 + s:there + 1 + s + len(piece)], piece)), None)
        if found is None:
            return fail(f"sample {at} ({at / rate:.3f} s) is {int(samples[at])} where the render has "
                        f"{int(want[there])}, and the next {len(piece)} are nowhere in the render's next "
                        f"{MAX_SKIP_SECONDS} s")
        skips.append((at, found))
        there += found


def assert_played_as_rendered(samples, want, rate, what):
    """`samples` is the render `want`, exactly, but for the skips a stalled output makes."""
    why = []
    skips = skips_in(samples, want, rate, why)
    assert skips is not None, f"{what}, exactly (but for an output's stalls skipped): {why[0]}"
    if skips:
        print(f"{what}: skipped after stalls: " + ", ".join(f"{n} at {at / rate:.3f} s" for at, n in skips))
