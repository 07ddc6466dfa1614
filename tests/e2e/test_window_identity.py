"""Every window of the intro tells the desktop whose it is: the menu entry's application ID and the game's icon."""

import re
import subprocess

import pytest

from harness import BIN, Program, make_data_folder
from weston import weston_or_skip

APPLICATION_ID = "org.quelmarda.intro"


@pytest.mark.parametrize("name", ["logoshow", "titleshow", "soundsetup"])
def test_x11_windows_carry_the_id_and_the_icon(small_x, tmp_path, name):
    folder = make_data_folder(tmp_path, config="OFF")
    run = Program(small_x, name, folder)
    try:
        window = run.wait_window()
        props = subprocess.run(["xprop", "-id", window, "WM_CLASS", "_NET_WM_ICON"], env=small_x.env(),
                               capture_output=True, text=True, timeout=15).stdout
    finally:
        run.kill()
    assert f'WM_CLASS(STRING) = "{APPLICATION_ID}", "{APPLICATION_ID}"' in props
    size = re.search(r"Icon \((\d+) x (\d+)\)", props)
    assert size and size.group(1) == size.group(2) and int(size.group(1)) >= 32, props[:200]


def test_wayland_windows_carry_the_id(tmp_path):
    compositor = weston_or_skip(640, 480)
    try:
        folder = make_data_folder(tmp_path, config="OFF")
        env = compositor.env()
        env.update(SDL_AUDIODRIVER="dummy", WAYLAND_DEBUG="client")
        proc = subprocess.Popen([str(BIN / "logoshow")], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, err = proc.communicate(timeout=60)
    finally:
        compositor.close()
    assert proc.returncode == 0
    assert f'set_app_id("{APPLICATION_ID}")'.encode() in err
