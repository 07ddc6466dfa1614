"""The menu on sway, whose headless seat has no device at all until wtype adds a virtual keyboard and
virtual_pointer.cpp a mouse: on a seat without a pointer (a touch screen, a kiosk, a mouse not plugged in yet), and
with a compositor that grants the pointer lock without a click. Skipped with the reason where sway cannot start."""

import subprocess
import time

import numpy as np
import pytest

from harness import BIN, CHOSEN_FAREWELL, EXIT_TIMEOUT, HEIGHT, ROOT, WIDTH, away_from_pointer_at_start, colour_of, \
    expected_picture, make_data_folder, program_env
from sway import sway_or_skip

SIZE = (1600, 1200)  # the output; the menu runs fullscreen on it, at 5 x 6 output pixels a picture pixel


@pytest.fixture(scope="module")
def virtual_pointer(tmp_path_factory):
    out = tmp_path_factory.mktemp("tool") / "virtual_pointer"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "wayland-client"], capture_output=True, text=True,
                           check=True).stdout.split()
    subprocess.run(["g++", "-O2", "-std=c++20", "-o", str(out), str(ROOT / "tests/e2e/virtual_pointer.cpp"), *flags],
                   check=True)
    return out


class Mouse:
    """virtual_pointer on sway's seat: the seat has a pointer from now until close()."""

    def __init__(self, program, sway):
        self.proc = subprocess.Popen([str(program)], env=sway.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        assert self.proc.stdout.readline().strip() == "ready"

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        assert self.proc.stdout.readline().strip() == "done"

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


@pytest.fixture
def seat():
    """sway with a virtual keyboard on its seat and nothing else. The keyboard is there before the program starts:
    SDL 2.26 crashes on a keyboard that comes to its window before the keyboard's keymap does, as a virtual
    keyboard's can."""
    sway = sway_or_skip(*SIZE, refresh=60)
    keyboard = None
    try:
        keyboard = subprocess.Popen(["wtype", "-s", "600000"], env=sway.env())
        sway.wait_inputs("keyboard")
        yield sway
    finally:
        if keyboard:
            keyboard.kill()
            keyboard.wait()
        sway.close()


def run_menu(sway, folder, act):
    """soundsetup fullscreen on sway: once its menu is shown with the pointer at its start, (10, 10), act(); then
    its end: (exit code, standard output, standard error)."""
    menu = expected_picture(folder, "_0000.dat", "_0002.dat")
    away = away_from_pointer_at_start()
    env = dict(sway.env(native=True), SDL_AUDIODRIVER="dummy", QM_FULLSCREEN="1")
    proc = subprocess.Popen([str(BIN / "soundsetup")], cwd=folder, env=program_env(env), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        sway.wait_picture(lambda p: (p[away] == menu[away]).all(), proc)
        act(proc)
        out, err = proc.communicate(timeout=EXIT_TIMEOUT)
    finally:
        proc.kill()
    return proc.returncode, out, err


def test_the_menu_shows_and_takes_its_keys_on_a_seat_without_a_pointer(seat, tmp_path):
    """A client that asks a seat without a pointer for one ends its own connection (a protocol error): the window
    would stay black, and its keys would never arrive."""
    folder = make_data_folder(tmp_path)
    assert "pointer" not in seat.input_types()
    code, out, err = run_menu(seat, folder, lambda proc: seat.type("3"))
    assert (code, out) == (0, CHOSEN_FAREWELL), err
    assert (folder / "QM.CFG").read_bytes() == b"SPEAKER"


def test_the_lock_comes_without_a_click_and_the_first_click_chooses(seat, tmp_path, virtual_pointer):
    """sway grants the lock as soon as the window with the keyboard asks for it, with no click to activate it: the
    first click is a choice in the menu."""
    folder = make_data_folder(tmp_path)
    tip = colour_of(folder, "_0002.dat", (folder / "_0004.dat").read_bytes()[0])
    scale = (SIZE[0] // WIDTH, SIZE[1] // HEIGHT)

    def position(picture):
        ys, xs = np.where((picture == tip).all(axis=2))
        if not len(ys):
            return None
        return int(xs[ys == ys.min()].min()), int(ys.min())

    def point_and_click(proc):
        # One mickey at a time until the menu's pointer moves: the first motion may only bring the compositor's
        # pointer onto the window.
        deadline = time.monotonic() + 30
        while True:
            mouse.send(f"move {scale[0]} {scale[1]}")
            x, y = position(seat.picture())
            if (x, y) != (10, 10) or time.monotonic() > deadline:
                break
        assert (x, y) != (10, 10), "the menu's pointer never moved"
        # A shot can be older than the last motion: where it settles, once no more motion comes.
        while True:
            time.sleep(0.3)
            settled = position(seat.picture())
            if settled == (x, y):
                break
            x, y = settled
        mouse.send(f"move {(140 - x) * scale[0]} {(115 - y) * scale[1]}")  # PC SPEAKER
        seat.wait_picture(lambda p: position(p) == (140, 115), proc)
        mouse.send("press")
        mouse.send("release")

    mouse = Mouse(virtual_pointer, seat)
    try:
        seat.wait_inputs("keyboard", "pointer")
        code, out, err = run_menu(seat, folder, point_and_click)
    finally:
        mouse.close()
    assert (code, out) == (0, CHOSEN_FAREWELL), err
    assert (folder / "QM.CFG").read_bytes() == b"SPEAKER"
