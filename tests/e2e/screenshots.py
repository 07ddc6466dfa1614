"""Takes the README's screenshots of the three programs with the test harness: python3 screenshots.py OUT_DIR"""

import sys
import tempfile
from pathlib import Path

import numpy as np
from PIL import Image

from harness import Menu, Program, XServer, expected_picture, make_data_folder


def save(run, path):
    Image.fromarray(run.screenshot()).resize((480, 360), Image.LANCZOS).save(path, optimize=True)


def main(out):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    x = XServer()
    try:
        with tempfile.TemporaryDirectory() as tmp:
            folder = make_data_folder(Path(tmp) / "data")
            menu = Menu(x, folder)
            menu.go_to(150, 115)  # on the PC SPEAKER button
            menu = menu.run
            save(menu, out / "soundsetup.png")
            menu.key("3")
            menu.wait_exit()

            for name, picture, palette in [("logoshow", "kvx.scr", "kvx.clr"),
                                           ("titleshow", "dat_000a.scr", "dat_000b.clr")]:
                run = Program(x, name, folder)
                run.wait_window()
                want = expected_picture(folder, picture, palette)
                run.wait_picture(lambda p: np.array_equal(p, want))
                save(run, out / f"{name}.png")
                run.wait_exit()  # no key: it would stay in the buffer and skip the next program
    finally:
        x.close()


if __name__ == "__main__":
    main(sys.argv[1])
