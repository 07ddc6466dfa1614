"""titleshow with a module file that is not the four-channel MOD it expects: cut short, in another tracker's
format, random bytes, far too big. The title must run silently or play, never crash, and keep its timing:
from the window's appearance to the end within 1.5 s of a run with the good module beside it.

All runs go side by side, each on an X server of its own, so the good runs and the bad ones share the
machine's load; each row of the table then checks its own run."""

import math
import random
import struct
import threading
import time

import numpy as np
import pytest

from harness import DATA, Program, make_data_folder, read_device_levels, small_x_server

TIMING_MARGIN = 1.5
GOOD_RUNS = 2


def square_wave(length, period=32):
    return bytes(0x40 if (i // (period // 2)) % 2 else 0xC0 for i in range(length))


def xm_module():
    """A four-channel XM: one pattern with one note of one instrument, a short square wave."""
    rows = [bytes([0x83, 49, 1]) + b"\x80" * 3] + [b"\x80" * 4] * 63
    packed = b"".join(rows)
    header = (b"Extended Module: " + b"quelmarda test".ljust(20, b"\0") + b"\x1a" + b"our own".ljust(20, b"\0")
              + struct.pack("<HI", 0x0104, 276)
              + struct.pack("<8H", 1, 0, 4, 1, 1, 1, 6, 125) + bytes(256))
    pattern = struct.pack("<IBHH", 9, 0, 64, len(packed)) + packed
    sample = square_wave(2048)
    deltas = bytes((sample[i] - (sample[i - 1] if i else 0)) & 0xFF for i in range(len(sample)))
    instrument = (struct.pack("<I", 263) + b"square".ljust(22, b"\0") + struct.pack("<BH", 0, 1)
                  + struct.pack("<I", 40) + bytes(96) + bytes(48 + 48) + bytes(14) + struct.pack("<H", 0)
                  + bytes(22))
    sample_header = (struct.pack("<IIIBbBBbB", len(sample), 0, len(sample), 64, 0, 1, 128, 0, 0)
                     + b"square".ljust(22, b"\0"))
    return header + pattern + instrument + sample_header + deltas


def s3m_module():
    """A four-channel S3M: one pattern with one note of one instrument, a short square wave."""
    def paragraphs(data, offset):
        return data + bytes(-len(data) % 16), (offset + 15) // 16

    header_size = 0x60 + 2 + 2 + 2  # the header, one order, one instrument and one pattern pointer
    instrument_at = (header_size + 15) // 16 * 16
    pattern_at = instrument_at + 80
    rows = b"\x20\x40\x01\x00" + b"\x00" * 63
    pattern = struct.pack("<H", len(rows) + 2) + rows
    sample_at = (pattern_at + len(pattern) + 15) // 16 * 16
    sample = square_wave(2048)
    header = (b"quelmarda test".ljust(28, b"\0") + bytes([0x1A, 16, 0, 0])
              + struct.pack("<6H", 1, 1, 1, 0, 0x1320, 2) + b"SCRM"
              + bytes([64, 6, 125, 0xB0, 0, 0]) + bytes(8) + bytes(2)
              + bytes([0, 8, 1, 9]) + bytes([255] * 28)
              + bytes([0]) + struct.pack("<HH", instrument_at // 16, pattern_at // 16))
    header += bytes(instrument_at - len(header))
    instrument = (bytes([1]) + b"square".ljust(12, b"\0") + bytes([sample_at >> 20])
                  + struct.pack("<HIII", (sample_at >> 4) & 0xFFFF, len(sample), 0, len(sample))
                  + bytes([64, 0, 0, 1]) + struct.pack("<I", 8363) + bytes(12) + b"square".ljust(28, b"\0")
                  + b"SCRS")
    body = header + instrument + pattern
    return body + bytes(sample_at - len(body)) + sample


def huge_mod(good):
    """The good module with all 31 samples at the greatest length a MOD allows: about 4 MB."""
    patterns = max(good[952:952 + good[950]]) + 1
    header = bytearray(good[:1084])
    for i in range(31):
        struct.pack_into(">HBBHH", header, 20 + 30 * i + 22, 0xFFFF, 0, 64, 0, 1)
    wave = bytes(int(100 * math.sin(i / 7)) & 0xFF for i in range(0x1FFFE))
    return bytes(header) + good[1084:1084 + 1024 * patterns] + wave * 31


def modules():
    good = (DATA / "dat_000c.dat").read_bytes()
    patterns_end = 1084 + 1024 * (max(good[952:952 + good[950]]) + 1)
    return {
        "cut in its patterns": good[:1084 + 1500],
        "cut in its samples": good[:(patterns_end + len(good)) // 2],
        "XM": xm_module(),
        "S3M": s3m_module(),
        "random bytes": random.Random(7).randbytes(40000),
        "4 MB MOD": huge_mod(good),
        "20 MB file": good + bytes(20 << 20),
    }


def run_title(folder, audio, outcome):
    x = small_x_server()
    try:
        run = Program(x, "titleshow", folder, audio_file=audio)
        try:
            run.wait_window()
            shown = time.monotonic()
            code, out, err = run.wait_exit()
            outcome.update(code=code, out=out, err=err, seconds=run.ended - shown)
        finally:
            run.kill()
    except BaseException as failure:  # noqa: B902 - reported by the row
        outcome["failure"] = failure
    finally:
        x.close()


@pytest.fixture(scope="module")
def runs(tmp_path_factory):
    base = tmp_path_factory.mktemp("modules")
    cases = {f"good {i}": None for i in range(GOOD_RUNS)} | modules()
    outcomes = {name: {} for name in cases}
    threads = []
    for index, (name, module) in enumerate(cases.items()):
        folder = make_data_folder(base / f"case{index}", files=["dat_000a.scr", "dat_000b.clr", "dat_000c.dat"],
                                  config="SOUNDBLASTER")
        if module is not None:
            (folder / "dat_000c.dat").write_bytes(module)
        outcomes[name]["audio"] = folder / "music.raw"
        threads.append(threading.Thread(target=run_title, args=(folder, folder / "music.raw", outcomes[name])))
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return outcomes


def played(outcome):
    audio = outcome["audio"]
    return audio.exists() and bool(read_device_levels(audio).any())


@pytest.mark.parametrize("name", list(modules()))
def test_a_bad_module_keeps_the_title_running_on_time(runs, name):
    good = [runs[f"good {i}"] for i in range(GOOD_RUNS)]
    for outcome in good:
        if "failure" in outcome:
            raise outcome["failure"]
        assert outcome["code"] == 0 and played(outcome), "the good module plays"
    outcome = runs[name]
    if "failure" in outcome:
        raise outcome["failure"]
    assert outcome["code"] == 0, outcome["err"]
    assert outcome["out"] == b""
    normal = float(np.mean([run["seconds"] for run in good]))
    assert abs(outcome["seconds"] - normal) < TIMING_MARGIN, (outcome["seconds"], normal)
    print(f"{name}: {'plays' if played(outcome) else 'silent'}, {outcome['seconds']:.2f} s (good {normal:.2f} s)")
