"""The desktop machine where the system holds it back: a display that takes the connection and never answers,
a stopped X server, a small stack, no thread left. A quit still ends the program at once, and a program that
cannot run says why in one line."""

import os
import pwd
import signal
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import pytest

from harness import BIN, Program, XServer, make_data_folder

# The quit rule is half a second; a loaded machine gets a wide margin on top.
QUIT_WITHIN = 3.0


class SilentDisplay:
    """An X display that accepts every connection and never says a word."""

    def __init__(self):
        folder = Path("/tmp/.X11-unix")
        folder.mkdir(mode=0o1777, exist_ok=True)
        for number in range(240, 400):
            path = folder / f"X{number}"
            if path.exists():
                continue
            self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                self.listener.bind(str(path))
            except OSError:
                self.listener.close()
                continue
            self.path, self.display = path, f":{number}"
            break
        else:
            pytest.skip("no free X display number for a silent display")
        self.listener.listen(16)
        self.clients = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.clients.append(client)  # kept open, never answered

    def close(self):
        self.listener.close()
        for client in self.clients:
            client.close()
        self.path.unlink(missing_ok=True)


def start(name, folder, display, prefix=()):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display, "SDL_AUDIODRIVER": "dummy",
           "XDG_RUNTIME_DIR": tempfile.mkdtemp(prefix="qm-runtime-")}
    return subprocess.Popen([*prefix, str(BIN / name)], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def quit_and_time(proc, settle=1.5):
    """Lets the program get stuck, sends SIGTERM; the exit code and how long the program took after it."""
    time.sleep(settle)  # not a state to wait for: the program is meant to be stuck in its connect by now
    assert proc.poll() is None, proc.communicate()
    sent = time.monotonic()
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise AssertionError("SIGTERM did not end the program")
    return proc.returncode, time.monotonic() - sent


@pytest.mark.parametrize("name", ["logoshow", "soundsetup"])
def test_a_quit_ends_a_program_whose_display_never_answers(tmp_path, name):
    make_data_folder(tmp_path, config=b"OFF")
    silent = SilentDisplay()
    try:
        proc = start(name, tmp_path, silent.display)
        code, took = quit_and_time(proc)
    finally:
        silent.close()
    assert code == 255
    assert took < QUIT_WITHIN, f"took {took:.2f} s after SIGTERM"


def test_a_display_that_never_answers_is_no_display_after_ten_seconds(tmp_path):
    make_data_folder(tmp_path, config=b"OFF")
    silent = SilentDisplay()
    try:
        began = time.monotonic()
        proc = start("logoshow", tmp_path, silent.display)
        out, err = proc.communicate(timeout=60)
        took = time.monotonic() - began
    finally:
        silent.close()
    assert proc.returncode == 69, err
    assert b"the display does not answer" in err
    assert 9.5 < took < 30, took


def test_a_quit_ends_a_program_whose_x_server_is_stopped(tmp_path):
    make_data_folder(tmp_path, config=b"OFF")
    x = XServer(640, 480)
    try:
        os.kill(x.proc.pid, signal.SIGSTOP)
        try:
            proc = start("logoshow", tmp_path, x.display)
            code, took = quit_and_time(proc)
        finally:
            os.kill(x.proc.pid, signal.SIGCONT)
    finally:
        x.close()
    assert code == 255
    assert took < QUIT_WITHIN, f"took {took:.2f} s after SIGTERM"


def test_the_programs_run_on_a_small_stack(tmp_path):
    """128 KB, the stack a bare SDL window runs on: nothing large lives on it."""
    make_data_folder(tmp_path, config=b"OFF")
    x = XServer(640, 480)
    try:
        for name in ["logoshow", "soundsetup"]:
            p = Program(x, name, tmp_path, command=["bash", "-c", f"ulimit -s 128 && exec {BIN / name}"])
            p.wait_window()
            if name == "soundsetup":
                p.key("Escape")
            else:
                p.key("space")
            code, out, err = p.wait_exit()
            assert code == (1 if name == "soundsetup" else 0), (name, code, err)
    finally:
        x.close()


def test_no_thread_left_is_one_line_and_an_exit_code(tmp_path):
    """A user at the limit of their processes: the program's thread cannot start."""
    if os.geteuid() != 0:
        pytest.skip("needs root to run the program as another user with a process limit")
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        pytest.skip("no user nobody to run the program as")
    tmp_path.chmod(0o755)
    make_data_folder(tmp_path, config=b"OFF")
    x = XServer(640, 480)
    try:
        env = x.env()
        env.update({"SDL_AUDIODRIVER": "dummy", "XDG_RUNTIME_DIR": str(tmp_path)})
        command = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups",
                   "bash", "-c", f"ulimit -u 1 && exec {BIN / 'logoshow'}"]
        proc = subprocess.run(command, cwd=tmp_path, env=env, capture_output=True, timeout=60)
    finally:
        x.close()
    if b"ulimit" in proc.stderr:
        pytest.skip(f"the shell could not set the limit: {proc.stderr.decode().strip()}")
    assert proc.returncode == 71, proc.stderr
    lines = proc.stderr.decode().splitlines()
    assert len(lines) == 1 and "cannot start the program's thread" in lines[0], lines
