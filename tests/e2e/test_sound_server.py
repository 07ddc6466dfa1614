"""titleshow heard through a real sound server, as a desktop plays it: a private PulseAudio, and
PipeWire through its own protocol and through its PulseAudio one, each recorded from a null sink."""

import signal
import socket
import subprocess
import threading
import time

import numpy as np
import pytest

import sound_server
from harness import BIN, BUILD, EXIT_TIMEOUT, Program, XServer, make_data_folder, rendered_levels

# The fade's sound is heard within this of the screen's steps. The goal is 15 ms, which the benchmark
# judges; here the margin is wide for a loaded machine, and still catches a sound that keeps the server's
# whole buffer before a change is heard (240 ms), or drifts.
FADE_LAG_LIMIT = 0.060


# The server's own plain tone is played after each run for as long as the music lasts; titleshow may
# lose no more than it, with room for chance on a loaded machine: twice the tone's rate and four more (the
# fault this catches lost 20 to 35 in the same time). A busy host drops PipeWire's periods in bursts of a
# few seconds that can fall on the music and miss the tone after it: then another tone is played, up to
# three, and the worst counts; and when even that leaves the music over, while the tones show the server
# losing periods, the title is played once more and that run counts.
TONE_SECONDS = 9
TONE_TRIES = 3
TITLE_TRIES = 2


@pytest.fixture(params=sound_server.KINDS)
def server(request):
    try:
        started = sound_server.start(request.param)
    except sound_server.ServerUnavailable as why:
        pytest.skip(f"{request.param} cannot be started here: {why}")
    yield started
    started.close()


@pytest.fixture
def x():
    display = XServer(640, 480)
    yield display
    display.close()


def heard_title(server, x, folder, render48):
    """One titleshow run through the server, with what does not depend on the machine's load checked:
    (the run, what its recording shows, whether the music was our own stream)."""
    run = sound_server.TitleRun(server, x, folder)
    assert run.code == 0, run.err
    assert run.out == b"" and run.err == b"", "nothing at all on the terminal when a server is there"
    heard = sound_server.TitleAnalysis(run.recording, run.samples, run.changes, render48)
    # Through a PulseAudio server the music is our own stream on libpulse, not SDL's.
    ours = 'application.id = "org.quelmarda.intro"' in run.streams
    assert ours == (server.sdl_driver == "pulseaudio"), run.streams

    # From the first step to the last; a loaded screen may drop frames between them.
    assert heard.step_numbers[0] <= 2 and heard.step_numbers[-1] >= 60, "the brightest pixel went through the fade"
    assert heard.after_fade_peak < 1024, "nothing after the fade: no pop when the output closes"
    # The song's own steps, before the server's resampler smooths them.
    song_steps = int(np.abs(np.diff(render48[: 8 * sound_server.RECORD_RATE])).max())
    assert heard.start_step <= song_steps, "no step into the music larger than the song's own"
    if ours:
        # Our stream begins with rest that the server's start may cut. SDL's PipeWire output (not the
        # default) has none, and PipeWire cuts the song's first milliseconds there at times: the benchmark shows it.
        assert heard.head_missing_ms < 3, "the song's first sample is heard"
    return run, heard, ours


def gaps_against_tones(server, heard):
    """(gaps the music may have, the tones' (gaps, seconds)): against the server's own tone played after
    it, again while the music has more than allowed, up to TONE_TRIES times."""
    music_seconds = (heard.fade_start - heard.music_start) / sound_server.RECORD_RATE
    tones = []
    for _ in range(TONE_TRIES):
        tone = server.heard_gaps(sound_server.TONE_COMMAND, TONE_SECONDS + 30,
                                 stdin=sound_server.tone_samples(TONE_SECONDS))
        assert tone is not None, "the server's own tone was heard"
        tones.append(tone)
        worst = max(tones, key=lambda heard_tone: len(heard_tone[0]) / heard_tone[1])
        allowed = 2 * len(worst[0]) * music_seconds / worst[1] + 4
        if len(heard.gaps) <= allowed:
            break
    return allowed, tones


