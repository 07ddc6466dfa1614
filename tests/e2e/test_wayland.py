"""The programs on a real Wayland compositor (Weston), natively and through XWayland: what they show, a key, and the
menu's pointer with its clicks. Skipped with the reason where Weston cannot start."""

import io
import subprocess
import time

import numpy as np
import pytest
from PIL import Image

from harness import BIN, CHOSEN_FAREWELL, EXIT_TIMEOUT, HEIGHT, WIDTH, away_from_pointer_at_start, brightest_pixel, \
    colour_of, expected_picture, letterbox, make_data_folder
from weston import weston_or_skip

# logoshow holds its picture this long; a key during the hold starts the fade-out at once: on the output within
# this (a tenth of it on a quiet machine; the rest is the margin for a loaded one), where a key not taken leaves the
# rest of the hold.
HOLD_SECONDS = 2.0
KEY_REACTION = 0.5
SIZE = (1600, 1200)  # the output; every program runs fullscreen on it, so the picture fills it at 5 x 6 per pixel
WIDE = (1920, 1080)  # an output wider than 4:3: black bars left and right


@pytest.fixture
def weston():
    compositor = weston_or_skip(*SIZE)
    yield compositor
    compositor.close()


@pytest.fixture
def weston_with_x():
    compositor = weston_or_skip(*WIDE, xwayland=True)
    yield compositor
    compositor.close()


