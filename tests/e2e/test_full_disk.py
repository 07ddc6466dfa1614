"""soundsetup storing its choice on a full disk: exit code 101 after the farewell, and the old QM.CFG as it was.

The disk is a small tmpfs mounted in a mount namespace of its own (a user namespace as well when not run
as root), so it goes away with the last process in it, whatever becomes of the test."""

import os
import re

import pytest

from harness import BIN, CHOSEN_FAREWELL, DATA, Program, assert_report, namespace_command, small_x_server
MENU_FILES = ["_0000.dat", "_0002.dat", "_0004.dat"]
NO_MOUNT = 90  # the script's own exit code when the disk could not be set up

# Runs in the namespace: the disk, the menu's files, the old QM.CFG, then a filler up to the last free page,
# then soundsetup, whose exit code and output are the script's. What the disk holds afterwards is copied out.
SCRIPT = r"""
disk=$1 data=$2 bin=$3 out=$4
mount -t tmpfs -o size=256k,mode=0755 tmpfs "$disk" 2>"$out/mount-error" || exit 90
cd "$disk" || exit 90
cp "$data/_0000.dat" "$data/_0002.dat" "$data/_0004.dat" . || exit 91
printf OFF > QM.CFG || exit 91
dd if=/dev/zero of=filler bs=4096 2>/dev/null && exit 92
printf x > probe 2>/dev/null && exit 93
rm -f probe
"$bin/soundsetup"
code=$?
ls -A > "$out/listing"
cp QM.CFG "$out/QM.CFG"
exit $code
"""


def test_a_refused_namespace_skips_with_unshares_reason(tmp_path, monkeypatch):
    # What unshare says in a chroot that refuses mount namespaces.
    refusal = "unshare: cannot change root filesystem propagation: Invalid argument"
    fake = tmp_path / "unshare"
    fake.write_text(f"#!/bin/sh\necho '{refusal}' >&2\nexit 1\n")
    fake.chmod(0o755)
    monkeypatch.setenv("PATH", f"{tmp_path}{os.pathsep}{os.environ['PATH']}")
    with pytest.raises(pytest.skip.Exception, match=re.escape(refusal)):
        namespace_command()


def test_a_full_disk_stops_with_101_and_keeps_the_old_file(tmp_path):
    disk, out = tmp_path / "disk", tmp_path / "out"
    disk.mkdir()
    out.mkdir()
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    command = [*namespace_command(), "sh", "-c", SCRIPT, "sh", str(disk), str(DATA), str(BIN), str(out)]

    x = small_x_server()
    try:
        run = Program(x, "soundsetup", tmp_path, command=command, extra_env={"XDG_RUNTIME_DIR": str(runtime)})
        try:
            try:
                run.wait_window()
            except AssertionError:
                code, _, err = run.wait_exit()
                if code == NO_MOUNT:
                    pytest.skip(f"cannot mount a tmpfs here: {(out / 'mount-error').read_text().strip()}")
                raise AssertionError(f"the disk was not set up: exit code {code}, {err!r}") from None
            run.key("3")
            code, stdout, err = run.wait_exit()
        finally:
            run.kill()
    finally:
        x.close()

    assert code == 101, err
    assert_report(stdout, 101, before=CHOSEN_FAREWELL)
    assert (out / "QM.CFG").read_bytes() == b"OFF", "the old file stays as it was"
    # Nothing half written is left beside it either.
    assert sorted((out / "listing").read_text().split()) == sorted(MENU_FILES + ["QM.CFG", "filler"])
    assert not os.path.ismount(disk), "the disk went away with its namespace"
