"""The machine keeps VGA time on a big screen and a small machine, the mouse counts from the start, and the
desktop's own keys."""

import os
import time
from pathlib import Path

import numpy as np
import pytest

from harness import BIN, HEIGHT, WIDTH, Menu, Program, XServer, expected_picture, letterbox, make_data_folder

REFRESH_HZ = 25175000.0 / (800.0 * 449.0)
TICK = 65536 / 1193182
# logoshow from its window to its end: a fade of 64 refreshes, the hold of 36 ticks, a fade of 64 refreshes.
LOGO_IDEAL = 2 * 64 / REFRESH_HZ + 36 * TICK


@pytest.fixture
def screen_4k():
    server = XServer(3840, 2160)
    yield server
    server.close()


def two_cores():
    cores = sorted(os.sched_getaffinity(0))
    if len(cores) < 2:
        pytest.skip("the machine has fewer than two cores")
    return ",".join(map(str, cores[:2]))


def test_logoshow_on_a_4k_screen_and_two_cores_keeps_its_time(screen_4k, tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    runs = []
    for _ in range(2):  # the better of two: a loaded machine may stall one run as a whole
        run = Program(screen_4k, "logoshow", folder, command=["taskset", "-c", two_cores(), str(BIN / "logoshow")])
        run.wait_window()
        mapped = time.monotonic()
        run.wait_window_gone()
        runs.append(time.monotonic() - mapped)
        code, _, err = run.wait_exit()
        assert code == 0, err
        if runs[-1] < LOGO_IDEAL * 1.15:
            break
    print(f"window to end {runs} s, ideal {LOGO_IDEAL:.3f} s")
    assert min(runs) < LOGO_IDEAL * 1.15, f"window to end {runs} s, ideal {LOGO_IDEAL:.3f} s"


# The fade-in takes 64 refreshes from the window's first frame; a motion sent this soon after the window
# appeared comes during it however slowly the machine draws.
SURELY_IN_THE_FADE_IN = 0.5 * 64 / REFRESH_HZ


def test_mouse_motion_during_the_fade_in_moves_the_pointer_at_the_first_pass(x, tmp_path):
    folder = make_data_folder(tmp_path)
    for attempt in range(3):
        run = Program(x, "soundsetup", folder)
        run.wait_window()
        shown = time.monotonic()
        run.focus()
        _, _, picture_w, picture_h = letterbox(*run.geometry()[2:])
        scale = (picture_w / WIDTH, picture_h / HEIGHT)
        # 60 and 40 picture pixels, in whole host pixels that leave no fraction behind.
        x.xdotool("mousemove_relative", "--", round(60 * scale[0]), round(40 * scale[1]))
        moved_after = time.monotonic() - shown
        menu = Menu(x, folder, run=run)
        # The first frame with the pointer: the menu whole (a step of the fade-in may show a colour that
        # happens to be the pointer's), all but the sprite's box.
        first = run.wait_picture(lambda p: menu.tip_anywhere(p) and (p != menu.menu).any(axis=2).sum() <= 17 * 12)
        run.key("Escape")
        assert run.wait_exit()[0] == 1
        if menu.position(first) == (70, 50):
            return
        # A loaded machine may have been slower to send the motion than the program was to fade in.
        assert moved_after > SURELY_IN_THE_FADE_IN, "the motion made during the fade-in counts in the first pass"
    pytest.fail("the motion never came during the fade-in: the machine was too slow to tell")


def test_alt_enter_fills_the_screen_and_brings_the_window_back(tmp_path):
    server = XServer(1280, 1024, window_manager=True)
    try:
        folder = make_data_folder(tmp_path, config="OFF")
        run = Program(server, "logoshow", folder)
        run.wait_window()
        before = run.geometry()[2:]
        run.key("alt+Return")
        deadline = time.monotonic() + 10
        while run.geometry()[2:] != (1280, 1024) and time.monotonic() < deadline:
            time.sleep(0.05)
        assert run.geometry()[2:] == (1280, 1024)
        want = expected_picture(folder, "kvx.scr", "kvx.clr")
        run.wait_picture(lambda p: np.array_equal(p, want))  # the whole picture, 4:3 in the letterbox
        run.key("alt+Return")
        deadline = time.monotonic() + 10
        while run.geometry()[2:] != before and time.monotonic() < deadline:
            time.sleep(0.05)
        assert run.geometry()[2:] == before
        code, out, _ = run.wait_exit()
        assert (code, out) == (0, b""), "Alt+Enter is no key for the program: the hold ran its time"
    finally:
        server.close()


def test_ctrl_c_in_the_last_fade_ends_the_intro(x, tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    intro = Program(x, "logoshow", folder, command=[str(BIN / "quelmarda-intro")])
    intro.wait_window("QUELMARDA - logoshow")
    want = expected_picture(folder, "kvx.scr", "kvx.clr")
    intro.wait_picture(lambda p: np.array_equal(p, want))
    intro.key("space", "ctrl+c")  # the key ends the hold; the fade-out checks no key
    code, _, err = intro.wait_exit()
    assert code == 255, err
    assert b"logoshow ended with exit code 255" in err
    assert not x.xdotool("search", "--name", "^QUELMARDA - titleshow$", check=False).split()
    assert not (Path(x.runtime_dir) / "quelmarda-keys").exists(), "nothing is handed on"
