"""The Windows build under Wine, in a private Xvfb: each program's picture, the menu's key, the title's music
against modrender's, and the requests to stop (the time and the keys: test_windows_time.py; the faults of the
disk: test_windows_faults.py).

Runs where QM_BUILD_DIR is a Windows build (scripts/build-windows).
"""

import os
import signal

import numpy as np
import pytest
from PIL import Image

from harness import (BUILD, CHOSEN_FAREWELL, WINE, Menu, Program, assert_played_as_rendered, expected_picture,
                     make_data_folder, read_device_levels, rendered_levels)

pytestmark = pytest.mark.skipif(not WINE, reason="QM_BUILD_DIR is no Windows build")

# Where the screenshots of the three programs under Wine are kept, to be looked at.
SHOTS = BUILD / "wine-screenshots"
RATE = 10000
# The title's music is at full volume for nine seconds; the disk output runs a little behind the picture.
FULL_VOLUME_SECONDS = 5


def keep_shot(name, picture):
    SHOTS.mkdir(exist_ok=True)
    Image.fromarray(picture).save(SHOTS / f"{name}.png")


@pytest.mark.parametrize("program, picture, palette, config", [
    ("logoshow", "kvx.scr", "kvx.clr", "OFF"),
    ("titleshow", "dat_000a.scr", "dat_000b.clr", "OFF"),
    ("soundsetup", "_0000.dat", "_0002.dat", None),
])
def test_each_program_shows_its_picture_exactly(x, tmp_path, program, picture, palette, config):
    folder = make_data_folder(tmp_path, config=config)
    want = expected_picture(folder, picture, palette)
    run = Program(x, program, folder)
    try:
        run.wait_window()
        if program == "soundsetup":
            # The pointer stands at its start, on the picture: all but the sprite's box is the menu.
            shown = run.wait_picture(lambda p: (p != want).any(axis=2).sum() <= 17 * 12)
            keep_shot(program, run.screenshot())
            run.key("Escape")
            assert run.wait_exit()[0] == 1
        else:
            shown = run.wait_picture(lambda p: np.array_equal(p, want), timeout=40)
            keep_shot(program, run.screenshot())
            code, out, err = run.wait_exit()
            assert (code, out) == (0, b""), err
    finally:
        run.kill()
    assert shown.shape == (200, 320, 3)


def test_key_3_in_the_menu_stores_speaker(x, tmp_path):
    folder = make_data_folder(tmp_path, config=b"OLD CONTENTS\r\n")
    menu = Menu(x, folder)
    menu.run.key("3")
    code, out, err = menu.run.wait_exit()
    assert (code, out) == (0, CHOSEN_FAREWELL), err
    assert (folder / "QM.CFG").read_bytes() == b"SPEAKER"
    assert sorted(p.name for p in folder.iterdir() if p.name.upper() == p.name and "QM" in p.name) == ["QM.CFG"]


@pytest.mark.parametrize("config, device", [("SOUNDBLASTER", 7), ("SPEAKER", 0)])
def test_titleshow_plays_what_modrender_renders(x, tmp_path, config, device):
    folder = make_data_folder(tmp_path / "data", config=config)
    audio = tmp_path / "title.raw"
    run = Program(x, "titleshow", folder, audio_file=audio)
    try:
        run.wait_window()
        code, out, err = run.wait_exit()
    finally:
        run.kill()
    assert (code, out) == (0, b""), err
    samples = read_device_levels(audio)
    assert len(samples) > 8.5 * RATE, "the music played until the end of the fade"
    same = int(FULL_VOLUME_SECONDS * RATE)
    want = rendered_levels(folder / "dat_000c.dat", device, tmp_path)
    assert np.abs(want[:same]).max() > 0
    assert_played_as_rendered(samples[:same], want, RATE, "the device's samples")
    tail = samples[-int(0.15 * RATE):].astype(float)
    assert np.sqrt(np.mean(tail ** 2)) < 0.25 * np.sqrt(np.mean(samples[:same].astype(float) ** 2)), "faded out"


# --- The requests to stop -----------------------------------------------------------------------------------

def stop_logo(run, how):
    if how == "ctrl+c":
        run.key("ctrl+c")
    elif how == "alt+F4":
        run.key("alt+F4")  # Windows' own close of the window
    else:
        # Wine turns a SIGINT into the console's Ctrl+C event for the program's control handler.
        os.kill(run.proc.pid, signal.SIGINT)


@pytest.mark.parametrize("how", ["ctrl+c", "alt+F4", "SIGINT"])
def test_a_request_to_stop_ends_the_program_with_255(x, tmp_path, how):
    folder = make_data_folder(tmp_path, config="OFF")
    want = expected_picture(folder, "kvx.scr", "kvx.clr")
    run = Program(x, "logoshow", folder)
    try:
        run.wait_window()
        run.wait_picture(lambda p: np.array_equal(p, want), timeout=40)
        stop_logo(run, how)
        code, out, err = run.wait_exit()
    finally:
        run.kill()
    assert (code, out) == (255, b""), err
