"""The package as `cmake --install` puts it into an interpreter's package
folder: importable from there, with the shared library of the same install."""

from __future__ import annotations

import os
import pathlib
import subprocess
import sys

import pytest

BUILD = os.environ.get("TARNLIB_BUILD_DIR")
CMAKE = os.environ.get("TARNLIB_CMAKE", "cmake")


@pytest.mark.skipif(BUILD is None, reason="TARNLIB_BUILD_DIR names no build folder")
def test_the_installed_package_imports_with_its_own_library(tmp_path: pathlib.Path) -> None:
    prefix = tmp_path / "prefix"
    for component in ("library", "python"):
        subprocess.run([CMAKE, "--install", str(BUILD), "--prefix", str(prefix), "--component", component],
                       check=True, capture_output=True)
    packages = [p.parent.parent for p in prefix.rglob("tarnlib/__init__.py")]
    assert len(packages) == 1
    # Moved elsewhere, as an install tree may be.
    moved = tmp_path / "moved"
    prefix.rename(moved)
    folder = moved / packages[0].relative_to(prefix)
    script = ("import tarnlib, tarnlib.aio; "
              "maps = open('/proc/self/maps').read(); "
              "print(tarnlib.__version__, tarnlib.library_version(), tarnlib.__file__); "
              "print(sorted({l.split()[-1] for l in maps.splitlines() if 'libtarnlib.so' in l}))")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, cwd=tmp_path,
                          env={"PATH": os.environ.get("PATH", ""), "PYTHONPATH": str(folder)})
    assert done.returncode == 0, done.stderr
    version_line, libraries = done.stdout.splitlines()
    version, library_version, where = version_line.split()
    assert version == library_version
    assert where.startswith(str(folder))
    assert libraries.startswith(f"['{moved}/") and "libtarnlib.so" in libraries
