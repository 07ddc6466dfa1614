"""Every file the programs open, broken in every way a disk can break it.

Each row checks the exit code, the one report line on standard output and nothing else there. Stops that
come before the graphics mode are run without a display, where opening the window would end with 69: the
stop shows that no window was needed. Stops after it are first run without a display too, which proves the
window came first (69), then on a private X server for the report itself. Rows that must work are
shortened by a key pressed as soon as the window shows.
"""

import os
import re
import subprocess

import numpy as np
import pytest

from harness import BIN, EXIT_TIMEOUT, Program, make_data_folder, read_u8_audio

REPORT = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n")
FAREWELL = b"Have a nice QUELMARDA!\r\n\r\n"
NO_DISPLAY = 69

# The data files each program reads, and the files it opens in the order it opens them.
DATA = {
    "logoshow": ["kvx.scr", "kvx.clr"],
    "titleshow": ["dat_000a.scr", "dat_000b.clr", "dat_000c.dat"],
    "soundsetup": ["_0004.dat", "_0000.dat", "_0002.dat"],
}
OPENED = {"logoshow": ["QM.CFG", "kvx.scr", "kvx.clr"], "titleshow": ["QM.CFG", "dat_000a.scr", "dat_000b.clr"],
          "soundsetup": DATA["soundsetup"]}
# The configuration the splash programs find beside the broken file: one that plays.
SPLASH_CONFIG = b"SPEAKER"

# The exit code each fault gives; 0 means the program must run to its end.
DATA_FAULTS = {"missing": 2, "empty": 100, "one byte short": 100, "directory": 5, "other case": 0}
# QM.CFG has no fixed size: empty and cut short it only matches no keyword.
CONFIG_FAULTS = {"missing": 2, "empty": 0, "one byte short": 0, "directory": 5, "other case": 0}

READ_ROWS = [(program, name, fault, (CONFIG_FAULTS if name == "QM.CFG" else DATA_FAULTS)[fault])
             for program, names in OPENED.items() for name in names for fault in DATA_FAULTS]

# soundsetup's output, driven by the key 3: (fault, old file as (name, bytes, mode) or None, exit code,
# the name that must hold the result afterwards and its bytes).
WRITE_ROWS = [
    ("missing", None, 0, "QM.CFG", b"SPEAKER"),
    ("empty", ("QM.CFG", b"", 0o644), 0, "QM.CFG", b"SPEAKER"),
    ("one byte short", ("QM.CFG", b"OF", 0o644), 0, "QM.CFG", b"SPEAKER"),
    ("directory", ("QM.CFG", None, 0o755), 5, "QM.CFG", None),
    ("other case", ("qm.cfg", b"OFF", 0o644), 0, "qm.cfg", b"SPEAKER"),
    ("read-only", ("QM.CFG", b"OFF", 0o444), 5, "QM.CFG", b"OFF"),
]

