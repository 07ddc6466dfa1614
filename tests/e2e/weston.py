"""A private Wayland compositor for the tests and the benchmark: Debian's Weston with its X11 backend in a private
Xvfb (its headless backend has no seat, and SDL 2.26 crashes there), drawing with pixman. What the programs show is
read back from Weston's window on the outer Xvfb, which holds the composited output; input goes to that window
through xdotool, and Weston passes it on to the client under its pointer and with its keyboard focus."""

import io
import os
import re
import shutil
import subprocess
import tempfile
import time
import uuid
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

from harness import HEIGHT, WIDTH, XServer, end_process, fullscreen_picture, letterbox, wait_for_picture, \
    watch_picture_pixel

START_TIMEOUT = 30
# Weston draws its cursor into the output (SDL hides it only where a program holds the pointer): parked at the
# output's top-left corner it covers at most this many output pixels right of and below it.
CURSOR_BOX = 32


class WestonUnavailable(Exception):
    pass


class Weston:
    """Weston on an output of width x height in an Xvfb of that size; with xwayland, its X server for X clients too.
    Raises WestonUnavailable, with Weston's own last words, where it does not start."""

    def __init__(self, width=1600, height=1200, xwayland=False, command_prefix=()):
        if not shutil.which("weston"):
            raise WestonUnavailable("weston is not installed (scripts/install-deps --test installs it)")
        self.width, self.height = width, height
        self.outer = XServer(width, height, command_prefix=command_prefix)
        # Private: the compositor's socket, and the programs' key handover file, live here.
        self.runtime_dir = tempfile.mkdtemp(prefix="qm-weston-")
        self.socket = "qm-wayland-" + uuid.uuid4().hex[:12]
        self.log_path = Path(self.runtime_dir) / "weston.log"
        env = self.outer.env()
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        env.pop("WAYLAND_DISPLAY", None)
        # A black desktop without a panel: what shows around or after a program's window is its black, and a fade
        # watched at one pixel starts and ends at 0 there. The X11 backend calls its output 60 Hz, and its default
        # repaint window leaves too little of a refresh for its copy to the outer server (docs/measurements.md);
        # a window as long as the refresh lets it repaint as soon as the last one is done, so that what the
        # compositor shows is bounded by its drawing, not by a refresh it does not have.
        config = Path(self.runtime_dir) / "weston.ini"
        config.write_text("[core]\nrepaint-window=16\n[shell]\nbackground-color=0xff000000\npanel-position=none\n")
        # No idle time: after five idle minutes Weston blanks its output, and a shot of it is black.
        command = [*command_prefix, "weston", "--backend=x11-backend.so", "--use-pixman", f"--width={width}",
                   f"--height={height}", f"--socket={self.socket}", "--idle-time=0", f"--config={config}"]
        if xwayland:
            command.append("--xwayland")
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=subprocess.STDOUT)
        self.x_display = None
        try:
            self._await_start(xwayland)
        except WestonUnavailable:
            self.close()
            raise

    def _await_start(self, xwayland):
        deadline = time.monotonic() + START_TIMEOUT
        socket = Path(self.runtime_dir) / self.socket
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise WestonUnavailable(f"weston ended with {self.proc.returncode}: {self.last_words()}")
            log = self.log_path.read_text(errors="replace")
            listening = re.search(r"xserver listening on display (:\d+)", log)
            if listening:
                self.x_display = listening.group(1)
            # Ready once its socket is there, its window is on the outer screen and its shell has drawn.
            if socket.exists() and self.window() and "launching '" in log and (self.x_display or not xwayland):
                if self._shell_drawn():
                    self.park_pointer()
                    return
            time.sleep(0.05)
        raise WestonUnavailable(f"weston did not start within {START_TIMEOUT} s: {self.last_words()}")

    def _shell_drawn(self):
        """The shell has drawn its (black) desktop: Weston's window on the outer server no longer shows the X
        server's own background pattern."""
        screen = self.screen()
        return screen is not None and not screen.reshape(-1, 3).any()

    def last_words(self):
        lines = [line for line in self.log_path.read_text(errors="replace").splitlines() if line.strip()]
        return " / ".join(lines[-3:]) or "nothing in its log"

    def window(self):
        """Weston's window on the outer X server, as an xdotool window id (decimal), or None."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.outer.env(), capture_output=True, text=True,
                              timeout=15).stdout
        match = re.search(r"(0x[0-9a-f]+) \"Weston Compositor", tree)
        return str(int(match.group(1), 16)) if match else None

    def env(self, native=True):
        """The environment of a client: native Wayland (no DISPLAY), or X11 through XWayland."""
        env = dict(os.environ)
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        if native:
            env.pop("DISPLAY", None)
            env["WAYLAND_DISPLAY"] = self.socket
        else:
            env.pop("WAYLAND_DISPLAY", None)
            env["DISPLAY"] = self.x_display
        return env

    def xdotool(self, *args, check=True):
        return self.outer.xdotool(*args, check=check)

    def park_pointer(self):
        """The cursor to the output's top-left corner, where same_picture() does not look."""
        self.xdotool("mousemove", 0, 0)

    def uncovered(self):
        """The picture pixels of a fullscreen program whose centres the parked cursor cannot cover."""
        left, top, w, h = letterbox(self.width, self.height)
        xs = left + (np.arange(WIDTH) + 0.5) * w / WIDTH
        ys = top + (np.arange(HEIGHT) + 0.5) * h / HEIGHT
        return ~((ys[:, None] < CURSOR_BOX) & (xs[None, :] < CURSOR_BOX))

    def same_picture(self, shown, want):
        """The fullscreen picture is the one wanted wherever the parked cursor is not."""
        mask = self.uncovered()
        return bool((shown[mask] == want[mask]).all())

    def watch(self, px, py):
        """A PixelWatch on the output pixel at the centre of picture pixel (px, py) of a fullscreen program: when
        it changed, to within a millisecond, where a whole shot of the output takes a quarter of a second or more."""
        return watch_picture_pixel(self.outer.display, 0, 0, self.width, self.height, px, py)

    def focus(self):
        """The outer server's keyboard focus on Weston's window: there is no window manager to give it."""
        self.xdotool("windowfocus", self.window(), check=False)

    def screen(self):
        """Weston's output as an RGB array, read from the outer Xvfb; None when the shot failed."""
        try:
            png = subprocess.run(["import", "-window", "root", "png:-"], env=self.outer.env(), capture_output=True,
                                 check=True, timeout=15).stdout
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
            return None
        return np.asarray(Image.open(io.BytesIO(png)).convert("RGB"))[:self.height, :self.width]

    def picture(self):
        """The 320x200 picture of a fullscreen program, sampled at the centre of each picture pixel."""
        screen = self.screen()
        return None if screen is None else fullscreen_picture(screen)

    def wait_picture(self, predicate, proc, timeout=30):
        """Shots until the fullscreen picture satisfies the predicate; the matching picture."""
        return wait_for_picture(self.picture, predicate, proc, timeout, "Weston's output")

    def close(self):
        end_process(self.proc)
        self.outer.close()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


def weston_or_skip(*args, **kwargs):
    """A Weston for a test, or the test skipped with the reason it would not start."""
    try:
        return Weston(*args, **kwargs)
    except WestonUnavailable as reason:
        pytest.skip(f"Weston cannot start here: {reason}")
