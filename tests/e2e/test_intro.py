import time

import numpy as np

from harness import BIN, CHOSEN_FAREWELL, DATA_FILES, Program, expected_picture, make_data_folder

TITLE_SECONDS = (36 + 126) * 65536 / 1193182 + 64 / 70.086


def logo_then_title(x, folder, pause):
    logo = Program(x, "logoshow", folder)
    logo.wait_window()
    want = expected_picture(folder, "kvx.scr", "kvx.clr")
    logo.wait_picture(lambda p: np.array_equal(p, want))
    logo.key("space")
    code, _, err = logo.wait_exit()
    assert code == 0, err
    time.sleep(pause)
    title = Program(x, "titleshow", folder)
    title.wait_window()
    shown = time.monotonic()
    code, _, err = title.wait_exit()
    assert code == 0, err
    return title.ended - shown


def test_a_key_during_the_logo_skips_the_title_when_it_follows_at_once(x, tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    # The whole title takes 9.8 s; with the key waiting it shows its picture and fades at once.
    assert logo_then_title(x, folder, 0) < 5.0


def test_a_key_left_three_seconds_is_stale(x, tmp_path):
    folder = make_data_folder(tmp_path, config="OFF")
    assert logo_then_title(x, folder, 3.0) > TITLE_SECONDS - 0.5


def test_launcher_runs_setup_first_then_both_splash_programs(x, tmp_path):
    folder = make_data_folder(tmp_path)  # a fresh folder: no QM.CFG yet
    intro = Program(x, "soundsetup", folder, command=[str(BIN / "quelmarda-intro")])
    intro.wait_window("QUELMARDA - soundsetup")
    intro.key("3")
    intro.wait_window("QUELMARDA - logoshow")
    intro.wait_window("QUELMARDA - titleshow", timeout=60)
    code, out, err = intro.wait_exit()
    assert code == 0, err
    assert out == CHOSEN_FAREWELL
    assert (folder / "QM.CFG").read_bytes() == b"SPEAKER"


def test_data_copied_from_a_dos_disk_in_upper_case_works(x, tmp_path):
    folder = tmp_path / "DOS"
    folder.mkdir()
    source = make_data_folder(tmp_path / "src")
    for name in DATA_FILES:
        (folder / name.upper()).write_bytes((source / name).read_bytes())
    (folder / "QM.CFG").write_bytes(b"OFF")
    run = Program(x, "logoshow", folder)
    run.wait_window()
    want = expected_picture(source, "kvx.scr", "kvx.clr")
    run.wait_picture(lambda p: np.array_equal(p, want))
    run.key("Escape")
    code, out, err = run.wait_exit()
    assert (code, out) == (0, b""), err
