"""QM.CFG's contents as the splash programs read them: only the first line counts, up to a carriage return,
a Ctrl-Z or the end, and a keyword matches byte for byte. Both programs must run through any of them;
titleshow plays when a keyword that plays matched, and stays at its start value, no music, otherwise."""

import pytest

from harness import XServer, make_data_folder
from test_fault_table import DATA, plays, run_to_the_end

# (label, contents, whether titleshow plays). The keywords sit where a reader that went past the end of the
# first line, or stopped short of it, would find the wrong one.
CONTENTS = [
    ("keyword CR LF", b"SOUNDBLASTER\r\n", True),
    ("bare keyword", b"SPEAKER", True),
    ("OFF Ctrl-Z", b"OFF\x1aSPEAKER", False),
    ("SPEAKER Ctrl-Z", b"SPEAKER\x1aOFF", True),
    ("SPEAKER then OFF", b"SPEAKER\r\nOFF\r\n", True),
    ("lower case", b"speaker", False),
    ("trailing blank", b"SPEAKER ", False),
    ("leading blank", b" SPEAKER", False),
    ("LF only", b"SPEAKER\nOFF", False),
    ("empty", b"", False),
    ("CR first", b"\rSPEAKER", False),
    ("over 255 characters", b"SPEAKER" * 40 + b"\r\n", False),
]


@pytest.fixture(scope="module")
def server():
    x = XServer(400, 300, noreset=True)  # the smallest window, the quickest to draw
    yield x
    x.close()


@pytest.mark.parametrize("program", ["logoshow", "titleshow"])
@pytest.mark.parametrize("label, contents, matched", CONTENTS, ids=[row[0] for row in CONTENTS])
def test_config_contents(server, tmp_path, program, label, contents, matched):
    folder = make_data_folder(tmp_path / "data", files=DATA[program], config=contents)
    audio = tmp_path / "sound.raw"
    got, out, err = run_to_the_end(server, program, folder, tmp_path / "runtime", audio)
    assert (got, out) == (0, b""), err
    if program == "titleshow":
        assert plays(audio) == matched, "sound only for a keyword matched byte for byte on the first line"
    assert (folder / "QM.CFG").read_bytes() == contents, "the splash programs never write it"
