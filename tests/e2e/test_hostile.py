"""The programs started as a careless launcher or an unlucky desktop starts them: with standard streams closed,
writing into a pipe nobody reads or onto a full device, with a FIFO for the module, and losing their display
half way. None may hang, die of a signal, lose the player's choice or end with the code of another outcome."""

import ctypes
import ctypes.util
import os
import re
import signal
import subprocess
import sys

import numpy as np
import pytest

from harness import (BIN, BREAK, BUILD, CHOSEN_FAREWELL, REPORT, Program, XServer, expected_picture, make_data_folder,
                     read_device_levels)
from test_fault_table import DATA, run_on

# Starts the program with its standard streams arranged as the first argument says, keeping the process:
# "close N" closes descriptor N, "broken" points standard output at a pipe whose reader is already gone,
# "full" points it at /dev/full.
LAUNCHER = r"""
import os, signal, sys
how, program = sys.argv[1], sys.argv[2]
signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # Python ignores it, and a program would inherit that
if how.startswith("close "):
    os.close(int(how.split()[1]))
elif how == "broken":
    reader, writer = os.pipe()
    os.close(reader)
    os.dup2(writer, 1)
    os.close(writer)
elif how == "full":
    full = os.open("/dev/full", os.O_WRONLY)
    os.dup2(full, 1)
    os.close(full)
os.execv(program, [program])
"""


def launched(how, program):
    return [sys.executable, "-c", LAUNCHER, how, str(BIN / program)]


# Starts the program under a limit, as `ulimit -f BYTES/512` or `ulimit -n COUNT` does.
LIMITED = r"""
import os, resource, signal, sys
kind, limit, program = sys.argv[1], int(sys.argv[2]), sys.argv[3]
signal.signal(signal.SIGXFSZ, signal.SIG_DFL)  # Python ignores it, and a program would inherit that
resource.setrlimit(getattr(resource, kind), (limit, resource.getrlimit(getattr(resource, kind))[1]))
os.execv(program, [program])
"""


def size_limited(limit, program):
    return [sys.executable, "-c", LIMITED, "RLIMIT_FSIZE", str(limit), str(BIN / program)]


def descriptors_limited(limit, program):
    return [sys.executable, "-c", LIMITED, "RLIMIT_NOFILE", str(limit), str(BIN / program)]


@pytest.fixture(scope="module")
def server():
    x = XServer(400, 300, noreset=True)  # the smallest window, the quickest to draw
    yield x
    x.close()


def start(x, program, folder, runtime, how=None, audio=None):
    runtime.mkdir(mode=0o700, exist_ok=True)  # a keyboard buffer of its own
    return Program(x, program, folder, audio_file=audio, extra_env={"XDG_RUNTIME_DIR": str(runtime)},
                   command=launched(how, program) if how else None)


CLOSED_ROWS = [(program, fd) for program in DATA for fd in (0, 1, 2)]


@pytest.mark.parametrize("program, fd", CLOSED_ROWS, ids=[f"{p}-fd{fd}" for p, fd in CLOSED_ROWS])
def test_a_closed_standard_stream_is_given_dev_null(server, tmp_path, program, fd):
    # A descriptor left closed is the next one opened, soon the X connection's: a line written to standard
    # output or error then goes into the connection. While the window shows, the descriptor is /dev/null.
    folder = make_data_folder(tmp_path / "data", files=DATA[program],
                              config=b"OFF" if program != "soundsetup" else None)
    run = start(server, program, folder, tmp_path / "runtime", f"close {fd}")
    try:
        run.wait_window()
        held = os.readlink(f"/proc/{run.proc.pid}/fd/{fd}")
        run.key("3" if program == "soundsetup" else "space")
        code, out, err = run.wait_exit()
    finally:
        run.kill()
    assert held == "/dev/null"
    assert code == 0, err
    if fd != 1:
        assert out == (CHOSEN_FAREWELL if program == "soundsetup" else b"")


