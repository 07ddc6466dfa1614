"""titleshow heard through a real sound server, as a desktop plays it: a private PulseAudio, and
PipeWire through its own protocol and through its PulseAudio one, each recorded from a null sink."""

import subprocess

import numpy as np
import pytest

import sound_server
from harness import BIN, EXIT_TIMEOUT, XServer, make_data_folder, rendered_levels

# The fade's sound is heard within this of the screen's steps. The goal is 15 ms, which the benchmark
# judges (measured: 2 to 5.5 ms after the steps on PulseAudio, 3.5 to 6 ms before them on PipeWire's
# PulseAudio server, 2.5 to 4.5 ms after on PipeWire's own protocol); here the margin is wide for a loaded
# machine (the picture's own way to the screen through software OpenGL is part of what is measured: the
# sanitizer build beside other tests drew its steps so late that the sound came 35.5 ms before them), and
# still catches a sound that keeps the server's whole buffer before a change is heard (200 ms), or drifts.
FADE_LAG_LIMIT = 0.060


@pytest.fixture(params=sound_server.KINDS)
def server(request):
    try:
        started = sound_server.start(request.param)
    except sound_server.ServerUnavailable as why:
        pytest.skip(f"{request.param} cannot be started here: {why}")
    unfit = started.check_clean_playback()
    if unfit:
        started.close()
        pytest.skip(f"{request.param} here is no judge of sound: {unfit}")
    yield started
    started.close()


@pytest.fixture
def x():
    display = XServer(640, 480)
    yield display
    display.close()


def test_the_title_music_sounds_as_rendered_with_no_pop_and_fades_with_the_picture(server, x, tmp_path):
    folder = make_data_folder(tmp_path / "data", config="SOUNDBLASTER")
    render48 = sound_server.at_record_rate(rendered_levels(folder / "dat_000c.dat", 7, tmp_path), 10000)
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
    if heard.gaps:
        # The gaps themselves are the benchmark's to count (on a busy machine, and SDL's buffer of one
        # block on PipeWire, they come); the comparisons below need a recording without them.
        pytest.skip(f"{server.name} left {len(heard.gaps)} gaps of silence in the music; "
                    "the comparison with the render and the picture needs a clean recording")
    assert heard.correlation > 0.9, "the music is modrender's"
    gains = np.array([g for _, g in heard.gains])
    assert gains[:20].mean() > 0.8 and gains[-20:].mean() < 0.05, "the music fades out, to silence"
    if not heard.lag_measured:
        # A loaded machine (a sanitizer build beside other tests) can smear the level between steps;
        # the benchmark measures the lag, this test only judges a recording whose steps it can fit.
        pytest.skip(f"{server.name}: the fade's level could not be fitted to the picture's steps "
                    f"(fit {heard.fit_error:.4f}); nothing to judge the lag by")
    assert abs(heard.lag) < FADE_LAG_LIMIT, f"the fade is heard {heard.lag * 1000:.1f} ms after the picture"


def test_no_sound_output_is_one_line_of_our_own(x, tmp_path):
    """No server and no sound card: one line saying so, nothing from the sound libraries, the same
    exit code."""
    folder = make_data_folder(tmp_path / "data", config="SOUNDBLASTER")
    env = x.env()
    env.pop("SDL_AUDIODRIVER", None)
    env["HOME"] = str(tmp_path)
    env["PULSE_SERVER"] = f"unix:{tmp_path / 'no-server'}"  # never one the machine may have
    env["PIPEWIRE_REMOTE"] = str(tmp_path / "no-pipewire")
    env["ALSA_CARD"] = "9"  # a card no machine has: ALSA fails the way it does with none at all
    ran = subprocess.run([str(BIN / "titleshow")], cwd=folder, env=env, capture_output=True, timeout=EXIT_TIMEOUT)
    assert ran.returncode == 0
    assert ran.stdout == b""
    lines = ran.stderr.decode().splitlines()
    assert len(lines) == 1, ran.stderr
    assert lines[0].startswith("titleshow: no sound output: ") and lines[0].endswith("; the music is silent")
