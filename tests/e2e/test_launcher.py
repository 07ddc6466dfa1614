"""quelmarda-intro, the launcher, on fake programs: which programs it starts, in which folder, and what it ends
with. The fakes sit beside a copy of the launcher, as the real programs do, and write a line each to a log."""

import os
import resource
import shutil
import subprocess
from pathlib import Path

import pytest

from harness import BIN, DATA_FILES

PROGRAMS = ["soundsetup", "logoshow", "titleshow"]
ALL_THREE = PROGRAMS
SPLASH_ONLY = ["logoshow", "titleshow"]

# Each fake notes its name and folder, then ends with the code $QM_EXIT_<name> asks for (0 by default). It uses
# the shell alone, so that it runs with an empty PATH too.
FAKE = """#!/bin/sh
name=${0##*/}
echo "$name $PWD" >> "$QM_LOG"
eval "exit \\${QM_EXIT_$name:-0}"
"""


class Launch:
    def __init__(self, root):
        self.root = root
        self.bin = root / "bin"
        self.samples = root / "data"  # where the build tree's launcher finds the sample set
        self.home = root / "home"
        self.cwd = root / "elsewhere"
        for folder in (self.bin, self.samples, self.home, self.cwd):
            folder.mkdir(parents=True)
        shutil.copy(BIN / "quelmarda-intro", self.bin / "quelmarda-intro")
        for name in PROGRAMS:
            (self.bin / name).write_text(FAKE)
            (self.bin / name).chmod(0o755)
        for name in DATA_FILES:
            (self.samples / name).write_text(f"sample {name}")
        self.log = root / "log"

    def run(self, *args, env=None, cwd=None):
        environment = {"PATH": os.environ["PATH"], "HOME": str(self.home), "QM_LOG": str(self.log), **(env or {})}
        done = subprocess.run([str(self.bin / "quelmarda-intro"), *args], cwd=cwd or self.cwd, env=environment,
                              capture_output=True, text=True, timeout=60)
        started = self.log.read_text().splitlines() if self.log.exists() else []
        self.log.unlink(missing_ok=True)
        return done, [line.split(" ", 1)[0] for line in started], {Path(line.split(" ", 1)[1]) for line in started}


@pytest.fixture
def launch(tmp_path):
    return Launch(tmp_path)


def data_folder(launch, name="game", config=None, upper=False):
    folder = launch.root / name
    folder.mkdir()
    for sample in launch.samples.iterdir():
        (folder / (sample.name.upper() if upper else sample.name)).write_text("own data")
    if config is not None:
        (folder / config).write_text("OFF")
    return folder


# (name, QM.CFG's name or None, --setup, exit codes the fakes end with, programs started, launcher's exit code)
FOLDER_CASES = [
    ("first start: setup, logo, title", None, False, {}, ALL_THREE, 0),
    ("QM.CFG exists: no setup", "QM.CFG", False, {}, SPLASH_ONLY, 0),
    ("qm.cfg in lower case counts too", "qm.cfg", False, {}, SPLASH_ONLY, 0),
    ("--setup runs the setup again", "QM.CFG", True, {}, ALL_THREE, 0),
    ("setup left with Esc: stops", None, False, {"soundsetup": 1}, ["soundsetup"], 1),
    ("logo broken off: no title", "QM.CFG", False, {"logoshow": 255}, ["logoshow"], 255),
    ("missing data file in the title: its code", "QM.CFG", False, {"titleshow": 2}, SPLASH_ONLY, 2),
]


@pytest.mark.parametrize("config, setup, codes, started, code", [case[1:] for case in FOLDER_CASES],
                         ids=[case[0] for case in FOLDER_CASES])
def test_in_a_data_folder(launch, config, setup, codes, started, code):
    folder = data_folder(launch, config=config)
    done, programs, folders = launch.run(*(["--setup"] if setup else []), str(folder),
                                         env={f"QM_EXIT_{name}": str(value) for name, value in codes.items()})
    assert (done.returncode, programs) == (code, started), done.stderr
    assert folders == {folder}
    if code:
        assert f"ended with exit code {code}" in done.stderr


def test_the_current_folder_with_data_from_a_dos_disk_is_used(launch):
    folder = data_folder(launch, upper=True, config="QM.CFG")
    done, programs, folders = launch.run(cwd=folder)
    assert (done.returncode, programs, folders) == (0, SPLASH_ONLY, {folder}), done.stderr


# (name, XDG_DATA_HOME relative to the test's root or as given, the game folder that results)
GAME_FOLDER_CASES = [
    ("XDG_DATA_HOME", "xdg", "xdg/quelmarda"),
    ("default: ~/.local/share", None, "home/.local/share/quelmarda"),
    ("a relative XDG_DATA_HOME is ignored", "relative/path", "home/.local/share/quelmarda"),
]


@pytest.mark.parametrize("data_home, game", [case[1:] for case in GAME_FOLDER_CASES],
                         ids=[case[0] for case in GAME_FOLDER_CASES])
def test_without_data_it_runs_in_the_players_own_folder(launch, data_home, game):
    env = {}
    if data_home is not None:
        env["XDG_DATA_HOME"] = data_home if data_home.startswith("relative") else str(launch.root / data_home)
    game = launch.root / game
    done, programs, folders = launch.run(env=env)
    assert (done.returncode, programs, folders) == (0, ALL_THREE, {game}), done.stderr
    assert sorted(p.name for p in game.iterdir()) == sorted(p.name for p in launch.samples.iterdir())
    assert (game / "kvx.scr").read_text() == "sample kvx.scr"