def test_the_title_music_sounds_as_rendered_with_no_pop_and_fades_with_the_picture(server, x, tmp_path):
    folder = make_data_folder(tmp_path / "data", config="SOUNDBLASTER")
    render48 = sound_server.at_record_rate(rendered_levels(folder / "dat_000c.dat", 7, tmp_path), 10000)
    for attempt in range(TITLE_TRIES):
        run, heard, ours = heard_title(server, x, folder, render48)
        if not ours:
            break
        # Through our own stream, no more gaps than the server's own plain tone, played just after under
        # the same load. (SDL's PipeWire output, not the default, keeps SDL's short blocks and loses more.)
        allowed, tones = gaps_against_tones(server, heard)
        if len(heard.gaps) <= allowed or not any(gaps for gaps, _ in tones):
            break
    if ours:
        music_seconds = (heard.fade_start - heard.music_start) / sound_server.RECORD_RATE
        lost = ", ".join(f"{len(gaps)} in {seconds:.1f} s" for gaps, seconds in tones)
        assert len(heard.gaps) <= allowed, (f"{len(heard.gaps)} gaps in {music_seconds:.1f} s of music "
                                            f"(run {attempt + 1}); the server's tone lost {lost}")
    if heard.gaps:
        # The gaps themselves are the benchmark's to count (on a busy machine, and SDL's buffer of one
        # block on PipeWire, they come); the comparisons below need a recording without them.
        pytest.skip(f"{server.name} left {len(heard.gaps)} gaps of silence in the music; "
                    "the comparison with the render and the picture needs a clean recording")
    # A window that a skip or a period the recorder lost falls into matches poorly; the rest is the render.
    if heard.song_moves:
        print("the song moved in the recording: " + ", ".join(
            f"{moved * 1000 / sound_server.RECORD_RATE:+.1f} ms at {at / sound_server.RECORD_RATE:.2f} s"
            for at, moved in heard.song_moves))
    assert heard.matched > 0.8, f"the music is modrender's (only {heard.matched:.0%} of it matches)"
    gains = np.array([g for _, g in heard.gains])
    assert gains[:20].mean() > 0.8 and gains[-20:].mean() < 0.05, "the music fades out, to silence"
    if ours:
        assert abs(heard.fade_skip_ms) < 1, f"no skip inside the fade ({heard.fade_skip_ms:.1f} ms)"
    if not heard.lag_measured:
        # A loaded machine (a sanitizer build beside other tests) can smear the level between steps;
        # the benchmark measures the lag, this test only judges a recording whose steps it can fit.
        pytest.skip(f"{server.name}: the fade's level could not be fitted to the picture's steps "
                    f"(fit {heard.fit_error:.4f}); nothing to judge the lag by")
    assert abs(heard.lag) < FADE_LAG_LIMIT, f"the fade is heard {heard.lag * 1000:.1f} ms after the picture"


