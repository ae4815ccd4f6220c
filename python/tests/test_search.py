"""Searches: what the recorder holds comes back as SearchItems, and a
search ends with the call that waits for it: cancelled, interrupted
(Ctrl-C) or stopped."""

from __future__ import annotations

import datetime
import signal
import threading
import time
from typing import Iterator

import pytest

import tarnlib
from conftest import Connect
from simulator import KivaraSim

DAY = ("2026/02/01 00:00:00", "2026/02/02 00:00:00")


@pytest.fixture
def events(sim: KivaraSim) -> Iterator[None]:
    """Three known events on the Cobalt (two with a duration, one short)
    and one with motion in the top-left cells."""
    sim.command("events cobalt clear")
    for event in ("MANUAL 2 2026/02/01 10:00:00 65", "SCHEDULE 3 2026/02/01 10:30:00 0",
                  "TRM 5 2026/02/01 12:00:00 30", "CAMALM 4 2026/02/01 13:00:00 20 0 0 3 3"):
        assert sim.command(f"event cobalt {event}") == "event added"
    yield
    sim.command("events cobalt clear")


@pytest.fixture
def endless(sim: KivaraSim) -> Iterator[None]:
    """Searches that the recorders report as running until cancelled."""
    for recorder in ("brisk", "flint"):
        sim.command(f"searchpace {recorder} 1000 0")
    yield
    for recorder in ("brisk", "flint"):
        sim.command(f"searchpace {recorder} 0 0")


def test_a_search_returns_the_recorded_events(sim: KivaraSim, connect: Connect, events: None) -> None:
    recorder = connect("cobalt")
    target = sim.device("cobalt")
    mark = sim.mark(target)
    found = recorder.search(datetime.datetime(2026, 2, 1), DAY[1], channels=[2, 3],
                            kinds=tarnlib.EventKind.MANUAL | tarnlib.EventKind.SCHEDULE)
    assert len(found) == 2 and not found.cancelled
    items = sorted(found, key=lambda item: item.start)
    assert [(i.start, i.end, i.duration, i.field3) for i in items] == [
        ("2026/02/01 10:00:00", "2026/02/01 10:01:05", 65, "MANUAL"),
        ("2026/02/01 10:30:00", "2026/02/01 10:30:00", 0, "SCHED"),  # as the device abbreviates it
    ]
    # The device's fields by what they hold.
    assert [(i.channel, i.kind, i.area) for i in items] == [(2, "MANUAL", 0), (3, "SCHED", 0)]
    assert [i.event for i in items] == [i.field6 for i in items]
    start = next(p for p in sim.requests(target, mark) if "KIND=EVENT" in p)
    assert "STARTTIME=260201000000&ENDTIME=260202000000&CAM=011&" in start
    assert "&MANUAL=ON&SCHEDULE=ON&TRM=OFF&" in start
    # The plain search: the same items without durations.
    plain = recorder.search(*DAY, channels=5, extended=False)
    assert [(i.start, i.duration, i.field6, i.field3) for i in plain] == [("2026/02/01 12:00:00", None, None, "TRM")]


def test_a_motion_search(sim: KivaraSim, connect: Connect, events: None) -> None:
    recorder = connect("cobalt")
    found = recorder.search_motion(4, *DAY, [tarnlib.MotionArea(0, 0, 100, 100, 2)], grid=(320, 240))
    assert [(i.start, i.duration) for i in found] == [("2026/02/01 13:00:00", 20)]
    with pytest.raises(tarnlib.InvalidArgument):  # areas beyond the grid
        recorder.search_motion(4, *DAY, [tarnlib.MotionArea(0, 0, 400, 100)], grid=(320, 240))


def test_refused_conditions_send_nothing(sim: KivaraSim, connect: Connect) -> None:
    recorder = connect("flint")
    target = sim.device("flint")
    mark = sim.mark(target)
    with pytest.raises(tarnlib.InvalidArgument) as raised:
        recorder.search(DAY[0], DAY[0])
    assert raised.value.code == 32119618 - 19000 + 32000  # SearchOperationEx
    with pytest.raises(ValueError):
        recorder.search(*DAY, channels=[])
    with pytest.raises(tarnlib.NotSupported):
        connect("camera").search(*DAY)
    assert not any("search.cgi" in p for p in sim.requests(target, mark))


def test_cancel_search_from_another_thread(connect: Connect, endless: None) -> None:
    recorder = connect("flint")
    threading.Timer(1.0, recorder.cancel_search).start()
    started = time.monotonic()
    found = recorder.search(*DAY)
    assert found.cancelled and len(found) == 0
    assert time.monotonic() - started < 6
    with pytest.raises(tarnlib.DeviceError) as raised:
        recorder.cancel_search()
    assert raised.value.detail == tarnlib.ErrorDetail.NO_SEARCH


def test_ctrl_c_during_a_search_cancels_it(sim: KivaraSim, connect: Connect, endless: None) -> None:
    recorder = connect("brisk")
    target = sim.device("brisk")
    main = threading.main_thread().ident
    assert main == threading.get_ident()
    mark = sim.mark(target)
    threading.Timer(1.0, lambda: signal.pthread_kill(main, signal.SIGINT)).start()  # type: ignore[arg-type]
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        recorder.search(*DAY)
    assert time.monotonic() - started < 6
    # A cancelled Brisk search ends with the device's clear request, and no
    # search runs any more.
    assert any("KIND=CLEAR" in p for p in sim.requests(target, mark))
    with pytest.raises(tarnlib.DeviceError) as raised:
        recorder.cancel_search()
    assert raised.value.detail == tarnlib.ErrorDetail.NO_SEARCH


def test_stop_and_a_second_search(connect: Connect, endless: None) -> None:
    recorder = connect("flint")
    outcome: list[BaseException] = []

    def first() -> None:
        try:
            recorder.search(*DAY)
        except BaseException as error:  # noqa: BLE001 - handed to the test
            outcome.append(error)

    running = threading.Thread(target=first)
    running.start()
    time.sleep(0.5)
    with pytest.raises(tarnlib.DeviceError) as raised:
        recorder.search(*DAY)  # one search at a time; the first goes on
    assert raised.value.detail == tarnlib.ErrorDetail.ALREADY_RUNNING
    assert running.is_alive()
    recorder.stop()
    running.join(5)
    assert not running.is_alive()
    assert len(outcome) == 1 and isinstance(outcome[0], tarnlib.Cancelled)
