#!/usr/bin/env python3
"""Runs the three real programs of a ThreadSanitizer build from start to end, the way the
intro runs them: soundsetup chooses the Sound Blaster with the key 1, then logoshow and
titleshow (with its music) run side by side. Every thread of a real desktop run takes part:
the program's, the window's, SDL's audio thread mixing the music (on SDL's disk audio) while
the fades set its volume. The sequence runs on SDL's offscreen video and, where Xvfb is
installed, in a private X server on both ways of drawing (the CPU's frames through X11 shared
memory, and OpenGL). Fails when a program ends otherwise than it should or ThreadSanitizer
reports anything that tests/sanitizer/tsan.supp does not name.

usage: run_programs.py BUILD_DIR
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SUPPRESSIONS = ROOT / "tests/sanitizer/tsan.supp"
# Generous: a ThreadSanitizer build on a loaded two-core machine.
TIMEOUT = 180

# The keyboard buffer handed from one program to the next, as lib/pc/key_handover.cpp
# writes it: magic, CLOCK_MONOTONIC in nanoseconds, count, 15 keys of (character, scan code).
HANDOVER_RECORD = struct.Struct("=4s4xQB30s1x")
KEY_1 = (ord("1"), 0x02)


def hand_over_key(runtime_dir, key):
    keys = bytes(key) + bytes(28)
    record = HANDOVER_RECORD.pack(b"QMK1", time.monotonic_ns(), 1, keys)
    temp = runtime_dir / "quelmarda-keys.new"
    temp.write_bytes(record)
    temp.replace(runtime_dir / "quelmarda-keys")


def keep_key_fresh(process, runtime_dir, key):
    """A handed-over key goes stale after two seconds, and a sanitizer build on a busy machine may take
    longer to start: the key is handed over anew each second until the program has taken it."""
    last = time.monotonic()
    while process.poll() is None and (runtime_dir / "quelmarda-keys").exists():
        if time.monotonic() - last > 1.0:
            hand_over_key(runtime_dir, key)
            last = time.monotonic()
        time.sleep(0.05)


def environment(desktop, runtime_dir, audio_file):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "QM_DRAW")}
    env.update(desktop)
    env.update(
        SDL_AUDIODRIVER="disk",
        SDL_DISKAUDIOFILE=str(audio_file),
        XDG_RUNTIME_DIR=str(runtime_dir),
        TSAN_OPTIONS=f"halt_on_error=1:second_deadlock_stack=1:suppressions={SUPPRESSIONS}",
    )
    return env


class Run:
    """One program started in `folder`, with a private runtime folder and audio file."""

    def __init__(self, bin_dir, name, folder, desktop, label, key=None):
        self.name = f"{label}: {name}"
        self.runtime = Path(tempfile.mkdtemp(prefix=f"rt-{name}-", dir=folder.parent))
        self.audio = self.runtime / "audio.raw"
        if key:
            hand_over_key(self.runtime, key)  # taken at the start, like a key pressed just before
        self.process = subprocess.Popen([str(bin_dir / name)], cwd=folder,
                                        env=environment(desktop, self.runtime, self.audio),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if key:
            threading.Thread(target=keep_key_fresh, args=(self.process, self.runtime, key), daemon=True).start()

    def finish(self, expected_code):
        """Problems found, as lines; none when the program ended as it should."""
        try:
            out, err = self.process.communicate(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            return [f"{self.name}: still running after {TIMEOUT} s", err.decode(errors="replace")]
        problems = []
        if b"ThreadSanitizer" in err:
            problems.append(f"{self.name}: ThreadSanitizer reported:\n{err.decode(errors='replace')}")
        if self.process.returncode != expected_code:
            problems.append(f"{self.name}: exit code {self.process.returncode}, not {expected_code}\n"
                            f"stdout: {out!r}\nstderr: {err.decode(errors='replace')}")
        return problems


def audible(audio_file):
    """Whether the disk audio driver wrote any sample that is not silence."""
    data = audio_file.read_bytes() if audio_file.exists() else b""
    return any(b not in (0x00, 0x80) for b in data[::97])


def run_sequence(build, work, desktop, label):
    """The intro's three programs on one desktop; the problems found, as lines."""
    folder = work / "data"
    shutil.copytree(build / "data", folder)
    (folder / "QM.CFG").unlink(missing_ok=True)

    setup = Run(build / "bin", "soundsetup", folder, desktop, label, key=KEY_1)
    problems = setup.finish(0)
    stored = (folder / "QM.CFG").read_bytes() if (folder / "QM.CFG").exists() else None
    if not problems and stored != b"SOUNDBLASTER":
        problems.append(f"{label}: soundsetup: QM.CFG holds {stored!r} after the key 1")
    if problems:
        return problems

    runs = [Run(build / "bin", name, folder, desktop, label) for name in ("logoshow", "titleshow")]
    for run in runs:
        problems += run.finish(0)
    if not problems and not audible(runs[1].audio):
        problems.append(f"{label}: titleshow: the disk audio holds no music, so no audio thread was checked")
    return problems


def start_x_server():
    """A private Xvfb on a free display number, or None where there is none to start."""
    if not shutil.which("Xvfb"):
        return None, None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "400x300x24", "-nolisten", "tcp",
                               "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        server.wait()
        return None, None
    return server, ":" + number.decode()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(sys.argv[1]).resolve()
    work = Path(tempfile.mkdtemp(prefix="qm-tsan-"))
    server, display = start_x_server()
    desktops = [("offscreen", {"SDL_VIDEODRIVER": "offscreen"})]
    if display:
        desktops += [("X11, CPU frames", {"DISPLAY": display, "QM_DRAW": "cpu"}),
                     ("X11, OpenGL", {"DISPLAY": display, "QM_DRAW": "gpu"})]
    else:
        print("ThreadSanitizer, real programs: no Xvfb, so on SDL's offscreen video alone", file=sys.stderr)
    results = {}
    try:
        # Side by side: each desktop's sequence has its own folders.
        threads = []
        for label, desktop in desktops:
            (work / label).mkdir()
            target = lambda label=label, desktop=desktop: results.__setitem__(
                label, run_sequence(build, work / label, desktop, label))
            threads.append(threading.Thread(target=target))
            threads[-1].start()
        for thread in threads:
            thread.join()
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
    problems = [line for label, _ in desktops for line in results.get(label, [f"{label}: did not run"])]
    for line in problems:
        print(line, file=sys.stderr)
    names = ", ".join(label for label, _ in desktops)
    print(f"ThreadSanitizer, real programs: {'failed' if problems else 'clean'} on {names}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
