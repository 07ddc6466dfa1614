"""The installed game: what cmake --install puts where, the desktop files the checkers accept, and the intro
started from a folder without data, as a menu entry starts it."""

import subprocess

import pytest

from harness import BUILD, CHOSEN_FAREWELL, play_installed_intro

PROGRAMS = {"logoshow", "titleshow", "soundsetup"}  # the tools serve the build and the tests
APP_ID = "org.quelmarda.intro"


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix), "--strip"], check=True,
                   capture_output=True, timeout=120)
    return prefix


def test_only_the_launcher_goes_on_the_path(prefix):
    assert {p.name for p in (prefix / "bin").iterdir()} == {"quelmarda-intro"}
    assert {p.name for p in (prefix / "libexec/quelmarda").iterdir()} == PROGRAMS
    assert "QM.CFG" not in {p.name.upper() for p in (prefix / "share/quelmarda").iterdir()}
    sizes = {p.parent.parent.name for p in (prefix / "share/icons/hicolor").glob("*/apps/quelmarda.png")}
    assert sizes == {f"{n}x{n}" for n in (16, 22, 24, 32, 48, 64, 128, 256)}
    # The page names the sample set where this install put it.
    assert f"\n.I {prefix}/share/quelmarda\n" in (prefix / "share/man/man6/quelmarda-intro.6").read_text()
    assert (prefix / "share/doc/quelmarda/LICENSE").is_file()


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
    launcher = prefix / "bin/quelmarda-intro"
    assert f"\nExec={launcher}\n" in desktop  # by its full path: the prefix's bin/ may not be on the PATH
    code, out, err, game = play_installed_intro(x, launcher, tmp_path)
    assert (code, out) == (0, CHOSEN_FAREWELL), err
    assert (game / "QM.CFG").read_bytes() == b"SPEAKER"
    assert sorted(p.name for p in game.iterdir()) == sorted(
        [p.name for p in (prefix / "share/quelmarda").iterdir()] + ["QM.CFG"])


def test_a_prefix_with_a_space_is_quoted_in_the_menu_entry(tmp_path):
    prefix = tmp_path / "games and more"
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True, capture_output=True,
                   timeout=120)
    entry = prefix / f"share/applications/{APP_ID}.desktop"
    assert f'\nExec="{prefix}/bin/quelmarda-intro" --setup\n' in entry.read_text()
    done = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0 and done.stdout == "", done.stdout + done.stderr
