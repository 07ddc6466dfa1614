"""Ctrl+F5: the picture as the colour registers show it, 320x200 and unscaled, saved as a PNG in the pictures
folder; the key goes nowhere else."""

import time
from pathlib import Path

import numpy as np
from PIL import Image

from harness import WINDOW_TIMEOUT, Program, expected_picture, make_data_folder


def wait_for_file(folder, pattern, timeout=WINDOW_TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = sorted(Path(folder).glob(pattern))
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError(f"no {pattern} in {folder} after {timeout} s")


def test_ctrl_f5_saves_the_title_picture_as_shown_and_leaves_no_key(x, tmp_path):
    folder = make_data_folder(tmp_path / "game", config="OFF")
    pictures = tmp_path / "Pictures"
    pictures.mkdir()
    run = Program(x, "titleshow", folder, extra_env={"XDG_PICTURES_DIR": str(pictures)})
    try:
        run.wait_window()
        want = expected_picture(folder, "dat_000a.scr", "dat_000b.clr")
        run.wait_picture(lambda p: np.array_equal(p, want))
        run.key("ctrl+F5")
        (saved,) = wait_for_file(pictures, "*.png")
        code, out, err = run.wait_exit()
    finally:
        run.kill()

    assert (code, out) == (0, b""), err
    assert saved.name.startswith("titleshow-")
    assert f"picture saved as {saved}".encode() in err
    with Image.open(saved) as image:
        assert (image.size, image.mode) == ((320, 200), "RGB")
        assert np.array_equal(np.asarray(image), want)
    # A key in the keyboard buffer would have ended the wait unread and been left for the next program.
    left = [p for p in Path(x.runtime_dir).rglob("*") if p.is_file()]
    assert left == [], "the screenshot key reached the keyboard buffer"
