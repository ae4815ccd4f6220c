"""pip install ./python (from the source tree, offline): builds the library
and the extension with CMake and packages them with the Python files, the
shared library beside the extension (found through $ORIGIN).

Needs what the CMake build needs (cmake, g++, libcurl4-openssl-dev,
pybind11-dev, python3-dev) and setuptools; nothing is downloaded."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
VERSION = re.search(r"project\(tarnlib VERSION (\d+\.\d+\.\d+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    """Builds the extension (and the library it links) with the project's
    own CMake build."""

    def build_extension(self, ext: Extension) -> None:
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        f"-DPython_EXECUTABLE={sys.executable}", "-DTARNLIB_BUILD_PYTHON=ON",
                        "-DBUILD_TESTING=OFF", "-DTARNLIB_BUILD_TOOLS=OFF", "-DTARNLIB_BUILD_BENCH=OFF",
                        "-DTARNLIB_BUILD_DOCS=OFF", "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON",
                        "-DTARNLIB_PYTHON_RPATH=$ORIGIN"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "_tarnlib", "-j", jobs], check=True)
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        built = build / "python" / "tarnlib"
        shutil.copy2(next(built.glob("_tarnlib*.so")), target)
        # The shared library by its SONAME, which the extension asks for.
        library = next(p for p in build.glob("libtarnlib.so.*.*.*"))
        shutil.copy2(library, target.parent / ("libtarnlib.so." + VERSION.split(".")[0]))


setup(
    name="tarnlib",
    version=VERSION,
    description="Network video recorders, cameras and encoders over their HTTP CGI interface",
    license="see LICENSE",
    python_requires=">=3.9",
    packages=["tarnlib"],
    package_data={"tarnlib": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("tarnlib._tarnlib", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
