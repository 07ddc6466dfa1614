"""The installed game: what cmake --install puts where, the desktop files the checkers accept, and the intro
started from a folder without data, as a menu entry starts it."""

import subprocess

import pytest

from harness import BUILD, Program

PROGRAMS = {"logoshow", "titleshow", "soundsetup", "gendata", "modrender"}
APP_ID = "org.quelmarda.intro"


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True, capture_output=True,
                   timeout=120)
    return prefix


def test_only_the_launcher_goes_on_the_path(prefix):
    assert {p.name for p in (prefix / "bin").iterdir()} == {"quelmarda-intro"}
    assert {p.name for p in (prefix / "libexec/quelmarda").iterdir()} == PROGRAMS
    assert "QM.CFG" not in {p.name.upper() for p in (prefix / "share/quelmarda").iterdir()}
    sizes = {p.parent.parent.name for p in (prefix / "share/icons/hicolor").glob("*/apps/quelmarda.png")}
    assert sizes == {f"{n}x{n}" for n in (16, 22, 24, 32, 48, 64, 128, 256)}
    assert (prefix / "share/man/man6/quelmarda-intro.6.gz").is_file()


CHECKERS = [
    (["appstreamcli", "validate", "--no-net", "--pedantic"], f"share/metainfo/{APP_ID}.metainfo.xml"),
    (["desktop-file-validate"], f"share/applications/{APP_ID}.desktop"),
]


@pytest.mark.parametrize("checker, path", CHECKERS, ids=[c[0][0] for c in CHECKERS])
def test_the_desktop_files_pass_their_checkers(prefix, checker, path):
    done = subprocess.run([*checker, str(prefix / path)], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "W:" not in done.stdout and "E:" not in done.stdout, done.stdout


def test_the_installed_intro_starts_from_a_folder_without_data(prefix, x, tmp_path):
    desktop = (prefix / f"share/applications/{APP_ID}.desktop").read_text()
    assert "\nExec=quelmarda-intro\n" in desktop  # on the PATH after the install
    empty = tmp_path / "anywhere"
    empty.mkdir()
    data_home = tmp_path / "data-home"
    run = Program(x, "soundsetup", empty, command=[str(prefix / "bin/quelmarda-intro")],
                  extra_env={"HOME": str(tmp_path), "XDG_DATA_HOME": str(data_home)})
    try:
        run.wait_window("QUELMARDA - soundsetup")
        run.key("3")
        run.wait_window("QUELMARDA - logoshow")
        run.wait_window("QUELMARDA - titleshow", timeout=60)
        code, out, err = run.wait_exit()
    finally:
        run.kill()
    assert (code, out) == (0, b"Have a nice QUELMARDA!\r\n\r\n"), err
    game = data_home / "quelmarda"
    assert (game / "QM.CFG").read_bytes() == b"SPEAKER"
    assert sorted(p.name for p in game.iterdir()) == sorted(
        [p.name for p in (prefix / "share/quelmarda").iterdir()] + ["QM.CFG"])
    assert list(empty.iterdir()) == []