@pytest.mark.parametrize("fd", [1, 2])
def test_a_report_with_a_closed_stream_ends_the_program(server, tmp_path, fd):
    # The stop after the window opened, with one of the lines it writes going nowhere.
    folder = make_data_folder(tmp_path / "data", files=DATA["logoshow"], config=b"OFF")
    (folder / "kvx.clr").unlink()
    run = start(server, "logoshow", folder, tmp_path / "runtime", f"close {fd}")
    try:
        code, out, err = run.wait_exit()
    finally:
        run.kill()
    assert code == 2, err
    if fd == 2:
        assert REPORT.fullmatch(out) and REPORT.fullmatch(out).group(1) == b"002", out
    else:
        assert err.decode().splitlines()[-1] == "logoshow: kvx.clr: file not found", err


# Standard output that cannot be written: (label, how, program, key, exit code, QM.CFG afterwards).
STREAM_ROWS = [
    ("choice into a closed pipe", "broken", "soundsetup", "3", 0, b"SPEAKER"),
    ("Esc into a closed pipe", "broken", "soundsetup", "Escape", 1, b"OFF"),
    ("choice onto a full device", "full", "soundsetup", "4", 0, b"OFF"),
    ("choice with output closed", "close 1", "soundsetup", "1", 0, b"SOUNDBLASTER"),
]


@pytest.mark.parametrize("label, how, program, key, code, stored", STREAM_ROWS, ids=[r[0] for r in STREAM_ROWS])
def test_standard_output_that_fails_changes_no_outcome(server, tmp_path, label, how, program, key, code, stored):
    folder = make_data_folder(tmp_path / "data", files=DATA[program], config=b"OFF" if code == 1 else None)
    run = start(server, program, folder, tmp_path / "runtime", how)
    try:
        run.wait_window()
        run.key(key)
        got, _, err = run.wait_exit()
    finally:
        run.kill()
    assert got == code, (got, err)
    assert (folder / "QM.CFG").read_bytes() == stored