def test_the_players_folder_keeps_what_is_there_and_gets_what_is_missing(launch):
    game = launch.home / ".local/share/quelmarda"
    game.mkdir(parents=True)
    (game / "QM.CFG").write_text("SPEAKER")
    (game / "KVX.SCR").write_text("own logo")
    done, programs, _ = launch.run()
    assert (done.returncode, programs) == (0, SPLASH_ONLY), done.stderr
    assert (game / "QM.CFG").read_text() == "SPEAKER"
    assert (game / "KVX.SCR").read_text() == "own logo"
    assert not (game / "kvx.scr").exists()
    assert (game / "kvx.clr").read_text() == "sample kvx.clr"
    done, programs, _ = launch.run("--setup")
    assert (done.returncode, programs) == (0, ALL_THREE), done.stderr


# (arguments, exit code, what the launcher says, where)
REFUSED_CASES = [
    (["-L"], 64, "unknown option -L", "stderr"),
    (["--frobnicate"], 64, "unknown option --frobnicate", "stderr"),
    (["a", "b"], 64, "one folder at most", "stderr"),
    (["no such folder"], 66, "no folder no such folder", "stderr"),
    ([""], 66, "no folder", "stderr"),
    (["--help"], 0, "Usage: quelmarda-intro [--setup] [FOLDER]", "stdout"),
    (["--version"], 0, "quelmarda-intro ", "stdout"),
]


@pytest.mark.parametrize("args, code, says, where", REFUSED_CASES,
                         ids=[" ".join(case[0]) or "empty" for case in REFUSED_CASES])
def test_options_that_start_no_program(launch, args, code, says, where):
    (launch.home / "kvx.scr").write_text("data in $HOME: cd -L would run there")
    done, programs, _ = launch.run(*args)
    assert (done.returncode, programs) == (code, []), done.stderr
    assert says in getattr(done, where)


def test_a_folder_whose_name_starts_with_a_dash_follows_a_double_dash(launch):
    for name in ("-L", "-"):
        folder = data_folder(launch, name=name, config="QM.CFG")
        done, programs, folders = launch.run("--", name, cwd=launch.root)
        assert (done.returncode, programs, folders) == (0, SPLASH_ONLY, {folder}), done.stderr


def test_a_setting_beside_the_sample_set_is_not_copied_nor_counted_as_data(launch):
    (launch.samples / "QM.CFG").write_text("SPEAKER")  # left by a run in the build's data folder
    (launch.cwd / "qm.cfg").write_text("OFF")
    done, programs, folders = launch.run()
    game = launch.home / ".local/share/quelmarda"
    assert (done.returncode, programs, folders) == (0, ALL_THREE, {game}), done.stderr
    assert not (game / "QM.CFG").exists()


def test_with_an_empty_path_it_runs_its_own_programs_only(launch):
    # Without PATH a shell launcher found neither readlink nor dirname, took the current folder for its own and
    # ran what lay there, or in ../libexec/quelmarda below it: whatever another user had planted.
    for folder in (launch.cwd, launch.root / "libexec/quelmarda"):
        folder.mkdir(parents=True, exist_ok=True)
        for name in PROGRAMS:
            (folder / name).write_text('#!/bin/sh\necho "planted $PWD" >> "$QM_LOG"\n')
            (folder / name).chmod(0o755)
    game = data_folder(launch)
    done, programs, folders = launch.run(str(game), env={"PATH": ""})
    assert (done.returncode, programs, folders) == (0, ALL_THREE, {game}), done.stderr


def test_a_first_start_cut_short_leaves_no_part_of_a_file_and_the_next_completes_the_folder(launch):
    (launch.samples / "_0000.dat").write_bytes(bytes(range(256)) * 250)  # a menu picture's 64000 bytes
    game = launch.home / ".local/share/quelmarda"

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (40 * 512, resource.RLIM_INFINITY))  # ulimit -f 40

    environment = {"PATH": os.environ["PATH"], "HOME": str(launch.home), "QM_LOG": str(launch.log)}
    cut = subprocess.run([str(launch.bin / "quelmarda-intro")], cwd=launch.cwd, env=environment, preexec_fn=limited,
                         capture_output=True, text=True, timeout=60)
    assert cut.returncode == 66, cut.stderr
    assert f"cannot copy _0000.dat into {game}" in cut.stderr
    names = {p.name for p in game.iterdir()}
    assert "_0000.dat" not in names and not [n for n in names if n.startswith(".")], names

    done, programs, _ = launch.run()
    assert (done.returncode, programs) == (0, ALL_THREE), done.stderr
    assert {p.name: p.read_bytes() for p in game.iterdir()} == {p.name: p.read_bytes() for p in launch.samples.iterdir()}


def test_two_launchers_at_once_on_a_fresh_folder_both_run(launch):
    for attempt in range(40):
        home = launch.root / f"home{attempt}"
        environment = {"PATH": os.environ["PATH"], "HOME": str(home), "QM_LOG": str(launch.log)}
        both = [subprocess.Popen([str(launch.bin / "quelmarda-intro")], cwd=launch.cwd, env=environment,
                                 stderr=subprocess.PIPE, text=True) for _ in range(2)]
        ends = [(run.wait(timeout=60), run.stderr.read()) for run in both]
        assert ends == [(0, ""), (0, "")], f"attempt {attempt}: {ends}"
        game = home / ".local/share/quelmarda"
        assert sorted(p.name for p in game.iterdir()) == sorted(p.name for p in launch.samples.iterdir())
