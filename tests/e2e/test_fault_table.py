"""Every file the programs open, broken in every way a disk can break it.

Each row checks the exit code, the one report line on standard output and that nothing else is there, and
the line on standard error that names the file and the cause.
Every row first runs without a display, where opening the window would end with 69: a stop before the
graphics mode must come without it, and a stop after it must not come before it (69, nothing written).
Stops after the mode switch then run on an X server for the report itself. Rows that must work are
shortened by a key pressed as soon as the window shows (the menu answered with 3).
"""

import os
import subprocess

import pytest

from harness import BIN, CHOSEN_FAREWELL, EXIT_TIMEOUT, Program, assert_report, make_data_folder, read_device_levels

NO_DISPLAY = 69

# The data files each program finds beside QM.CFG, and the files it opens, in the order it opens them.
DATA = {
    "logoshow": ["kvx.scr", "kvx.clr"],
    "titleshow": ["dat_000a.scr", "dat_000b.clr", "dat_000c.dat"],
    "soundsetup": ["_0004.dat", "_0000.dat", "_0002.dat"],
}
OPENED = {"logoshow": ["QM.CFG", "kvx.scr", "kvx.clr"], "titleshow": ["QM.CFG", "dat_000a.scr", "dat_000b.clr"],
          "soundsetup": DATA["soundsetup"]}
# The configuration the splash programs find beside a broken file: one that plays.
SPLASH_CONFIG = b"SPEAKER"

# The exit code each fault gives; 0 means the program must run to its end.
DATA_FAULTS = {"missing": 2, "empty": 100, "one byte short": 100, "directory": 5, "fifo": 5, "other case": 0}
# QM.CFG has no fixed size: empty or cut short it only matches no keyword.
CONFIG_FAULTS = {"missing": 2, "empty": 0, "one byte short": 0, "directory": 5, "fifo": 5, "other case": 0}
# The cause that the line on standard error gives, behind the program's and the file's name.
CAUSES = {"missing": "file not found", "empty": "shorter than the bytes read from it",
          "one byte short": "shorter than the bytes read from it", "directory": "not a regular file",
          "fifo": "not a regular file", "read-only": "read-only"}

READ_ROWS = [(program, name, fault, (CONFIG_FAULTS if name == "QM.CFG" else DATA_FAULTS)[fault])
             for program, names in OPENED.items() for name in names for fault in DATA_FAULTS]

# soundsetup's output, stored by the key 3: the old file as (name, bytes or None for a directory, mode),
# the exit code, and the name that holds the result afterwards with its bytes (None: still the directory).
WRITE_ROWS = [
    ("missing", None, 0, "QM.CFG", b"SPEAKER"),
    ("empty", ("QM.CFG", b"", 0o644), 0, "QM.CFG", b"SPEAKER"),
    ("one byte short", ("QM.CFG", b"OF", 0o644), 0, "QM.CFG", b"SPEAKER"),
    ("directory", ("QM.CFG", None, 0o755), 5, "QM.CFG", None),
    ("other case", ("qm.cfg", b"OFF", 0o644), 0, "qm.cfg", b"SPEAKER"),
    ("read-only", ("QM.CFG", b"OFF", 0o444), 5, "QM.CFG", b"OFF"),
]



def other_case(name):
    return name.lower() if name != name.lower() else name.upper()


def break_file(folder, name, fault):
    path = folder / name
    good = path.read_bytes()
    path.unlink()
    if fault == "empty":
        path.write_bytes(b"")
    elif fault == "one byte short":
        path.write_bytes(good[:-1])
    elif fault == "directory":
        path.mkdir()
    elif fault == "fifo":
        os.mkfifo(path)  # its open would wait for a writer that never comes
    elif fault == "other case":
        (folder / other_case(name)).write_bytes(good)


def run_without_display(program, folder, runtime_dir):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env.update(XDG_RUNTIME_DIR=str(runtime_dir), SDL_AUDIODRIVER="dummy")
    runtime_dir.mkdir(mode=0o700, exist_ok=True)  # only a private one keeps the keys to this row
    return subprocess.run([str(BIN / program)], cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=EXIT_TIMEOUT)


