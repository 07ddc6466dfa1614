import os
import subprocess
import time

import numpy as np

from harness import BIN, Program, expected_picture, make_data_folder, picture_indices


def test_hold_shows_the_logo_exactly_and_a_key_ends_it(x, tmp_path):
    folder = make_data_folder(tmp_path, config="SPEAKER")
    want = expected_picture(folder, "kvx.scr", "kvx.clr")
    logo = picture_indices(folder, "kvx.scr")
    assert (logo == 255).any(), "the sample logo uses colour 255"

    run = Program(x, "logoshow", folder)
    run.wait_window()
    shown = run.wait_picture(lambda p: np.array_equal(p, want))
    assert (shown[logo == 255] == 0).all(), "colour 255 shows black although the file says white"

    pressed = time.monotonic()
    run.key("space")
    run.wait_picture(lambda p: not np.array_equal(p, want))
    darker = time.monotonic()
    code, out, err = run.wait_exit()
    assert code == 0, err
    assert out == b""
    # The fade-out starts at once instead of after the rest of the 1.98 s hold.
    assert darker - pressed < 1.2


def test_no_display_is_reported_on_stderr(tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    env = dict(os.environ, DISPLAY=":987654")
    done = subprocess.run([str(BIN / "logoshow")], cwd=folder, env=env, capture_output=True, timeout=60)
    assert done.returncode == 69
    assert done.stdout == b""
    assert b"cannot open a window" in done.stderr and done.stderr.count(b"\n") == 1
