"""A private sway (wlroots) for the tests and the benchmark: its headless backend drawing with pixman, one output of
the size and refresh asked for, and its XWayland. Unlike Weston's X11 backend (weston.py) nothing copies the output
to an outer X server, so what it shows is bounded by the clients and the compositor's own drawing. Its seat has no
devices until a client adds one (wtype's virtual keyboard): a seat with no pointer, as on a touch screen or before a
mouse is plugged in. Shots of the output come from grim; the benchmark's frame-by-frame watch from screen_watch,
which captures one pixel of each frame the compositor presents, with the time of its presentation.

    with Sway(3840, 2160, refresh=144, command_prefix=pin, watcher=path) as sway:
        env = sway.env(native=True)
        command = sway.client_command(["logoshow"])   # a client as the compositor's user
        watch = sway.watch(x, y)   # then watch.shown(), watch.close()
"""

import io
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

from harness import end_process, fullscreen_picture, wait_for_picture

START_TIMEOUT = 30


class SwayUnavailable(Exception):
    pass


class WatchFailed(Exception):
    """screen_watch did not come up on a sway that had started: a failed measurement, not a missing compositor."""


def _as_nobody():
    """sway refuses to run as root: there it runs as nobody, and the programs, as root, still reach its socket."""
    if os.geteuid() != 0:
        return []
    if not shutil.which("setpriv"):
        raise SwayUnavailable("running as root, and setpriv is missing to run sway as nobody")
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


