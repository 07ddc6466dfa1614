"""modrender from the command line: what it refuses, and that a failure never costs the file it would replace."""

import os
import shutil
import subprocess

import pytest

from harness import BIN, DATA, namespace_command

MODULE = DATA / "dat_000c.dat"
TIMEOUT = 120  # a loaded machine; the title song renders in well under a second


def modrender(*args, cwd):
    return subprocess.run([str(BIN / "modrender"), *map(str, args)], cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=TIMEOUT)


def wav_of(tmp_path, device):
    out = tmp_path / f"{device}.wav"
    done = modrender(MODULE, out, device, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    return out.read_bytes()


@pytest.mark.parametrize("device", ["1", "65535", "2", "-1", "7x", "", "loud"])
def test_a_device_the_setup_cannot_choose_is_refused(tmp_path, device):
    done = modrender(MODULE, tmp_path / "out.wav", device, cwd=tmp_path)
    assert done.returncode == 2
    assert b"soundblaster" in done.stderr and b"255" in done.stderr, "the usage names the devices"
    assert not (tmp_path / "out.wav").exists()


@pytest.mark.parametrize("name, code", [("soundblaster", "7"), ("speaker", "0"), ("off", "255")])
def test_a_device_by_name_renders_as_its_code(tmp_path, name, code):
    assert wav_of(tmp_path, name) == wav_of(tmp_path, code)


def test_the_module_is_never_the_output(tmp_path):
    module = tmp_path / "song.mod"
    shutil.copy(MODULE, module)
    os.link(module, tmp_path / "same.mod")
    before = module.read_bytes()
    for output in ["song.mod", "./song.mod", "same.mod"]:
        done = modrender("song.mod", output, 7, cwd=tmp_path)
        assert done.returncode == 1, output
        assert b"module itself" in done.stderr
        assert module.read_bytes() == before


def test_a_read_only_output_is_refused_for_root_too(tmp_path):
    out = tmp_path / "ref.wav"
    out.write_bytes(b"REF")
    out.chmod(0o444)
    done = modrender(MODULE, out, 7, cwd=tmp_path)
    assert done.returncode == 1, done.stderr
    assert done.stderr == f"modrender: {out}: read-only\n".encode()
    assert (out.read_bytes(), out.stat().st_mode & 0o7777) == (b"REF", 0o444)
    assert os.listdir(tmp_path) == ["ref.wav"]


def test_a_fifo_is_no_module(tmp_path):
    os.mkfifo(tmp_path / "fifo.mod")
    done = modrender("fifo.mod", "out.wav", 7, cwd=tmp_path)  # it waited in open() for a writer
    assert done.returncode == 1
    assert not (tmp_path / "out.wav").exists()


# Runs in a mount namespace with a disk too small for the WAV; the old WAV on it must stay whole.
SCRIPT = r"""
disk=$1 module=$2 bin=$3
mount -t tmpfs -o size=128k,mode=0755 tmpfs "$disk" 2>/dev/null || exit 90
cd "$disk" || exit 90
printf 'the old wave' > out.wav
"$bin/modrender" "$module" out.wav 7
code=$?
echo "$(cat out.wav)|$(ls -A | tr '\n' ' ')"
exit $code
"""


def test_a_full_disk_keeps_the_old_wav(tmp_path):
    namespace = namespace_command()
    disk = tmp_path / "disk"
    disk.mkdir()
    done = subprocess.run([*namespace, "sh", "-c", SCRIPT, "sh", str(disk), str(MODULE), str(BIN)],
                          capture_output=True, timeout=TIMEOUT)
    if done.returncode == 90:
        pytest.skip("cannot mount a tmpfs here")
    assert done.returncode == 1, done.stderr
    assert b"No space left" in done.stderr
    assert done.stdout.strip() == b"the old wave|out.wav", "the old file whole, nothing half written beside it"