def start(compositor, name, folder, native=True):
    env = compositor.env(native)
    env["SDL_AUDIODRIVER"] = "dummy"
    env["QM_FULLSCREEN"] = "1"
    return subprocess.Popen([str(BIN / name)], cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def finish(proc):
    out, err = proc.communicate(timeout=EXIT_TIMEOUT)
    return proc.returncode, out, err


def test_logo_is_exact_natively_and_a_key_ends_its_hold(weston, tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    want = expected_picture(folder, "kvx.scr", "kvx.clr")
    # The fade-out's first step is timed at the logo's brightest pixel; a loaded machine's shots are too slow.
    px, py = brightest_pixel(want, where=weston.uncovered())
    held = int(want[py, px, 0]) << 16 | int(want[py, px, 1]) << 8 | int(want[py, px, 2])
    watch = weston.watch(px, py)
    # Focused before the program starts: a key sent just after the outer server's focus can be lost on the way.
    weston.focus()
    proc = start(weston, "logoshow", folder)
    try:
        # The shots begin once the watched pixel is held, so that the key comes early in the hold.
        deadline = time.monotonic() + 30
        while held not in (pixel for _, pixel in watch.changes) and time.monotonic() < deadline and proc.poll() is None:
            time.sleep(0.005)
        weston.wait_picture(lambda p: weston.same_picture(p, want), proc)
        pressed = time.monotonic()
        weston.xdotool("key", "space")
        weston.wait_picture(lambda p: not weston.same_picture(p, want), proc)
        code, out, err = finish(proc)
    finally:
        proc.kill()
        changes = watch.stop()
    assert (code, out, err) == (0, b"", b"")
    reached = next(when for when, pixel in changes if pixel == held)
    faded = next(when for when, pixel in changes if when > pressed and pixel != held)
    print(f"the key came {pressed - reached:.3f} s into the 2 s hold, the fade-out {faded - pressed:.3f} s after it")
    if pressed - reached > HOLD_SECONDS - KEY_REACTION:
        pytest.skip(f"the key came {pressed - reached:.2f} s into the hold: too late to tell a cut hold from a whole one")
    assert faded - pressed < KEY_REACTION, "the fade-out starts at the key, not after the rest of the hold"


def test_title_is_exact_natively(weston, tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    want = expected_picture(folder, "dat_000a.scr", "dat_000b.clr")
    weston.focus()
    proc = start(weston, "titleshow", folder)
    try:
        weston.wait_picture(lambda p: weston.same_picture(p, want), proc, timeout=60)
        weston.xdotool("key", "space")
        code, out, err = finish(proc)
    finally:
        proc.kill()
    assert (code, out) == (0, b""), err


class MenuOnWeston:
    """soundsetup fullscreen on Weston, its pointer moved by the outer server's pointer."""

    def __init__(self, compositor, folder):
        self.weston, self.folder = compositor, folder
        self.menu = expected_picture(folder, "_0000.dat", "_0002.dat")
        self.tip = colour_of(folder, "_0002.dat", (folder / "_0004.dat").read_bytes()[0])
        self.scale = (SIZE[0] // WIDTH, SIZE[1] // HEIGHT)  # output pixels a mickey
        self.proc = start(compositor, "soundsetup", folder)

    def position(self, picture):
        ys, xs = np.where((picture == self.tip).all(axis=2))
        if not len(ys):
            return None
        return int(xs[ys == ys.min()].min()), int(ys.min())

    def wait_menu(self):
        """Until the fade-in is over and the menu loop draws the pointer at its start, (10, 10): motion made
        before then adds up for the first pass."""
        mask = away_from_pointer_at_start() & self.weston.uncovered()
        self.weston.wait_picture(lambda p: self.position(p) == (10, 10) and (p[mask] == self.menu[mask]).all(),
                                 self.proc)

    def wait_pointer_at(self, x, y):
        return self.weston.wait_picture(lambda p: self.position(p) == (x, y), self.proc)

    def pointer_to(self, x, y):
        """Moves the outer pointer to output pixel (x, y): Weston's X11 backend hands the move on as motion."""
        self.weston.xdotool("mousemove", x, y)

    def click(self):
        self.weston.xdotool("click", "1")


def test_menu_pointer_moves_once_per_motion_and_the_click_that_gives_the_lock_is_not_a_choice(weston, tmp_path):
    """Weston grants a pointer lock only to a window it activated by a click: that click is the desktop's. Before
    it the pointer moves by the compositor's relative motion alone, one mickey per 5 x 6 output pixels."""
    folder = make_data_folder(tmp_path)
    menu = MenuOnWeston(weston, folder)
    try:
        menu.wait_menu()
        # Pushed to the top-left corner from far down the output (the outer pointer stops at its edges), by
        # whole mickeys only, so that no fraction is carried into the exact move that follows.
        menu.pointer_to(319 * menu.scale[0], 198 * menu.scale[1])
        time.sleep(0.3)
        menu.pointer_to(0, 0)
        menu.wait_pointer_at(0, 0)
        menu.pointer_to(140 * menu.scale[0], 115 * menu.scale[1])  # PC SPEAKER, not yet locked
        menu.wait_pointer_at(140, 115)
        menu.click()  # activates the lock
        time.sleep(1.5)
        assert menu.proc.poll() is None, "the click that activated the lock chose nothing"
        assert not (folder / "QM.CFG").exists()
        menu.wait_pointer_at(140, 115)
        menu.click()
        code, out, err = finish(menu.proc)
    finally:
        menu.proc.kill()
    assert (code, out) == (0, CHOSEN_FAREWELL), err
    assert (folder / "QM.CFG").read_bytes() == b"SPEAKER"


def window_contents(compositor, proc):
    """The program's own window as XWayland holds it, an RGB array; None while it has none."""
    env = compositor.env(native=False)
    ids = subprocess.run(["xdotool", "search", "--pid", str(proc.pid)], env=env, capture_output=True, text=True,
                         timeout=15).stdout.split()
    if not ids:
        return None
    shot = subprocess.run(["import", "-window", ids[0], "png:-"], env=env, capture_output=True, timeout=15)
    if shot.returncode != 0 or not shot.stdout:
        return None
    return np.asarray(Image.open(io.BytesIO(shot.stdout)).convert("RGB"))


def logo_through_xwayland(compositor, tmp_path):
    """logoshow fullscreen through XWayland: its exit, and its window's own contents while the logo was held."""
    folder = make_data_folder(tmp_path, config="OFF")
    want = expected_picture(folder, "kvx.scr", "kvx.clr")
    proc = start(compositor, "logoshow", folder, native=False)
    try:
        compositor.wait_picture(lambda p: compositor.same_picture(p, want), proc)
        contents = window_contents(compositor, proc)
        return finish(proc), contents
    finally:
        proc.kill()


def test_logo_is_exact_through_xwayland(weston_with_x, tmp_path):
    (code, out, err), _ = logo_through_xwayland(weston_with_x, tmp_path)
    assert (code, out, err) == (0, b"", b"")


def test_the_bars_beside_the_logo_are_black_through_xwayland(weston_with_x, tmp_path):
    # The window's contents, not Weston's output: Weston 10's X window manager at times keeps showing the
    # decorations the window had before it went fullscreen in the left bar, whatever the window holds there.
    _, contents = logo_through_xwayland(weston_with_x, tmp_path)
    assert contents is not None and contents.shape[:2] == (WIDE[1], WIDE[0]), "the window fills the output"
    left, _, w, _ = letterbox(*WIDE)
    bars = np.concatenate([contents[:, :left], contents[:, left + w:]], axis=1)
    assert not bars.any(), "the bars beside the picture are black"