def assert_names_the_file(err, program, name, fault):
    """The last line on standard error names the file that stopped the program, and why."""
    lines = err.decode(errors="replace").splitlines()
    assert lines and lines[-1] == f"{program}: {name}: {CAUSES[fault]}", err


def run_on(x, program, folder, runtime_dir, audio=None, key=None):
    """Runs a program on the shared server with a keyboard buffer of its own; the key is pressed as soon as
    the window shows. Its exit code, standard output and error."""
    runtime_dir.mkdir(mode=0o700, exist_ok=True)  # only a private one keeps the keys to this row
    run = Program(x, program, folder, audio_file=audio, extra_env={"XDG_RUNTIME_DIR": str(runtime_dir)})
    try:
        if key:
            try:
                run.wait_window()
            except AssertionError as failed:
                raise AssertionError(f"{failed}: {run.wait_exit()[2]!r}") from None
            run.key(key)
        try:
            return run.wait_exit()
        except subprocess.TimeoutExpired:
            focus = x.xdotool("getwindowfocus", check=False).strip()
            raise AssertionError(f"still running; the focus on {focus}, the window {run.window}") from None
    finally:
        run.kill()


def run_to_the_end(x, program, folder, runtime_dir, audio=None):
    return run_on(x, program, folder, runtime_dir, audio, key="3" if program == "soundsetup" else "space")


def plays(audio):
    return audio.exists() and bool(read_device_levels(audio).any())


@pytest.mark.parametrize("program, name, fault, code", READ_ROWS,
                         ids=[f"{p}-{n}-{f}" for p, n, f, _ in READ_ROWS])
def test_broken_input_file(small_x, tmp_path, program, name, fault, code):
    folder = make_data_folder(tmp_path / "data", files=DATA[program],
                              config=SPLASH_CONFIG if program != "soundsetup" else None)
    break_file(folder, name, fault)
    runtime = tmp_path / "runtime"

    bare = run_without_display(program, folder, runtime)
    if code and name == "QM.CFG":
        # Read before the graphics mode: the stop needs no window.
        assert bare.returncode == code, bare.stderr
        assert_report(bare.stdout, code)
        assert bare.stderr.decode() == f"{program}: {name}: {CAUSES[fault]}\n"
        return
    assert (bare.returncode, bare.stdout) == (NO_DISPLAY, b""), "the window opens before this file is read"

    if code:
        got, out, err = run_on(small_x, program, folder, runtime)
        assert got == code, err
        assert_report(out, code)
        assert_names_the_file(err, program, name, fault)
        return

    audio = tmp_path / "sound.raw"
    got, out, err = run_to_the_end(small_x, program, folder, runtime, audio)
    assert got == 0, err
    if program == "soundsetup":
        assert out == CHOSEN_FAREWELL
        assert (folder / "QM.CFG").read_bytes() == b"SPEAKER"
    else:
        assert out == b""
    if program == "titleshow":
        # QM.CFG was read when the title plays: only the keyword gives a sound, the start value is silence.
        assert plays(audio) == (name != "QM.CFG" or fault == "other case")


@pytest.mark.parametrize("fault, old, code, result_name, result", WRITE_ROWS, ids=[row[0] for row in WRITE_ROWS])
def test_broken_output_file(small_x, tmp_path, fault, old, code, result_name, result):
    folder = make_data_folder(tmp_path / "data", files=DATA["soundsetup"])
    if old:
        old_name, old_bytes, mode = old
        path = folder / old_name
        if old_bytes is None:
            path.mkdir()
        else:
            path.write_bytes(old_bytes)
        path.chmod(mode)
    got, out, err = run_to_the_end(small_x, "soundsetup", folder, tmp_path / "runtime")
    assert got == code, err
    if code:
        # The farewell comes first, then the failed store stops the program.
        assert_report(out, code, before=CHOSEN_FAREWELL)
        assert_names_the_file(err, "soundsetup", "QM.CFG", fault)
    else:
        assert out == CHOSEN_FAREWELL
    path = folder / result_name
    assert path.is_dir() if result is None else path.read_bytes() == result
    # A failed store leaves nothing behind, and a name in another case is replaced, not doubled.
    assert sorted(os.listdir(folder)) == sorted(DATA["soundsetup"] + [result_name])
