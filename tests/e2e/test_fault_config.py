"""QM.CFG as the splash programs read it from the disk: both run through whatever it holds and never write it,
and titleshow plays only when a keyword that plays was matched; otherwise soundDevice keeps its start value,
no music. Every reading of the file's contents (first line, Ctrl-Z, case, blanks, length) is the reader's unit
table; these rows show the real programs taking its answer."""

import pytest

from harness import make_data_folder
from test_fault_table import DATA, plays, run_to_the_end

# (program, label, contents, whether titleshow plays)
ROWS = [
    ("titleshow", "keyword CR LF", b"SOUNDBLASTER\r\n", True),
    ("titleshow", "OFF Ctrl-Z", b"OFF\x1aSPEAKER", False),
    ("titleshow", "lower case", b"speaker", False),
    ("logoshow", "SPEAKER then OFF", b"SPEAKER\r\nOFF\r\n", None),
    ("logoshow", "over 255 characters", b"SPEAKER" * 40 + b"\r\n", None),
]


@pytest.mark.parametrize("program, label, contents, matched", ROWS, ids=[f"{row[0]}-{row[1]}" for row in ROWS])
def test_config_contents(small_x, tmp_path, program, label, contents, matched):
    folder = make_data_folder(tmp_path / "data", files=DATA[program], config=contents)
    audio = tmp_path / "sound.raw"
    got, out, err = run_to_the_end(small_x, program, folder, tmp_path / "runtime", audio)
    assert (got, out) == (0, b""), err
    if program == "titleshow":
        assert plays(audio) == matched, "sound only for a keyword matched byte for byte on the first line"
    assert (folder / "QM.CFG").read_bytes() == contents, "the splash programs never write it"
