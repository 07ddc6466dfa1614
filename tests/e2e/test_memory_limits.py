"""The programs where memory runs short: a small address space, and every one of our own allocations
failing in turn. Nothing of ours needs OpenGL's hundreds of megabytes, and an allocation that fails ends the
program with 203 and a line, never with a crash."""

import signal
import subprocess

import pytest

from harness import BIN, BUILD, ROOT, XServer, make_data_folder

PROGRAMS = ["logoshow", "titleshow", "soundsetup"]
# A run that has not ended by then is sent SIGTERM: soundsetup waits for a choice, titleshow plays 11 s.
RUN_SECONDS = 6


def skip_under_sanitizers():
    """A sanitizer build is known by its own settings, whatever its folder is called."""
    cache = BUILD / "CMakeCache.txt"
    settings = cache.read_text().splitlines() if cache.exists() else []
    if any(line in settings for line in ("QM_SANITIZE:BOOL=ON", "QM_TSAN:BOOL=ON")):
        pytest.skip("a sanitizer's own allocator and shadow memory stand where the limits would")


@pytest.fixture(scope="module")
def server():
    x = XServer(640, 480)
    yield x
    x.close()


@pytest.fixture(scope="module")
def fail_new(tmp_path_factory):
    """A preload that makes the N-th C++ allocation of the process fail, or counts them."""
    out = tmp_path_factory.mktemp("shim") / "fail_new.so"
    build = subprocess.run(["g++", "-O2", "-shared", "-fPIC", "-o", str(out), str(ROOT / "tests/e2e/fail_new.cpp")],
                           capture_output=True, text=True)
    if build.returncode != 0:
        pytest.skip(f"cannot build the allocation preload: {build.stderr.strip()}")
    return out


def start(server, name, folder, env=None, prefix=()):
    environment = server.env()
    environment.update({"SDL_AUDIODRIVER": "dummy", **(env or {})})
    return subprocess.Popen([*prefix, str(BIN / name)], cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def finish(proc):
    """Waits for the run, ending it with SIGTERM where it waits on; its exit code and output."""
    try:
        out, err = proc.communicate(timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        proc.send_signal(signal.SIGTERM)
        out, err = proc.communicate(timeout=60)
    return proc.returncode, out, err


@pytest.mark.parametrize("name", PROGRAMS)
def test_the_programs_run_in_a_small_address_space(server, tmp_path, name):
    """Where OpenGL is not used, it is not loaded: 60 MB of address space is enough for a whole run."""
    skip_under_sanitizers()
    folder = make_data_folder(tmp_path, config=b"SOUNDBLASTER")
    code, out, err = finish(start(server, name, folder, prefix=["bash", "-c", 'ulimit -v 60000 && exec "$0"']))
    assert code in (0, 255), (code, err)  # 255: soundsetup and titleshow were asked to end
    assert err == b"" or b"the music is silent" in err, err


@pytest.mark.parametrize("name", PROGRAMS)
def test_every_allocation_failing_in_turn_ends_with_203_and_a_line(server, tmp_path, fail_new, name):
    skip_under_sanitizers()
    folder = make_data_folder(tmp_path, config=b"SOUNDBLASTER")
    counted = finish(start(server, name, folder, {"LD_PRELOAD": str(fail_new), "QM_COUNT_NEW": "1"}))
    made = int(counted[2].decode().rsplit("allocations: ", 1)[1].split()[0])
    assert 0 < made < 1000, f"{made} allocations: a library that allocates in C++ (OpenGL's) came along"
    runs = {n: start(server, name, folder, {"LD_PRELOAD": str(fail_new), "QM_FAIL_NEW_AT": str(n)})
            for n in range(1, made + 1)}
    for n, proc in runs.items():
        code, out, err = finish(proc)
        assert code >= 0, f"allocation {n} of {made}: killed by signal {-code}: {err[-300:]}"
        assert code in (0, 203, 255), f"allocation {n} of {made}: exit code {code}: {err[-300:]}"
        if code == 203:
            assert b"out of memory" in err or out.startswith(b"Runtime error 203 at "), (n, out, err)