# QM.CFG's contents as the splash programs read them: does titleshow play (the keyword SPEAKER or
# SOUNDBLASTER matched) or stay at its start value, no music? Keywords are put where a reader that went
# past the first line's end would miss them, or find them.
CONTENTS = [
    ("keyword CR LF", b"SOUNDBLASTER\r\n", True),
    ("bare keyword", b"SPEAKER", True),
    ("OFF Ctrl-Z", b"OFF\x1aSPEAKER", False),
    ("SPEAKER Ctrl-Z", b"SPEAKER\x1aOFF", True),
    ("SPEAKER then OFF", b"SPEAKER\r\nOFF\r\n", True),
    ("lower case", b"speaker", False),
    ("trailing blank", b"SPEAKER ", False),
    ("leading blank", b" SPEAKER", False),
    ("LF only", b"SPEAKER\nOFF", False),
    ("empty", b"", False),
    ("CR first", b"\rSPEAKER", False),
    ("over 255 characters", b"SPEAKER" * 40 + b"\r\n", False),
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
    elif fault == "other case":
        (folder / other_case(name)).write_bytes(good)


def run_without_display(program, folder, runtime_dir):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env.update(XDG_RUNTIME_DIR=str(runtime_dir), SDL_AUDIODRIVER="dummy")
    runtime_dir.mkdir(exist_ok=True)
    return subprocess.run([str(BIN / program)], cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=EXIT_TIMEOUT)


def assert_report(out, code, before=b""):
    assert out.startswith(before), out
    match = REPORT.fullmatch(out[len(before):])
    assert match and int(match.group(1)) == code, out


def run_to_the_end(x, program, folder, audio=None):
    """Runs a program that must work, its waits shortened (or its menu answered) by a key at once."""
    run = Program(x, program, folder, audio_file=audio)
    run.wait_window()
    run.key("3" if program == "soundsetup" else "space")
    return run.wait_exit()


def plays(audio):
    samples = read_u8_audio(audio) if audio.exists() else np.zeros(0)
    return bool(samples.any())


@pytest.mark.parametrize("program, name, fault, code", READ_ROWS,
                         ids=[f"{p}-{n}-{f}" for p, n, f, _ in READ_ROWS])
def test_broken_input_file(x, tmp_path, program, name, fault, code):
    folder = make_data_folder(tmp_path / "data", files=DATA[program],
                              config=SPLASH_CONFIG if program != "soundsetup" else None)
    break_file(folder, name, fault)
    before_window = name == "QM.CFG"

    bare = run_without_display(program, folder, tmp_path / "runtime")
    if code and before_window:
        assert bare.returncode == code, bare.stderr
        assert_report(bare.stdout, code)
        assert bare.stderr == b""
        return
    assert (bare.returncode, bare.stdout) == (NO_DISPLAY, b""), "the window is opened before anything can stop"

    if code:
        run = Program(x, program, folder)
        got, out, err = run.wait_exit()
        assert got == code, err
        assert_report(out, code)
        return

    audio = tmp_path / "sound.raw"
    got, out, err = run_to_the_end(x, program, folder, audio)
    assert got == 0, err
    if program == "soundsetup":
        assert out == FAREWELL
        assert (folder / "QM.CFG").read_bytes() == b"SPEAKER"
    else:
        assert out == b""
    if program == "titleshow":
        # The file was read when it plays: only the keyword makes a sound, the start value is silence.
        assert plays(audio) == (name != "QM.CFG" or fault == "other case")


@pytest.mark.parametrize("fault, old, code, result_name, result", WRITE_ROWS, ids=[row[0] for row in WRITE_ROWS])
def test_broken_output_file(x, tmp_path, fault, old, code, result_name, result):
    folder = make_data_folder(tmp_path / "data", files=DATA["soundsetup"])
    if old:
        old_name, old_bytes, mode = old
        path = folder / old_name
        if old_bytes is None:
            path.mkdir()
        else:
            path.write_bytes(old_bytes)
        path.chmod(mode)
    got, out, err = run_to_the_end(x, "soundsetup", folder)
    assert got == code, err
    if code:
        assert_report(out, code, before=FAREWELL)
    else:
        assert out == FAREWELL
    path = folder / result_name
    assert path.is_dir() if result is None else path.read_bytes() == result
    # A failed store leaves nothing behind, and a name in another case is replaced, not doubled.
    assert sorted(os.listdir(folder)) == sorted(DATA["soundsetup"] + [result_name])


@pytest.mark.parametrize("program", ["logoshow", "titleshow"])
@pytest.mark.parametrize("label, contents, matched", CONTENTS, ids=[row[0] for row in CONTENTS])
def test_config_contents(x, tmp_path, program, label, contents, matched):
    folder = make_data_folder(tmp_path / "data", files=DATA[program], config=contents)
    audio = tmp_path / "sound.raw"
    got, out, err = run_to_the_end(x, program, folder, audio)
    assert (got, out) == (0, b""), err
    if program == "titleshow":
        assert plays(audio) == matched, "sound only for a keyword matched byte for byte on the first line"
    assert (folder / "QM.CFG").read_bytes() == contents, "the splash programs never write it"
