"""X11 where the server will not attach our shared memory: a program in an IPC namespace of its own (as in a
container with the X socket mounted in), and a server without the MIT-SHM extension. Each program ends as usual
with its exact picture."""

import os
import shutil
import subprocess

import numpy as np
import pytest

from harness import BIN, CHOSEN_FAREWELL, Program, XServer, away_from_pointer_at_start, expected_picture, make_data_folder


def ipc_namespace_command():
    """The command prefix for an IPC namespace of its own; skips where the machine refuses one."""
    if not shutil.which("unshare"):
        pytest.skip("no unshare to make an IPC namespace with")
    command = ["unshare", "--ipc"] if os.geteuid() == 0 else ["unshare", "-r", "--ipc"]
    probe = subprocess.run([*command, "true"], capture_output=True, text=True, timeout=60)
    if probe.returncode != 0:
        pytest.skip(f"this machine refuses an IPC namespace: {probe.stderr.strip() or probe.returncode}")
    return command


@pytest.fixture(params=["own IPC namespace", "no MIT-SHM"])
def setting(request):
    """(the X server, the command prefix of the programs)."""
    if request.param == "own IPC namespace":
        prefix = ipc_namespace_command()
        server = XServer()
    else:
        prefix = []
        server = XServer(extra_args=("-extension", "MIT-SHM"))
    yield server, prefix
    server.close()


@pytest.mark.parametrize("name,picture,palette,config", [
    ("logoshow", "kvx.scr", "kvx.clr", "OFF"),
    ("titleshow", "dat_000a.scr", "dat_000b.clr", "OFF"),
])
def test_splash_programs_show_their_picture_exactly(setting, tmp_path, name, picture, palette, config):
    server, prefix = setting
    folder = make_data_folder(tmp_path, config=config)
    want = expected_picture(folder, picture, palette)
    program = Program(server, name, folder, command=[*prefix, str(BIN / name)])
    try:
        program.wait_window()
        program.wait_picture(lambda p: np.array_equal(p, want), timeout=60)
        program.key("space")
        code, out, err = program.wait_exit()
    finally:
        program.kill()
    assert (code, out) == (0, b""), err
    assert b"X error" not in err


def test_menu_shows_exactly_and_stores_the_choice(setting, tmp_path):
    server, prefix = setting
    folder = make_data_folder(tmp_path)
    menu = expected_picture(folder, "_0000.dat", "_0002.dat")
    program = Program(server, "soundsetup", folder, command=[*prefix, str(BIN / "soundsetup")])
    try:
        program.wait_window()
        # The whole menu away from the pointer's box at its start.
        away = away_from_pointer_at_start()
        program.wait_picture(lambda p: (p[away] == menu[away]).all())
        program.key("3")
        code, out, err = program.wait_exit()
    finally:
        program.kill()
    assert (code, out) == (0, CHOSEN_FAREWELL), err
    assert (folder / "QM.CFG").read_bytes() == b"SPEAKER"



def shown_logo(server, folder, want):
    """logoshow's whole screen, fullscreen, once its picture is shown exactly."""
    program = Program(server, "logoshow", folder, extra_env={"QM_FULLSCREEN": "1"})
    try:
        program.wait_window()
        program.wait_picture(lambda p: np.array_equal(p, want), timeout=60)
        shot = program.screenshot()
        program.key("space")
        code, _, err = program.wait_exit()
    finally:
        program.kill()
    assert code == 0, err
    return shot


def test_every_pixel_is_the_shared_memory_ones(tmp_path):
    """The frame the server widens and repeats (or only repeats: without RENDER, or where the columns blend at
    their edges) is the shared-memory frame, pixel for pixel: at 1280x960 the columns are 4 pixels wide and the
    rows blend, at 1000x750 both blend."""
    folder = make_data_folder(tmp_path, config="OFF")
    want = expected_picture(folder, "kvx.scr", "kvx.clr")
    shots = {}
    for size in ((1280, 1024), (1000, 760)):
        for setting, extra in [("shared memory", ()), ("no MIT-SHM", ("-extension", "MIT-SHM")),
                               ("no MIT-SHM, no RENDER", ("-extension", "MIT-SHM", "-extension", "RENDER"))]:
            if size == (1000, 760) and setting.endswith("no RENDER"):
                continue  # the same wide rows as with RENDER there
            server = XServer(*size, window_manager=True, extra_args=extra)
            try:
                shots[size, setting] = shown_logo(server, folder, want)
            finally:
                server.close()
    for (size, setting), shot in shots.items():
        shared = shots[size, "shared memory"]
        assert shared.shape == (size[1], size[0], 3)
        differing = np.argwhere((shared != shot).any(axis=2))
        assert len(differing) == 0, \
            f"{size}, {setting}: {len(differing)} pixels differ, the first at (y, x) {tuple(differing[0])}"
