"""The Windows build under Wine against the Linux build: the faults a disk can hold end each program with the
same exit code, the same report line and the same line naming the file and the cause.

Runs where QM_BUILD_DIR is a Windows build; QM_LINUX_BUILD_DIR (by default build/) gives the Linux programs.
"""

import os
import time
from pathlib import Path

import pytest

from harness import CHOSEN_FAREWELL, ROOT, WINE, Program, make_data_folder, program_command, wine_user_folder

pytestmark = pytest.mark.skipif(not WINE, reason="QM_BUILD_DIR is no Windows build")

LINUX_BIN = Path(os.environ.get("QM_LINUX_BUILD_DIR", ROOT / "build")) / "bin"


# --- The faults a disk can hold, against the Linux build's answers ------------------------------------------

# (program, file, fault, exit code): files read before the window (QM.CFG) and after it, the module the title
# only tries, and QM.CFG written by the menu's key 3.
FAULT_ROWS = [
    ("logoshow", "QM.CFG", "missing", 2),
    ("logoshow", "QM.CFG", "directory", 5),
    ("logoshow", "QM.CFG", "fifo", 5),
    ("logoshow", "QM.CFG", "other case", 0),
    ("logoshow", "kvx.scr", "missing", 2),
    ("logoshow", "kvx.scr", "one byte short", 100),
    ("logoshow", "kvx.scr", "directory", 5),
    ("logoshow", "kvx.scr", "fifo", 5),
    ("logoshow", "kvx.scr", "other case", 0),
    ("titleshow", "dat_000b.clr", "one byte short", 100),
    ("titleshow", "dat_000c.dat", "fifo", 0),
    ("titleshow", "dat_000c.dat", "missing", 0),
    ("soundsetup", "_0004.dat", "missing", 2),
    ("soundsetup", "_0000.dat", "directory", 5),
    ("soundsetup", "QM.CFG", "read-only", 5),
    ("soundsetup", "QM.CFG", "directory", 5),
    ("soundsetup", "QM.CFG", "other case", 0),
]


def break_file(folder, name, fault):
    path = folder / name
    good = path.read_bytes() if path.exists() else b"OFF"
    if path.exists():
        path.unlink()
    if fault == "one byte short":
        path.write_bytes(good[:-1])
    elif fault == "directory":
        path.mkdir()
    elif fault == "fifo":
        os.mkfifo(path)
    elif fault == "other case":
        (folder / (name.lower() if name != name.lower() else name.upper())).write_bytes(good)
    elif fault == "read-only":
        path.write_bytes(good)
        path.chmod(0o444)


def faulty_folder(path, program, name, fault):
    folder = make_data_folder(path, config=None if program == "soundsetup" else "SPEAKER")
    if program == "soundsetup" and name == "QM.CFG" and fault == "missing":
        return folder
    break_file(folder, name, fault)
    return folder


def run_row(x, program, folder, command):
    """Runs one program on the server; a window that shows gets the key that ends it (the menu's 3). The rows
    share one desktop: the keys one left for the next program go first."""
    (wine_user_folder("AppData", "Local", "QUELMARDA") / "keys").unlink(missing_ok=True)
    runtime = folder.parent / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    run = Program(x, program, folder, command=command, extra_env={"XDG_RUNTIME_DIR": str(runtime)})
    try:
        deadline = time.monotonic() + 60
        while run.proc.poll() is None and time.monotonic() < deadline:
            if ids := x.xdotool("search", "--onlyvisible", "--name", f"^QUELMARDA - {program}$", check=False).split():
                # A program stopped by a fault may end before the key comes: the key then goes nowhere.
                run.window = ids[-1]
                run.focus()
                x.xdotool("key", "3" if program == "soundsetup" else "space", check=False)
                break
            time.sleep(0.05)
        code, out, err = run.wait_exit()
        return code, out, err.decode(errors="replace").splitlines()[-1:] if err else []
    finally:
        run.kill()


@pytest.mark.parametrize("program, name, fault, code", FAULT_ROWS, ids=[f"{p}-{n}-{f}" for p, n, f, _ in FAULT_ROWS])
def test_a_fault_ends_as_on_linux(small_x, tmp_path, program, name, fault, code):
    x = small_x
    windows = run_row(x, program, faulty_folder(tmp_path / "windows", program, name, fault),
                      program_command(program))
    assert windows[0] == code, windows
    if code == 0:
        assert windows[1] == (CHOSEN_FAREWELL if program == "soundsetup" else b"")
    if not (LINUX_BIN / program).exists():
        pytest.skip(f"no Linux build in {LINUX_BIN.parent} to compare with (QM_LINUX_BUILD_DIR)")
    linux = run_row(x, program, faulty_folder(tmp_path / "linux", program, name, fault), [str(LINUX_BIN / program)])
    # The same exit code, the same report line byte for byte (its place names our source, not the system),
    # the same line naming the file and the cause.
    assert windows == linux
