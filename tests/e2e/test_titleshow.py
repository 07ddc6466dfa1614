import time

import numpy as np
import pytest

from harness import (Program, assert_played_as_rendered, brightest_pixel, colour_of, expected_picture, make_data_folder,
                     read_device_levels, rendered_levels, watch_picture_pixel)

RATE = 10000
# The music is at full volume from its start until the fade, 9 s later. The disk driver writes a
# little slower than real time, more so on a busy machine: the fade can reach the file sooner.
FULL_VOLUME_SECONDS = 5
# Two waits of 36 and 126 ticks and a fade of 64 refreshes.
SEQUENCE_SECONDS = (36 + 126) * 65536 / 1193182 + 64 / 70.086


def rms(samples):
    return float(np.sqrt(np.mean(samples.astype(np.float64) ** 2))) if len(samples) else 0.0


def run_title(x, folder, audio):
    run = Program(x, "titleshow", folder, audio_file=audio)
    run.wait_window()
    shown_at = time.monotonic()
    colour0 = expected_colour0(folder)
    first = run.wait_picture(lambda p: (p == colour0).all())
    want = expected_picture(folder, "dat_000a.scr", "dat_000b.clr")
    run.wait_picture(lambda p: np.array_equal(p, want))
    code, out, err = run.wait_exit()
    return code, out, err, run.ended - shown_at, first


def expected_colour0(folder):
    return colour_of(folder, "dat_000b.clr", 0)


def test_sound_blaster_plays_through_both_waits_and_fades_with_the_picture(x, tmp_path):
    folder = make_data_folder(tmp_path / "data", config="SOUNDBLASTER")
    audio = tmp_path / "sb.raw"
    code, out, err, seconds, first = run_title(x, folder, audio)
    assert code == 0, err
    assert out == b""
    assert not (expected_colour0(folder) == 0).all(), "the sample title's colour 0 is not black"
    assert SEQUENCE_SECONDS - 0.5 < seconds < SEQUENCE_SECONDS + 5  # wide: a loaded two-core machine

    samples = read_device_levels(audio)
    assert len(samples) > 8.5 * RATE, "the music played until the end of the fade"
    first_wait = samples[int(0.2 * RATE):int(1.8 * RATE)]
    second_wait = samples[int(2.5 * RATE):int(8.5 * RATE)]
    tail = samples[-int(0.15 * RATE):]
    before_fade = samples[-int(1.6 * RATE):-int(1.0 * RATE)]
    assert rms(first_wait) > 5 and rms(second_wait) > 5
    assert rms(tail) < 0.25 * rms(before_fade), "the music fades out with the picture"
    same = int(FULL_VOLUME_SECONDS * RATE)
    want = rendered_levels(folder / "dat_000c.dat", 7, tmp_path)
    assert_played_as_rendered(samples[:same], want, RATE, "the Sound Blaster's samples")


def test_speaker_is_coarse_and_off_is_silent_with_the_same_timing(x, tmp_path):
    speaker = make_data_folder(tmp_path / "speaker", config="SPEAKER")
    code, _, err, speaker_seconds, _ = run_title(x, speaker, tmp_path / "speaker.raw")
    assert code == 0, err
    samples = read_device_levels(tmp_path / "speaker.raw")
    same = int(FULL_VOLUME_SECONDS * RATE)
    want = rendered_levels(speaker / "dat_000c.dat", 0, tmp_path)
    assert rms(samples[:same]) > 3
    assert_played_as_rendered(samples[:same], want, RATE, "the speaker's samples")

    off = make_data_folder(tmp_path / "off", config="OFF")
    code, _, err, off_seconds, _ = run_title(x, off, tmp_path / "off.raw")
    assert code == 0, err
    silent = read_device_levels(tmp_path / "off.raw") if (tmp_path / "off.raw").exists() else np.zeros(0)
    assert not silent.any()
    assert abs(off_seconds - speaker_seconds) < 1.5


def test_missing_module_runs_silently_with_the_same_timing(x, tmp_path):
    files = ["dat_000a.scr", "dat_000b.clr"]
    folder = make_data_folder(tmp_path / "data", files=files, config="SOUNDBLASTER")
    audio = tmp_path / "none.raw"
    code, out, err, seconds, _ = run_title(x, folder, audio)
    assert code == 0, err
    assert out == b""
    assert SEQUENCE_SECONDS - 0.5 < seconds < SEQUENCE_SECONDS + 5  # wide: a loaded two-core machine
    silent = read_device_levels(audio) if audio.exists() else np.zeros(0)
    assert not silent.any()


def test_a_key_in_the_first_wait_shows_the_picture_and_fades_at_once(small_x, tmp_path):
    folder = make_data_folder(tmp_path / "data", config="OFF")
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)  # the key stays in the buffer: it must not reach later runs on this server
    run = Program(small_x, "titleshow", folder, extra_env={"XDG_RUNTIME_DIR": str(runtime)})
    run.wait_window()
    colour0 = expected_colour0(folder)
    run.wait_picture(lambda p: (p == colour0).all())
    want = expected_picture(folder, "dat_000a.scr", "dat_000b.clr")
    # The picture and its fade last about a second, less than a loaded machine may take for a few
    # screenshots: one of its brightest pixels is watched as fast as the server answers.
    px, py = brightest_pixel(want, where=np.any(want != colour0, axis=2))
    watch = watch_picture_pixel(small_x.display, *run.geometry(), px, py)
    pressed = time.monotonic()
    run.key("Return")
    try:
        code, _, err = run.wait_exit()
    finally:
        seen = [(value >> 16 & 255, value >> 8 & 255, value & 255) for _, value in watch.stop()]
    assert code == 0, err

    def title_whole_or_darker(c):
        # The fade only lowers colours: at most the picture's own, and not yet black.
        return c != tuple(int(v) for v in colour0) and any(c) and all(a <= b for a, b in zip(c, want[py, px]))

    assert any(title_whole_or_darker(c) for c in seen), f"the picture was not shown: {seen[:8]}"
    # Neither the rest of the first wait nor the seven seconds: the fade follows at once.
    assert run.ended - pressed < 5.0  # not the seven seconds of the second wait
