"""A native Wayland compositor that goes away under a program (it crashed, or the session ended) ends the program
as a lost X display does: exit code 255, the cause on standard error, nothing on standard output, QM.CFG as it
was. Closing the window stays a closed window (soundsetup echoes the break). Under sway; skipped with the reason
where sway cannot start."""

import os
import signal
import subprocess

import pytest

from harness import BIN, BREAK, EXIT_TIMEOUT, away_from_pointer_at_start, expected_picture, make_data_folder, \
    program_env
from sway import sway_or_skip

SHOWN = {"soundsetup": ("_0000.dat", "_0002.dat"), "titleshow": ("dat_000a.scr", "dat_000b.clr")}


def run_until_shown(sway, program, folder):
    env = dict(sway.env(native=True), SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([str(BIN / program)], cwd=folder, env=program_env(env), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    want = expected_picture(folder, *SHOWN[program])
    away = away_from_pointer_at_start() if program == "soundsetup" else (want == want).all(axis=2)
    try:
        sway.wait_picture(lambda p: (p[away] == want[away]).all(), proc)
    except BaseException:
        proc.kill()
        raise
    return proc


def finish(proc):
    try:
        out, err = proc.communicate(timeout=EXIT_TIMEOUT)
    finally:
        proc.kill()
    return proc.returncode, out, err


@pytest.mark.parametrize("program", ["soundsetup", "titleshow"])
def test_a_compositor_that_goes_away_is_a_lost_display(tmp_path, program):
    folder = make_data_folder(tmp_path, config="OFF")
    sway = sway_or_skip(1280, 720, refresh=60)
    try:
        proc = run_until_shown(sway, program, folder)
        socket = sway.socket
        os.killpg(sway.proc.pid, signal.SIGKILL)
        code, out, err = finish(proc)
    finally:
        sway.close()
    assert (code, out, err) == (BREAK, b"", f"{program}: lost the connection to the display {socket}\n".encode())
    assert (folder / "QM.CFG").read_bytes() == b"OFF"


def test_a_closed_window_is_still_a_break(tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    sway = sway_or_skip(1280, 720, refresh=60)
    try:
        proc = run_until_shown(sway, "soundsetup", folder)
        assert sway.message("kill")
        code, out, err = finish(proc)
    finally:
        sway.close()
    assert (code, out, err) == (BREAK, b"^C\r\n", b"")
