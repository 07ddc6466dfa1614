"""A native Wayland window on a scaled output (a HiDPI screen, or a desktop set to 150% or 200%), under sway: its
frames are drawn at the output's own pixels, so the screen shows what an unscaled output of the same size shows,
pixel for pixel. Skipped with the reason where sway cannot start.

A scale changed under a running window is left out: SDL 2.26 keeps the window's scale from when it opened (its
whole scale, or a fractional output's viewport), so that the compositor then resizes every frame, a little soft."""

import subprocess

from harness import BIN, EXIT_TIMEOUT, expected_picture, fullscreen_picture, make_data_folder, program_env, \
    wait_for_picture
from sway import sway_or_skip

SIZE = (1920, 1080)


def title_shot(sway, folder, want):
    """titleshow in a window (sway's tiling makes it fill the output): the shot of the output once the title is
    exact."""
    env = dict(sway.env(native=True), SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([str(BIN / "titleshow")], cwd=folder, env=program_env(env), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        shot = wait_for_picture(sway.shot, lambda s: (fullscreen_picture(s) == want).all(), proc, 30, "sway's output")
        out, err = proc.communicate(timeout=EXIT_TIMEOUT)
    finally:
        proc.kill()
    assert (proc.returncode, out, err) == (0, b"", b"")
    return shot


def test_a_scaled_output_shows_the_unscaled_outputs_pixels(tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    want = expected_picture(folder, "dat_000a.scr", "dat_000b.clr")
    sway = sway_or_skip(*SIZE, refresh=60)
    try:
        unscaled = title_shot(sway, folder, want)
        for scale in (2, 1.5):
            assert sway.message("output", "HEADLESS-1", "scale", str(scale))
            shot = title_shot(sway, folder, want)
            assert shot.shape == unscaled.shape
            assert (shot != unscaled).any(axis=2).sum() == 0, f"at scale {scale}"
    finally:
        sway.close()