class Sway:
    def __init__(self, width, height, refresh, command_prefix=(), watcher=None):
        if not shutil.which("sway"):
            raise SwayUnavailable("sway is not installed (scripts/install-deps --test installs it)")
        self.watcher = watcher
        self.runtime_dir = Path(tempfile.mkdtemp(prefix="qm-sway-"))
        user = self.user = _as_nobody()
        if user:
            os.chmod(self.runtime_dir, 0o700)
            shutil.chown(self.runtime_dir, "nobody")
        self.display_file = self.runtime_dir / "display"
        config = self.runtime_dir / "config"
        # A black desktop without a bar or borders: what shows around or after a program's window is black, as on
        # Weston. The exec line tells us XWayland's display, which sway sets up before it runs its config's execs;
        # where sway runs as nobody, its XWayland lets in only nobody until told to let root in as well.
        let_in = "xhost +si:localuser:root >/dev/null; " if user else ""
        config.write_text(f"output HEADLESS-1 mode --custom {width}x{height}@{refresh}Hz\n"
                          "output HEADLESS-1 bg #000000 solid_color\n"
                          "default_border none\n"
                          "seat * pointer_constraint enable\n"
                          f"exec sh -c '{let_in}echo \"$DISPLAY\" > {self.display_file}'\n")
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=str(self.runtime_dir), XDG_RUNTIME_DIR=str(self.runtime_dir), WLR_BACKENDS="headless",
                   WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1", WLR_HEADLESS_OUTPUTS="1")
        self.log_path = self.runtime_dir / "sway.log"
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen([*command_prefix, *user, "sway", "-c", str(config)], env=env,
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                         start_new_session=True)
        self.socket = None
        self.x_display = None
        try:
            self._await_start()
        except SwayUnavailable:
            self.close()
            raise

    def _await_start(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise SwayUnavailable(f"sway ended with {self.proc.returncode}: {self.last_words()}")
            if "Failed to allocate buffer" in self.log_path.read_text(errors="replace"):
                raise SwayUnavailable("sway cannot make its output's buffers in shared memory (/dev/shm): "
                                      f"{self.last_words()}")
            sockets = [p.name for p in self.runtime_dir.glob("wayland-*") if not p.name.endswith(".lock")]
            if sockets and self.display_file.exists():
                text = self.display_file.read_text().strip()
                if text:
                    self.socket, self.x_display = sockets[0], text
                    self._await_output()
                    return
            time.sleep(0.05)
        raise SwayUnavailable(f"sway did not start within {START_TIMEOUT} s: {self.last_words()}")

    def _await_output(self):
        """Until sway has drawn its output once. Where its user cannot make shared memory (a chroot whose /dev/shm
        is not the system's, writable by root alone) it runs but draws nothing, and answers nobody."""
        if not shutil.which("grim"):
            raise SwayUnavailable("grim is not installed (scripts/install-deps --test installs it)")
        if self.shot(timeout=15) is None:
            raise SwayUnavailable(f"sway draws nothing: {self.last_words()}")

    def last_words(self):
        lines = [line for line in self.log_path.read_text(errors="replace").splitlines() if line.strip()]
        return " / ".join(lines[-3:]) or "nothing in its log"

    def env(self, native=True):
        """A client's environment: native Wayland (no DISPLAY), or X11 through sway's XWayland."""
        env = dict(os.environ)
        env["XDG_RUNTIME_DIR"] = str(self.runtime_dir)
        if native:
            env.pop("DISPLAY", None)
            env["WAYLAND_DISPLAY"] = self.socket
        else:
            env.pop("WAYLAND_DISPLAY", None)
            env["DISPLAY"] = self.x_display
        return env

    def client_command(self, command):
        """A client run as the compositor's own user, as on a desktop: an X server as nobody cannot attach a shared
        memory segment that root made for itself, and the client would draw by another path than a user's does."""
        return [*self.user, *command]

    def watch(self, x, y):
        return ScreenWatch(self.watcher, self.env(native=True), x, y)

    def type(self, text):
        """Keys from a virtual keyboard, which the seat has only while wtype runs."""
        subprocess.run(["wtype", text], env=self.env(), check=True, capture_output=True, timeout=30)

    def message(self, *args, check=True):
        """swaymsg with these arguments on sway's IPC socket, once sway has made it; its run (text), or None before."""
        sockets = list(self.runtime_dir.glob("sway-ipc.*.sock"))
        if not sockets:
            return None
        return subprocess.run(["swaymsg", "-s", str(sockets[0]), *args], capture_output=True, text=True, timeout=30,
                              check=check)

    def input_types(self):
        """The kinds of device on sway's seat ("keyboard", "pointer"), from its IPC socket."""
        listing = self.message("-t", "get_inputs", "-r", check=False)
        if listing is None or listing.returncode != 0:
            return set()
        return {device["type"] for device in json.loads(listing.stdout)}

    def wait_inputs(self, *kinds):
        deadline = time.monotonic() + START_TIMEOUT
        while not set(kinds) <= self.input_types():
            if time.monotonic() > deadline:
                raise AssertionError(f"sway's seat has no {', '.join(kinds)}")
            time.sleep(0.05)

    def shot(self, timeout=30):
        """The output as an RGB array, from grim; None when the shot failed or did not come in time."""
        try:
            shot = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env(), capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        if shot.returncode != 0 or not shot.stdout:
            return None
        return np.asarray(Image.open(io.BytesIO(shot.stdout)).convert("RGB"))

    def picture(self):
        """The 320x200 picture of a fullscreen program, sampled at the centre of each picture pixel; None when the
        shot failed."""
        screen = self.shot()
        return None if screen is None else fullscreen_picture(screen)

    def wait_picture(self, predicate, proc, timeout=30):
        """Shots until the fullscreen picture satisfies the predicate; the matching picture."""
        return wait_for_picture(self.picture, predicate, proc, timeout, "sway's output")

    def close(self):
        end_process(self.proc)
        # What sway forked and left waiting goes with it: where it could not draw, XWayland never said it was ready,
        # and both XWayland and the sway child that waits for it outlived sway.
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class ScreenWatch:
    """screen_watch on one output pixel: every frame the compositor presented, kept where the value changed."""

    def __init__(self, program, env, x, y):
        self.out = tempfile.TemporaryFile(mode="w+")
        self.proc = subprocess.Popen([str(program), str(x), str(y)], env=env, stdout=self.out,
                                     stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            self.out.seek(0)
            if self.out.readline().strip() == "watching":
                return
            if self.proc.poll() is not None:
                raise WatchFailed(f"screen_watch ended: {self.proc.stderr.read().strip()}")
            time.sleep(0.02)
        self.proc.kill()
        self.proc.wait()
        raise WatchFailed(f"screen_watch did not start within {START_TIMEOUT} s")

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(timeout=10)

    def shown(self):
        """[(seconds, 0xRRGGBB)] at each change of the value, timed by the frame's presentation."""
        self.out.seek(0)
        changes, previous = [], None
        for line in self.out.read().splitlines()[1:]:
            parts = line.split()
            if len(parts) != 2:
                continue
            value = int(parts[1], 16)
            if value != previous:
                changes.append((float(parts[0]), value))
                previous = value
        return changes


def sway_or_skip(*args, **kwargs):
    """A sway for a test, or the test skipped with the reason it would not start."""
    try:
        return Sway(*args, **kwargs)
    except SwayUnavailable as reason:
        pytest.skip(f"sway cannot start here: {reason}")
