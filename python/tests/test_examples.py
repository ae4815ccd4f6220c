"""The examples of examples/python against the simulated devices, and
mypy --strict over them (where Debian's mypy is installed)."""

from __future__ import annotations

import importlib.util
import os
import subprocess
import sys
import time
from typing import Dict, List

import pytest

import tarnlib

from conftest import ROOT
from simulator import KivaraSim

EXAMPLES = ROOT / "examples" / "python"


# Where this run imports tarnlib from (the build folder or an install).
PACKAGE_DIR = os.path.dirname(os.path.dirname(tarnlib.__file__))


def environment() -> Dict[str, str]:
    return dict(os.environ, KIVARA_PASSWORD="admin", PYTHONPATH=PACKAGE_DIR)


def start(name: str, *args: str) -> "subprocess.Popen[str]":
    return subprocess.Popen([sys.executable, str(EXAMPLES / name), *args], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=environment())


def address(sim: KivaraSim, family: str) -> str:
    device = sim.device(family)
    return f"{device.host}:{device.port}:{family}"


def test_export_events_writes_a_day_as_csv(sim: KivaraSim) -> None:
    sim.command("events flint clear")
    sim.command("event flint MANUAL 3 2026/03/04 08:00:00 90")
    sim.command("event flint VMD 1 2026/03/04 23:59:00 10")
    sim.command("event flint MANUAL 3 2026/03/05 00:00:10 5")  # the next day
    try:
        flint = sim.device("flint")
        done = subprocess.run([sys.executable, str(EXAMPLES / "export_events.py"), flint.host, str(flint.port),
                               "2026-03-04", "--family", "flint"], capture_output=True, text=True,
                              env=environment(), timeout=60)
    finally:
        sim.command("events flint clear")
    assert done.returncode == 0, done.stderr
    rows = [line.split(",") for line in done.stdout.splitlines()]
    assert rows[0] == ["start", "end", "duration_s", "channel", "kind", "event", "area"]
    assert [r[:5] for r in rows[1:]] == [
        ["2026/03/04 08:00:00", "2026/03/04 08:01:30", "90", "3", "MANUAL"],
        ["2026/03/04 23:59:00", "2026/03/04 23:59:10", "10", "1", "VMD"],
    ]
    assert "2 events of 2026-03-04" in done.stderr


def test_an_alarm_on_any_recorder_moves_the_camera(sim: KivaraSim) -> None:
    camera = sim.device("camera")
    mark = sim.mark(camera)
    program = start("alarm_to_preset.py", "--recorder", address(sim, "brisk"), "--recorder", address(sim, "cobalt"),
                    "--recorder", address(sim, "flint"), "--camera", f"{camera.host}:{camera.port}",
                    "--channel", "1", "--preset", "7", "--seconds", "5")
    try:
        time.sleep(2)
        sim.command("alarm cobalt raise 6 1")
        out, err = program.communicate(timeout=30)
    finally:
        sim.command("alarm cobalt clear")
        if program.poll() is None:
            program.kill()
            program.communicate()
    assert program.returncode == 0, err
    assert "watching 3 recorders" in out
    moved = [line for line in out.splitlines() if line.startswith("alarm on cobalt")]
    assert len(moved) == 1 and "(source 6, message 1" in moved[0] and "to preset 7" in moved[0]
    presets = [p for p in sim.requests(camera, mark) if "preset" in p]
    assert len(presets) == 1 and presets[0].startswith("/cgi-bin/camctrl?preset=7&")


def test_the_asyncio_monitor_watches_many_devices(sim: KivaraSim) -> None:
    program = start("monitor.py", address(sim, "cobalt"), address(sim, "flint"), address(sim, "camera"),
                    "127.0.0.1:1:brisk", "--seconds", "4")
    try:
        time.sleep(2)
        sim.command("rec flint 4 on")
        out, err = program.communicate(timeout=30)
    finally:
        sim.command("rec flint 4 off")
        if program.poll() is None:
            program.kill()
            program.communicate()
    assert program.returncode == 0, err
    lines: List[str] = out.splitlines()
    for family in ("cobalt", "flint", "camera"):
        assert f"{family} {sim.device(family).host}:{sim.device(family).port}: {sim.device(family).model}," in out
    assert any("flint" in line and "channel 4 recording" in line for line in lines)
    assert "brisk 127.0.0.1:1: not watched" in err


@pytest.mark.skipif(importlib.util.find_spec("mypy") is None, reason="mypy is not installed")
def test_the_examples_pass_mypy_strict() -> None:
    env = dict(os.environ, MYPYPATH=PACKAGE_DIR)
    done = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", str(EXAMPLES)],
                          capture_output=True, text=True, env=env, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr


def test_the_readme_python_quick_start(sim: KivaraSim, tmp_path: "os.PathLike[str]") -> None:
    readme = (ROOT / "README.md").read_text()
    program = readme.split("### Python quick start", 1)[1].split("```python\n", 1)[1].split("```", 1)[0]
    path = os.path.join(tmp_path, "quickstart.py")
    with open(path, "w") as out:
        out.write(program)
    cobalt = sim.device("cobalt")
    running = subprocess.Popen([sys.executable, path, cobalt.host, str(cobalt.port)], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, env=environment())
    try:
        time.sleep(2)
        sim.command("alarm cobalt raise 2 1")
        out, err = running.communicate(timeout=30)
    finally:
        sim.command("alarm cobalt clear")
        if running.poll() is None:
            running.kill()
            running.communicate()
    assert running.returncode == 0, err
    lines = out.splitlines()
    assert lines[0].startswith(f"{cobalt.model}, version ")
    assert lines[1] == "channel 1: CM-10x connected"
    assert any(line.startswith("alarm: alarm at ") for line in lines)
