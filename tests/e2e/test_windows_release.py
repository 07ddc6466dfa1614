"""The Windows release as a player gets it: the zip unzipped anywhere and its launcher started as a double-click
starts it (in its own folder), and the installer's Start-menu entries. Under Wine, in a private Xvfb."""

import subprocess
import zipfile

import pytest

from harness import (BUILD, CHOSEN_FAREWELL, DATA_FILES, EXIT_TIMEOUT, ROOT, WINE, WINE_PREFIX, Program,
                     program_env, wine_user_folder)

pytestmark = pytest.mark.skipif(not WINE, reason="QM_BUILD_DIR is no Windows build")

ZIP = BUILD / "quelmarda-windows-x64.zip"
SETUP = BUILD / "quelmarda-windows-x64-setup.exe"


@pytest.fixture(scope="module")
def release():
    subprocess.run([str(ROOT / "scripts" / "windows-release"), str(BUILD)], check=True, capture_output=True,
                   timeout=300)
    return ZIP, SETUP


def wine_command(*args):
    return [str(ROOT / "scripts" / "wine-run"), "--prefix", str(WINE_PREFIX), *map(str, args)]


def play_through(x, launcher, cwd):
    """Starts the launcher as a double-click does, in its own folder; chooses the PC speaker, waits for the logo,
    the title and the end. The exit code, standard output and error."""
    run = Program(x, "soundsetup", cwd, command=wine_command(launcher))
    try:
        run.wait_window("QUELMARDA - soundsetup", timeout=60)
        run.key("3")
        run.wait_window("QUELMARDA - logoshow")
        run.wait_window("QUELMARDA - titleshow", timeout=60)
        return run.wait_exit()
    finally:
        run.kill()


def test_the_zip_holds_the_programs_their_dlls_the_data_and_the_licence(release):
    names = set(zipfile.ZipFile(release[0]).namelist())
    for name in ["quelmarda-intro.exe", "README.txt", "LICENSE.txt", "programs/logoshow.exe", "programs/titleshow.exe",
                 "programs/soundsetup.exe", "programs/SDL2.dll", "programs/libxmp.dll", "programs/libpng16.dll",
                 *(f"data/{name}" for name in DATA_FILES)]:
        assert f"QUELMARDA/{name}" in names


def test_the_unzipped_launcher_runs_the_intro_in_the_players_own_folder(x, tmp_path, release):
    zipfile.ZipFile(release[0]).extractall(tmp_path)
    unzipped = tmp_path / "QUELMARDA"
    before = sorted(p.relative_to(unzipped) for p in unzipped.rglob("*"))
    code, out, err = play_through(x, unzipped / "quelmarda-intro.exe", unzipped)
    assert (code, out) == (0, CHOSEN_FAREWELL), err
    game = wine_user_folder("AppData", "Local", "QUELMARDA")
    assert (game / "QM.CFG").read_bytes() == b"SPEAKER"
    for name in DATA_FILES:
        assert (game / name).read_bytes() == (unzipped / "data" / name).read_bytes()
    assert sorted(p.relative_to(unzipped) for p in unzipped.rglob("*")) == before, "nothing written beside the launcher"


def test_the_installer_makes_start_menu_entries_that_the_uninstaller_removes(x, tmp_path, release):
    installed = wine_user_folder("AppData", "Local", "Programs", "QUELMARDA")
    menu = wine_user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "QUELMARDA")
    subprocess.run(wine_command(release[1], "/S"), env=program_env(x.env()), check=True, capture_output=True,
                   timeout=EXIT_TIMEOUT)
    assert (installed / "programs" / "logoshow.exe").exists()
    assert sorted(p.name for p in menu.iterdir()) == ["QUELMARDA intro.lnk", "QUELMARDA sound setup.lnk"]
    code, out, err = play_through(x, installed / "quelmarda-intro.exe", installed)
    assert (code, out) == (0, CHOSEN_FAREWELL), err
    subprocess.run(wine_command(installed / "uninstall.exe", "/S"), env=program_env(x.env()), check=True,
                   capture_output=True, timeout=EXIT_TIMEOUT)
    # The uninstaller copies itself aside and returns at once: its copy removes the files.
    subprocess.run(["sleep", "3"])
    assert not menu.exists()
    assert not (installed / "quelmarda-intro.exe").exists()
