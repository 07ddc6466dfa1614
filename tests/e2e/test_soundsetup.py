import re
import time

import numpy as np
import pytest

from harness import Menu, Program, make_data_folder, read_device_levels

CHOSEN = b"Have a nice QUELMARDA!\r\n\r\n"
CANCELLED = b"No changes done!\r\nHave a nice QUELMARDA\r\n\r\n"
OLD = b"OLD CONTENTS\r\n"


@pytest.mark.parametrize("key,stored", [("1", b"SOUNDBLASTER"), ("2", b"SOUNDBLASTER"), ("3", b"SPEAKER"),
                                        ("4", b"OFF"), ("Escape", None)])
def test_keys_choose_or_cancel(x, tmp_path, key, stored):
    folder = make_data_folder(tmp_path, config=OLD)
    menu = Menu(x, folder)
    menu.run.key(key)
    code, out, err = menu.run.wait_exit()
    if stored is None:
        assert (code, out) == (1, CANCELLED), err
        assert (folder / "QM.CFG").read_bytes() == OLD
    else:
        assert (code, out) == (0, CHOSEN), err
        assert (folder / "QM.CFG").read_bytes() == stored


@pytest.mark.parametrize("corner,stored", [((108, 75), b"SOUNDBLASTER"), ((144, 87), b"SOUNDBLASTER"),
                                           ((206, 105), b"SOUNDBLASTER"), ((108, 109), b"SPEAKER"),
                                           ((173, 140), b"OFF")])
def test_a_click_on_a_corner_of_an_area_chooses_it(x, tmp_path, corner, stored):
    folder = make_data_folder(tmp_path)
    menu = Menu(x, folder)
    menu.go_to(*corner)
    menu.click()
    code, out, err = menu.run.wait_exit()
    assert (code, out) == (0, CHOSEN), err
    assert (folder / "QM.CFG").read_bytes() == stored


def test_a_click_just_outside_an_area_is_ignored_and_the_pointer_reaches_every_edge(x, tmp_path):
    folder = make_data_folder(tmp_path, config=OLD)
    menu = Menu(x, folder)
    for outside in [(107, 80), (145, 80), (120, 89)]:
        menu.go_to(*outside)
        menu.click()
    # Pushed to the far corner, the pointer stops at 311, 189.
    shown = menu.push_to(311, 189, [-p for p in menu.push])
    assert menu.run.proc.poll() is None, "the clicks outside the areas chose nothing"
    assert (shown[:, :, :] != menu.menu).any(axis=2).sum() < 17 * 12, "no trail is left behind"
    menu.run.key("Escape")
    code, out, _ = menu.run.wait_exit()
    assert (code, out) == (1, CANCELLED)
    assert (folder / "QM.CFG").read_bytes() == OLD


def test_a_read_only_config_stops_with_5_after_the_farewell(x, tmp_path):
    folder = make_data_folder(tmp_path, config=b"OFF")
    (folder / "QM.CFG").chmod(0o444)
    menu = Menu(x, folder)
    menu.run.key("3")
    code, out, _ = menu.run.wait_exit()
    assert code == 5
    assert re.fullmatch(re.escape(CHOSEN) + rb"Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n", out), out
    assert (folder / "QM.CFG").read_bytes() == b"OFF"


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
