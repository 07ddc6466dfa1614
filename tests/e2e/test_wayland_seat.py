"""The menu on a Wayland seat without a pointer (a touch screen, a kiosk, a mouse not plugged in yet): sway, whose
headless seat has no device at all until wtype adds a virtual keyboard for its keys. Skipped with the reason where
sway cannot start."""

import subprocess

import numpy as np

from harness import BIN, CHOSEN_FAREWELL, EXIT_TIMEOUT, HEIGHT, WIDTH, expected_picture, make_data_folder, \
    program_env
from sway import sway_or_skip


def test_the_menu_shows_and_takes_its_keys_on_a_seat_without_a_pointer(tmp_path):
    """A client that asks a seat without a pointer for one ends its own connection (a protocol error): the window
    would stay black, and the keys of a keyboard plugged in later would never arrive."""
    folder = make_data_folder(tmp_path)
    menu = expected_picture(folder, "_0000.dat", "_0002.dat")
    away = np.ones((HEIGHT, WIDTH), dtype=bool)
    away[10:10 + 12, 10:10 + 17] = False  # the menu's own pointer sprite, at its start
    sway = sway_or_skip(1600, 1200, refresh=60)
    try:
        env = dict(sway.env(native=True), SDL_AUDIODRIVER="dummy", QM_FULLSCREEN="1")
        proc = subprocess.Popen([str(BIN / "soundsetup")], cwd=folder, env=program_env(env),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            sway.wait_picture(lambda p: (p[away] == menu[away]).all(), proc)
            sway.type("3")
            out, err = proc.communicate(timeout=EXIT_TIMEOUT)
        finally:
            proc.kill()
    finally:
        sway.close()
    assert (proc.returncode, out) == (0, CHOSEN_FAREWELL), err
    assert (folder / "QM.CFG").read_bytes() == b"SPEAKER"
