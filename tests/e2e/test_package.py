"""The Debian package, made as Debian makes packages: dpkg-buildpackage on a clean copy of the sources (the
binary, its debug symbols and the source package), lintian on all of it, and the game unpacked from the
package into a folder of its own, started from a folder without data as its menu entry starts it."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

from harness import BUILD, CHOSEN_FAREWELL, DATA_FILES, ROOT, play_installed_intro

TOOLS = ["dpkg-buildpackage", "dpkg-checkbuilddeps", "dh", "lintian"]
# The builder named in the package: dpkg-buildpackage takes it from the environment (debian/set-maintainer).
BUILDER = {"DEBFULLNAME": "QUELMARDA package test", "DEBEMAIL": "package-test@quelmarda.test"}
BUILD_TIMEOUT = 1800  # a whole build on a loaded two-core machine


def sanitizer_build():
    cache = BUILD / "CMakeCache.txt"
    return cache.is_file() and "QM_SANITIZE:BOOL=ON" in cache.read_text()


def copy_sources(target):
    """The files git knows (and new ones it does not ignore), without the build folders beside them."""
    listed = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, check=True, timeout=60).stdout.split(b"\0")
    for name in filter(None, (n.decode() for n in listed)):
        source = ROOT / name
        if source.is_file():
            (target / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, target / name)


@pytest.fixture(scope="module")
def built(tmp_path_factory):
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        pytest.skip(f"no {', '.join(missing)} here (scripts/install-deps --test installs them)")
    if sanitizer_build():
        pytest.skip("the package is built once, by the normal build's run: it makes its own build")
    if shutil.which("git") is None or not (ROOT / ".git").exists():
        pytest.skip("the sources are copied from a git checkout")
    work = tmp_path_factory.mktemp("package")
    sources = work / "quelmarda"
    copy_sources(sources)
    unmet = subprocess.run(["dpkg-checkbuilddeps", "-Pnocheck"], cwd=sources, capture_output=True, text=True,
                           timeout=60)
    if unmet.returncode != 0:
        pytest.skip(f"the package's build dependencies are not all installed: {unmet.stderr.strip()}")
    jobs = min(os.cpu_count() or 1, 8)
    env = {**os.environ, **BUILDER, "DEB_BUILD_OPTIONS": f"nocheck parallel={jobs}", "DEB_BUILD_PROFILES": "nocheck"}
    done = subprocess.run(["dpkg-buildpackage", "-us", "-uc"], cwd=sources, env=env, capture_output=True, text=True,
                          timeout=BUILD_TIMEOUT)
    assert done.returncode == 0, (done.stdout + done.stderr)[-6000:]
    return work


def elf_files(deb, into):
    subprocess.run(["dpkg", "-x", str(deb), str(into)], check=True, timeout=60)
    return [p for p in into.rglob("*") if p.is_file() and not p.is_symlink() and p.read_bytes()[:4] == b"\x7fELF"]


def test_the_build_makes_the_binary_debug_and_source_packages(built, tmp_path):
    names = {p.name for p in built.iterdir()}
    version = "1.0.0"
    for made in [f"quelmarda_{version}_amd64.deb", f"quelmarda-dbgsym_{version}_amd64.deb", f"quelmarda_{version}.dsc",
                 f"quelmarda_{version}.tar.xz", f"quelmarda_{version}_amd64.changes"]:
        assert made in names
    debug = subprocess.run(["dpkg-deb", "-c", str(built / f"quelmarda-dbgsym_{version}_amd64.deb")],
                           capture_output=True, text=True, check=True, timeout=60).stdout
    symbols = [line for line in debug.splitlines() if "/.build-id/" in line and line.endswith(".debug")]
    programs = elf_files(built / f"quelmarda_{version}_amd64.deb", tmp_path)
    assert len(programs) >= 3 and len(symbols) == len(programs), debug  # the symbols of each program


def test_lintian_finds_nothing_even_pedantic(built):
    changes = next(built.glob("*.changes"))
    done = subprocess.run(["lintian", "--display-info", "--pedantic", str(changes)], capture_output=True, text=True,
                          timeout=600)
    tags = [line for line in done.stdout.splitlines() if line[:2] in {"E:", "W:", "I:", "P:", "N:"}]
    assert tags == [] and done.returncode == 0, done.stdout + done.stderr


def control_field(deb, field):
    return subprocess.run(["dpkg-deb", "--field", str(deb), field], capture_output=True, text=True, check=True,
                          timeout=60).stdout


def test_the_description_has_paragraphs_and_the_builder_is_the_maintainer(built):
    deb = next(built.glob("quelmarda_*_amd64.deb"))
    description = control_field(deb, "Description")
    lines = description.splitlines()
    assert " ." in lines and not any(line.startswith(" ;") for line in lines), description
    assert control_field(deb, "Maintainer").strip() == f"{BUILDER['DEBFULLNAME']} <{BUILDER['DEBEMAIL']}>"


@pytest.fixture(scope="module")
def unpacked(built, tmp_path_factory):
    root = tmp_path_factory.mktemp("root")
    subprocess.run(["dpkg", "-x", str(next(built.glob("quelmarda_*_amd64.deb"))), str(root)], check=True,
                   timeout=60)
    return root


def test_the_package_holds_the_game_in_debians_layout_for_games(unpacked):
    assert sorted(p.name for p in (unpacked / "usr/games").iterdir()) == ["quelmarda-intro"]
    assert sorted(p.name for p in (unpacked / "usr/lib/games/quelmarda").iterdir()) == [
        "logoshow", "soundsetup", "titleshow"]
    assert sorted(p.name for p in (unpacked / "usr/share/games/quelmarda").iterdir()) == sorted(DATA_FILES)
    entry = (unpacked / "usr/share/applications/org.quelmarda.intro.desktop").read_text()
    assert "\nExec=/usr/games/quelmarda-intro\n" in entry
    page = subprocess.run(["zcat", str(unpacked / "usr/share/man/man6/quelmarda-intro.6.gz")], capture_output=True,
                          text=True, check=True, timeout=60).stdout
    assert "\n.I /usr/share/games/quelmarda\n" in page


def test_the_unpacked_intro_starts_from_a_folder_without_data(unpacked, x, tmp_path):
    code, out, err, game = play_installed_intro(x, unpacked / "usr/games/quelmarda-intro", tmp_path)
    assert (code, out) == (0, CHOSEN_FAREWELL), err
    assert sorted(p.name for p in game.iterdir()) == sorted(DATA_FILES + ["QM.CFG"])
