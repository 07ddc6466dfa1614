"""soundsetup killed (SIGKILL) at random moments around the store of its choice never leaves QM.CFG empty or
half written: after every kill it holds exactly the old "OFF" or exactly the new "SPEAKER".

Four X servers run the hundred runs side by side. Each times one whole run first; from then on its kills
come at random within a second around a centre that follows the outcomes, so that about eight runs in ten
are killed before their end and two end by themselves: the kills stay spread over the store as the
machine's load changes."""

import os
import random
import subprocess
import threading
import time

from harness import Program, make_data_folder, small_x_server

MENU_FILES = ["_0000.dat", "_0002.dat", "_0004.dat"]
RUNS, WORKERS = 100, 4
KILLED_SHARE = 0.8  # of the runs, killed before their end
SPREAD = 0.5  # seconds either side of the centre
STEP = 0.1  # seconds the centre moves by after a run, in part


def one_run(x, folder, runtime, delay=None):
    """A run answered with 3 and killed `delay` seconds after the key (never when None): whether the kill came
    before the end, and the time from the key to the end."""
    (folder / "QM.CFG").write_bytes(b"OFF")
    run = Program(x, "soundsetup", folder, extra_env={"XDG_RUNTIME_DIR": str(runtime)})
    try:
        run.wait_window()
        run.key("3")
        pressed = time.monotonic()
        if delay is not None:
            try:
                run.proc.wait(timeout=max(0.0, pressed + delay - time.monotonic()))
            except subprocess.TimeoutExpired:
                run.proc.kill()
                run.proc.wait()
                return True, None
        code, _, err = run.wait_exit()
        assert code == 0, err
        return False, run.ended - pressed
    finally:
        run.kill()


def worker(index, base, runs, results, errors):
    x = small_x_server()
    try:
        folder = make_data_folder(base / f"data{index}", files=MENU_FILES)
        runtime = base / f"runtime{index}"
        runtime.mkdir(mode=0o700)  # only a private one keeps the keys to this worker
        rng = random.Random(index)
        _, centre = one_run(x, folder, runtime)
        for _ in range(runs):
            killed, _ = one_run(x, folder, runtime, centre + rng.uniform(-SPREAD, SPREAD))
            # Later after a kill, sooner after a run that ended first: the share killed settles at KILLED_SHARE.
            centre += STEP * ((1 - KILLED_SHARE) if killed else -KILLED_SHARE)
            names = set(os.listdir(folder)) - set(MENU_FILES) - {"QM.CFG"}
            temps = {name for name in names if name.startswith(".")}
            for name in temps:
                (folder / name).unlink()
            results.append(((folder / "QM.CFG").read_bytes(), killed, len(temps), sorted(names - temps)))
    except BaseException as failure:  # noqa: B902 - handed to the test's thread
        errors.append(failure)
    finally:
        x.close()


def test_a_kill_while_storing_leaves_the_old_or_the_new_choice(tmp_path):
    results, errors = [], []
    threads = [threading.Thread(target=worker, args=(i, tmp_path, RUNS // WORKERS, results, errors))
               for i in range(WORKERS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]

    assert len(results) == RUNS
    contents = [content for content, _, _, _ in results]
    assert set(contents) <= {b"OFF", b"SPEAKER"}, f"QM.CFG after the kills: {sorted(set(contents))}"
    assert all(not stray for _, _, _, stray in results), "only hidden temporary files may be left"
    killed = sum(killed for _, killed, _, _ in results)
    old, new = contents.count(b"OFF"), contents.count(b"SPEAKER")
    temps = sum(count for _, _, count, _ in results)
    print(f"{killed} of {RUNS} runs killed; QM.CFG old {old}, new {new}; temporary files left by {temps} kills")
    # The kills were spread over the store: some came before it, some after.
    assert old >= 5 and new >= 5, (old, new)