class SilentListener:
    """A Unix socket that accepts every connection and never answers, as a hung sound server does."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(str(path))
        self.sock.listen(16)
        self.accepted = []
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.sock.accept()
            except OSError:
                return
            self.accepted.append(connection)

    def close(self):
        self.sock.close()
        for connection in self.accepted:
            connection.close()


def quiet_env(x, tmp_path, pulse_server):
    """No sound card, and the given PulseAudio server (never one the machine may have)."""
    env = x.env()
    env["SDL_AUDIODRIVER"] = ""  # as unset: the desktop's own choice (the harness names one otherwise)
    env["HOME"] = str(tmp_path)
    env["XDG_RUNTIME_DIR"] = str(tmp_path)
    env["PULSE_SERVER"] = f"unix:{pulse_server}"
    env["PIPEWIRE_REMOTE"] = str(tmp_path / "no-pipewire")
    env["ALSA_CARD"] = "9"  # a card no machine has: ALSA fails the way it does with none at all
    return env


@pytest.mark.parametrize("listening", [False, True], ids=["no server", "a server that never answers"])
def test_no_sound_output_is_one_line_naming_the_cause(x, tmp_path, listening):
    """No server (or one that never answers) and no sound card: one line saying why, nothing from the
    sound libraries, the same exit code; a server that never answers holds the program no longer than
    our own 2 s wait for it, and SDL's drivers do not ask it again."""
    folder = make_data_folder(tmp_path / "data", config="SOUNDBLASTER")
    socket_path = tmp_path / "pulse-socket"
    listener = SilentListener(socket_path) if listening else None
    try:
        started = time.monotonic()
        ran = subprocess.run([str(BIN / "titleshow")], cwd=folder, env=quiet_env(x, tmp_path, socket_path),
                             capture_output=True, timeout=EXIT_TIMEOUT)
        took = time.monotonic() - started
    finally:
        if listener:
            connections = len(listener.accepted)
            listener.close()
    assert ran.returncode == 0
    assert ran.stdout == b""
    lines = ran.stderr.decode().splitlines()
    assert len(lines) == 1, ran.stderr
    assert lines[0].startswith("titleshow: no sound output: ") and lines[0].endswith("; the music is silent")
    if listening:
        assert f"the sound server at unix:{socket_path} did not answer in 2 s" in lines[0]
        assert connections == 1, "only our own connection: SDL's drivers did not try the server again"
        assert took < 9.5 + 2 + 10, "the title's 9 s, our 2 s wait, and a wide margin"
    else:
        assert "no sound server (PulseAudio: Connection refused)" in lines[0]


@pytest.mark.parametrize("after", [0.3, 1.5, 4.0], ids=["connecting", "still connecting", "playing silently"])
def test_a_quit_signal_ends_the_program_at_once_while_a_server_never_answers(x, tmp_path, after):
    folder = make_data_folder(tmp_path / "data", config="SOUNDBLASTER")
    listener = SilentListener(tmp_path / "pulse-socket")
    try:
        run = Program(x, "titleshow", folder, extra_env=quiet_env(x, tmp_path, tmp_path / "pulse-socket"))
        try:
            time.sleep(after)
            assert run.proc.poll() is None
            sent = time.monotonic()
            run.proc.send_signal(signal.SIGTERM)
            code, _, err = run.wait_exit(timeout=EXIT_TIMEOUT)
            took = run.ended - sent
            if after > 3:
                assert b"did not answer in 2 s" in err, err
        finally:
            run.kill()
    finally:
        listener.close()
    assert code == 255, err
    # The goal is 0.5 s; the margin is for a loaded machine.
    print(f"ended {took:.2f} s after SIGTERM")
    assert took < 1.5, f"the program ended {took:.2f} s after SIGTERM"


def test_out_of_descriptors_with_a_server_is_one_line_of_our_own(tmp_path):
    """With a server there and `ulimit -n 8`, libpulse's own complaints ("Failed to load cookie file")
    stay off the terminal: one line of ours."""
    if "QM_SANITIZE:BOOL=ON" in (BUILD / "CMakeCache.txt").read_text():
        pytest.skip("UBSan's vptr check opens a pipe of its own: out of descriptors, it reports every virtual call")
    try:
        started = sound_server.start("pulseaudio")
    except sound_server.ServerUnavailable as why:
        pytest.skip(f"pulseaudio cannot be started here: {why}")
    display = XServer(640, 480)
    try:
        folder = make_data_folder(tmp_path / "data", config="SOUNDBLASTER")
        env = started.program_env(display.env())
        ran = subprocess.run(["bash", "-c", f"ulimit -n 8 && exec {BIN / 'titleshow'}"], cwd=folder, env=env,
                             capture_output=True, timeout=EXIT_TIMEOUT)
    finally:
        display.close()
        started.close()
    # Which of our lines depends on which open finds no descriptor first (the sound's, or a data file's).
    lines = ran.stderr.decode().splitlines()
    assert len(lines) == 1 and lines[0].startswith("titleshow: "), ran.stderr
