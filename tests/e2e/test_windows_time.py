"""The Windows build under Wine, in a private Xvfb: logoshow's time, the keys one program hands to the next through
the local application data, and the screenshot key's Pictures folder.

Runs where QM_BUILD_DIR is a Windows build (scripts/build-windows).
"""

import re
import sys
import time
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

from harness import (BUILD, ROOT, WINE, WINE_PREFIX, Program, expected_picture, make_data_folder, program_command,
                     wine_user_folder)

pytestmark = pytest.mark.skipif(not WINE, reason="QM_BUILD_DIR is no Windows build")

REFRESH_HZ = 25175000.0 / (800.0 * 449.0)
FADE_SECONDS = 64 / REFRESH_HZ
# titleshow from its window to its end: its two waits of 36 and 126 ticks and its fade.
TITLE_SECONDS = (36 + 126) * 65536 / 1193182 + FADE_SECONDS


# --- The machine's time -------------------------------------------------------------------------------------

def test_logoshow_fades_take_64_refreshes_within_one_percent(tmp_path):
    """Timed as the benchmark times them (the X server's DAMAGE events at one watched pixel); the best of three
    runs, since a loaded machine may stall a whole run."""
    sys.path.insert(0, str(ROOT / "tools" / "bench"))
    import benchmark  # noqa: E402 (the benchmark's instruments, beside the harness)
    bench = benchmark.Bench(BUILD, True, None)
    seen = []
    try:
        for _ in range(3):
            result = bench.logo_run((1280, 1024), False, "quiet")
            ratios = (result["fade_in"] / FADE_SECONDS, result["fade_out"] / FADE_SECONDS)
            seen.append((ratios, result["shown_in"], result["shown_out"]))
            if all(abs(ratio - 1) <= 0.01 for ratio in ratios):
                return
    finally:
        bench.close()
    pytest.fail(f"no run's fades took 64 refreshes within 1% (ratios, frames shown): {seen}")


# --- The keys handed on, and the screenshot key -------------------------------------------------------------

def test_a_key_during_the_logo_skips_the_title_through_the_launcher(x, tmp_path):
    """The key that ends the logo's hold is left in the keyboard buffer, handed to titleshow through the file in
    the local application data, and ends its waits: the intro is over in a few seconds, not the title's nine."""
    folder = make_data_folder(tmp_path, config="OFF")
    intro = Program(x, "logoshow", folder, command=[*program_command("quelmarda-intro")])
    try:
        intro.wait_window("QUELMARDA - logoshow")
        want = expected_picture(folder, "kvx.scr", "kvx.clr")
        intro.wait_picture(lambda p: np.array_equal(p, want), timeout=40)
        intro.key("space")
        intro.wait_window("QUELMARDA - titleshow")
        title_shown = time.monotonic()
        code, out, err = intro.wait_exit()
    finally:
        intro.kill()
    assert (code, out) == (0, b""), err
    # The title's two waits (9 s) skipped: its fade and the window's close are left.
    assert intro.ended - title_shown < 5


def test_a_key_left_three_seconds_is_stale(x, tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    logo = Program(x, "logoshow", folder)
    try:
        logo.wait_window()
        want = expected_picture(folder, "kvx.scr", "kvx.clr")
        logo.wait_picture(lambda p: np.array_equal(p, want), timeout=40)
        logo.key("space")
        assert logo.wait_exit()[0] == 0
    finally:
        logo.kill()
    assert (wine_user_folder("AppData", "Local", "QUELMARDA") / "keys").exists(), "the key is handed on"
    time.sleep(3)
    title = Program(x, "titleshow", folder)
    try:
        title.wait_window()
        shown = time.monotonic()
        code, _, err = title.wait_exit()
    finally:
        title.kill()
    assert code == 0, err
    assert title.ended - shown > TITLE_SECONDS - 0.5


def test_ctrl_f5_saves_the_picture_in_the_pictures_folder(x, tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    run = Program(x, "titleshow", folder)
    try:
        run.wait_window()
        want = expected_picture(folder, "dat_000a.scr", "dat_000b.clr")
        run.wait_picture(lambda p: np.array_equal(p, want), timeout=40)
        run.key("ctrl+F5")
        code, out, err = run.wait_exit()
    finally:
        run.kill()
    assert (code, out) == (0, b""), err
    said = re.search(rb"titleshow: picture saved as ([^\r\n]+)", err)
    assert said, err
    # A Windows path in the prefix's C: drive.
    windows_path = said.group(1).decode()
    assert re.match(r"C:\\users\\[^\\]+\\Pictures[\\/]titleshow-[-0-9]+\.png$", windows_path, re.I), windows_path
    saved = WINE_PREFIX / "prefix" / "drive_c" / Path(*re.split(r"[\\/]", windows_path)[1:])
    with Image.open(saved) as image:
        assert (image.size, image.mode) == ((320, 200), "RGB")
        assert np.array_equal(np.asarray(image), want)
    saved.unlink()