@pytest.mark.parametrize("how", ["broken", "full"])
def test_a_report_into_a_closed_pipe_keeps_its_exit_code(tmp_path, how):
    # QM.CFG is read before the window opens: no display is needed to see the stop.
    folder = make_data_folder(tmp_path / "data", files=DATA["logoshow"])
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=str(tmp_path))
    done = subprocess.run(launched(how, "logoshow"), cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    assert done.returncode == 2, (done.returncode, done.stderr)
    assert done.stderr.decode().splitlines()[-1] == "logoshow: QM.CFG: file not found"


def test_a_fifo_for_the_module_leaves_the_title_silent(server, tmp_path):
    # The module is opened after the window: a FIFO there held the title in open() for good.
    folder = make_data_folder(tmp_path / "data", files=DATA["titleshow"], config=b"SOUNDBLASTER")
    (folder / "dat_000c.dat").unlink()
    os.mkfifo(folder / "dat_000c.dat")
    audio = tmp_path / "sound.raw"
    got, out, err = run_on(server, "titleshow", folder, tmp_path / "runtime", audio, key="space")
    assert (got, out) == (0, b""), err
    assert not (audio.exists() and read_device_levels(audio).any()), "nothing plays"


# --- a file size limit: SIGXFSZ would end the program, half a file left behind ---

def test_a_choice_past_the_file_size_limit_keeps_the_old_file(server, tmp_path):
    folder = make_data_folder(tmp_path / "data", files=DATA["soundsetup"], config=b"OFF")
    run = Program(server, "soundsetup", folder, command=size_limited(0, "soundsetup"),
                  extra_env={"XDG_RUNTIME_DIR": str(tmp_path)})
    try:
        run.wait_window()
        run.key("1")
        code, out, err = run.wait_exit()
    finally:
        run.kill()
    assert code == 101, (code, err)
    assert REPORT.fullmatch(out[len(CHOSEN_FAREWELL):]) and out.startswith(CHOSEN_FAREWELL), out
    assert (folder / "QM.CFG").read_bytes() == b"OFF"
    assert sorted(os.listdir(folder)) == sorted(DATA["soundsetup"] + ["QM.CFG"]), "nothing half written beside it"


def test_a_screenshot_past_the_file_size_limit_is_not_saved_and_the_logo_goes_on(server, tmp_path):
    folder = make_data_folder(tmp_path / "data", files=DATA["logoshow"], config=b"OFF")
    pictures = tmp_path / "Pictures"
    pictures.mkdir()
    run = Program(server, "logoshow", folder, command=size_limited(2048, "logoshow"),
                  extra_env={"XDG_RUNTIME_DIR": str(tmp_path), "XDG_PICTURES_DIR": str(pictures)})
    try:
        run.wait_window()
        # The logo at full colour (its small window blends a few rows): a picture of the black screen
        # before it would fit in the limit.
        logo = expected_picture(folder, "kvx.scr", "kvx.clr")
        run.wait_picture(lambda p: np.abs(p.astype(int) - logo).mean() < 1.6)
        run.key("ctrl+F5", "space")
        code, out, err = run.wait_exit()
    finally:
        run.kill()
    assert (code, out) == (0, b""), (code, err)
    assert re.search(rb"logoshow: cannot save the picture as \S+: File too large\n", err), err
    assert list(pictures.iterdir()) == [], "no picture cut short"


def test_descriptors_run_out_are_named_and_end_with_4_at_every_limit(server, tmp_path):
    # From the three standard streams up until the window opens, each limit runs out somewhere: at a file, with
    # the file services' 4, or at the window, whose display library says only "x11 not available", as if there
    # were no display at all.
    if "QM_SANITIZE:BOOL=ON" in (BUILD / "CMakeCache.txt").read_text():
        pytest.skip("UBSan's vptr check opens a pipe of its own: out of descriptors, it reports every virtual call")
    folder = make_data_folder(tmp_path / "data", files=DATA["logoshow"], config=b"OFF")
    ends = {}
    for limit in range(4, 40):
        run = Program(server, "logoshow", folder, command=descriptors_limited(limit, "logoshow"),
                      extra_env={"XDG_RUNTIME_DIR": str(tmp_path)})
        try:
            run.wait_window()
            break
        except AssertionError:
            ends[limit] = run.wait_exit()
        finally:
            run.kill()
    else:
        raise AssertionError("no window with 39 descriptors")
    for limit, (code, out, err) in ends.items():
        assert code == 4, (limit, code, err)
        if err == b"logoshow: cannot start: Too many open files\n":
            continue  # the machine's own start, before the program: no report line
        assert REPORT.fullmatch(out) and REPORT.fullmatch(out).group(1) == b"004", (limit, out, err)
        assert re.fullmatch(rb"logoshow: (\S+: no free file handle|cannot open a window: too many open files)\n", err), \
            (limit, err)
    window = [limit for limit, (_, _, err) in ends.items() if b"cannot open a window" in err]
    assert window, f"the window never ran out: {ends}"


# --- a display that goes away ---

def destroy_window(display_name, window):
    """Destroys the program's window from another client: its next request on it is an X error."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    assert display, "cannot reach the X server"
    x11.XDestroyWindow(display, int(window))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


LOST_ROWS = [
    ("server killed", "titleshow", re.compile(r"titleshow: lost the connection to the display :\d+")),
    ("server killed", "soundsetup", re.compile(r"soundsetup: lost the connection to the display :\d+")),
    ("window destroyed", "soundsetup", re.compile(r"soundsetup: X error .+ on request \d+\.\d+")),
    ("window destroyed", "logoshow", re.compile(r"logoshow: X error .+ on request \d+\.\d+")),
]


@pytest.mark.parametrize("how, program, line", LOST_ROWS, ids=[f"{p}-{h}" for h, p, _ in LOST_ROWS])
def test_a_lost_display_ends_the_program_as_a_closed_window(tmp_path, how, program, line):
    folder = make_data_folder(tmp_path / "data", files=DATA[program],
                              config=b"SOUNDBLASTER" if program != "soundsetup" else b"OFF")
    x = XServer(400, 300, noreset=True)  # one of its own: it is killed
    try:
        run = start(x, program, folder, tmp_path / "runtime", audio=tmp_path / "sound.raw")
        try:
            window = run.wait_window()
            if how == "server killed":
                x.proc.send_signal(signal.SIGKILL)
            else:
                destroy_window(x.display, window)
            code, out, err = run.wait_exit()
        finally:
            run.kill()
    finally:
        x.close()
    assert code == BREAK, (code, err)
    assert out == b"", "no report line: this is no run-time error"
    lines = err.decode().splitlines()
    assert [entry for entry in lines if line.fullmatch(entry)] == lines[-1:], err
    assert (folder / "QM.CFG").read_bytes() == (b"SOUNDBLASTER" if program != "soundsetup" else b"OFF")
