"""A break in every phase of every program: SIGINT, SIGTERM, a Ctrl+C typed in the window and the window's
close button end the program with exit code 255, take the window away, stop the music and leave QM.CFG as
it was. soundsetup echoes the break as "^C". Each phase is found by what the window shows."""

import ctypes
import ctypes.util
import os
import signal
import time

import numpy as np
import pytest

from harness import Program, XServer, colour_of, expected_picture, make_data_folder, read_device_levels

PICTURES = {"logoshow": ("kvx.scr", "kvx.clr"), "titleshow": ("dat_000a.scr", "dat_000b.clr"),
            "soundsetup": ("_0000.dat", "_0002.dat")}
CONFIG = {"logoshow": b"OFF", "titleshow": b"SOUNDBLASTER", "soundsetup": b"OFF"}


class BreakIgnored(AssertionError):
    """The program ran on to a normal end after the break."""


@pytest.fixture(scope="module")
def server():
    x = XServer(800, 600, noreset=True)  # a 640x480 window: the picture exact, the shots quick
    yield x
    x.close()


# --- the close button: what a window manager sends when it is clicked ---

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_delete_window(display_name, window):
    """Sends WM_DELETE_WINDOW as a window manager does for the close button; there is no window manager here,
    and xdotool's windowclose destroys the window instead of asking the program to close it."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    assert display, "cannot reach the X server"
    try:
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        assert x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


TRIGGERS = {
    "SIGINT": lambda run: run.proc.send_signal(signal.SIGINT),
    "SIGTERM": lambda run: run.proc.send_signal(signal.SIGTERM),
    "Ctrl+C": lambda run: run.key("ctrl+c"),
    "close button": lambda run: send_delete_window(run.x.display, run.window),
}


# --- the phases, told apart by the picture ---

def brightness(picture):
    return float(picture.astype(np.float64).mean())


def menu_running(folder, want):
    """The menu loop has drawn the pointer at its start, (10, 10): the tip shows there on the full menu."""
    tip = colour_of(folder, "_0002.dat", (folder / "_0004.dat").read_bytes()[0])
    outside = np.ones(want.shape[:2], bool)
    outside[10:10 + 12, 9:10 + 17] = False
    return lambda p: (p[10, 10] == tip).all() and np.array_equal(p[outside], want[outside])


def reach(run, folder, program, phase):
    want = expected_picture(folder, *PICTURES[program])
    full = brightness(want)

    def darker(p):
        return 0 < brightness(p) < 0.97 * full

    if phase == "fade-in":
        run.wait_picture(lambda p: p.any() and not np.array_equal(p, want))
    elif phase in ("hold", "second wait"):
        run.wait_picture(lambda p: np.array_equal(p, want))
    elif phase == "first wait":
        colour0 = colour_of(folder, PICTURES[program][1], 0)
        run.wait_picture(lambda p: (p == colour0).all())
    elif phase == "menu":
        run.wait_picture(menu_running(folder, want))
    elif phase == "fade-out":
        # Brought on by a key: the hold, the title's waits or the menu end at once.
        if program == "soundsetup":
            run.wait_picture(menu_running(folder, want))
            run.key("3")
        else:
            run.wait_picture(lambda p: np.array_equal(p, want))
            run.key("space")
        run.wait_picture(darker)


def audio_size(path):
    return path.stat().st_size if path.exists() else 0


CASES = [
    *[(program, phase, trigger) for trigger in ("SIGINT", "SIGTERM")
      for program, phase in [("logoshow", "fade-in"), ("logoshow", "hold"), ("logoshow", "fade-out"),
                             ("titleshow", "first wait"), ("titleshow", "second wait"), ("titleshow", "fade-out"),
                             ("soundsetup", "menu"), ("soundsetup", "fade-out")]],
    ("logoshow", "hold", "Ctrl+C"), ("titleshow", "first wait", "Ctrl+C"), ("soundsetup", "menu", "Ctrl+C"),
    ("soundsetup", "fade-out", "Ctrl+C"),
    ("logoshow", "hold", "close button"), ("titleshow", "second wait", "close button"),
    ("soundsetup", "menu", "close button"),
]


def case_id(case):
    return "-".join(case)


# A Ctrl+C typed in a splash program's last fade is met by no keyboard check, as on DOS, so that case is not in
# the table; soundsetup still has its farewell to write, where the break is met. Signals and the close button
# end a fade at its next colour upload.
@pytest.mark.parametrize("program, phase, trigger", CASES, ids=[case_id(case) for case in CASES])
def test_a_break_ends_the_program_with_255(server, tmp_path, program, phase, trigger):
    folder = make_data_folder(tmp_path / "data", config=CONFIG[program])
    before = sorted(os.listdir(folder))
    audio = tmp_path / "music.raw"
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)  # only a private one keeps the keys to this case
    run = Program(server, program, folder, audio_file=audio if program == "titleshow" else None,
                  extra_env={"XDG_RUNTIME_DIR": str(runtime)})
    try:
        run.wait_window()
        try:
            reach(run, folder, program, phase)
        except AssertionError as failed:
            run.kill()
            raise AssertionError(f"{failed} ({phase}; exit code {run.proc.returncode}: {run.proc.stderr.read()!r})")
        TRIGGERS[trigger](run)
        code, out, err = run.wait_exit()
    finally:
        run.kill()

    if code == 0:
        raise BreakIgnored(f"exit code 0, standard output {out!r}")
    assert code == 255, err
    assert out == (b"^C\r\n" if program == "soundsetup" else b"")
    assert server.xdotool("search", "--name", f"^{run.title}$", check=False).split() == [], "a window remains"
    if program == "titleshow":
        assert read_device_levels(audio).any(), "the music was playing before the break"
        stopped = audio_size(audio)
        time.sleep(0.3)
        assert audio_size(audio) == stopped, "the music goes on after the exit"
    assert (folder / "QM.CFG").read_bytes() == CONFIG[program]
    assert sorted(os.listdir(folder)) == before
