import time

import numpy as np
import pytest

from harness import CANCELLED_FAREWELL, CHOSEN_FAREWELL, Menu, Program, make_data_folder, read_device_levels

OLD = b"OLD CONTENTS\r\n"


@pytest.mark.parametrize("key,stored", [("1", b"SOUNDBLASTER"), ("2", b"SOUNDBLASTER"), ("3", b"SPEAKER"),
                                        ("4", b"OFF"), ("Escape", None)])
def test_keys_choose_or_cancel(x, tmp_path, key, stored):
    folder = make_data_folder(tmp_path, config=OLD)
    menu = Menu(x, folder)
    menu.run.key(key)
    code, out, err = menu.run.wait_exit()
    if stored is None:
        assert (code, out) == (1, CANCELLED_FAREWELL), err
        assert (folder / "QM.CFG").read_bytes() == OLD
    else:
        assert (code, out) == (0, CHOSEN_FAREWELL), err
        assert (folder / "QM.CFG").read_bytes() == stored


def test_a_click_counts_on_the_last_pixel_of_an_area_and_not_one_beyond(x, tmp_path):
    """The real window's scaling must bring the pointer to exact pixels: just outside area 1 a click is
    used up and ignored, on its bottom-right corner it chooses. Where every area ends is the hit test's."""
    folder = make_data_folder(tmp_path, config=OLD)
    menu = Menu(x, folder)
    menu.go_to(145, 80)
    menu.click()
    # Pushed to the far corner, the pointer stops at 311, 189.
    shown = menu.push_to(311, 189, [-p for p in menu.push])
    assert menu.run.proc.poll() is None, "the click outside the areas chose nothing"
    assert (shown[:, :, :] != menu.menu).any(axis=2).sum() < 17 * 12, "no trail is left behind"
    menu.go_to(144, 87)
    menu.click()
    code, out, err = menu.run.wait_exit()
    assert (code, out) == (0, CHOSEN_FAREWELL), err
    assert (folder / "QM.CFG").read_bytes() == b"SOUNDBLASTER"


def test_titleshow_plays_on_the_device_chosen_by_a_click(x, tmp_path):
    folder = make_data_folder(tmp_path)
    menu = Menu(x, folder)
    menu.go_to(120, 115)  # PC SPEAKER
    menu.click()
    assert menu.run.wait_exit()[0] == 0
    assert (folder / "QM.CFG").read_bytes() == b"SPEAKER"

    audio = tmp_path / "title.raw"
    title = Program(x, "titleshow", folder, audio_file=audio)
    title.wait_window()
    time.sleep(0.1)
    title.key("space")  # the waits end at once: a second of fade is enough to hear the device
    assert title.wait_exit()[0] == 0
    samples = read_device_levels(audio)
    assert np.abs(samples).max() > 0, "the music plays"
    assert len(np.unique(samples)) <= 1193182 // 10000 + 1, "on the PC speaker's coarse levels"
