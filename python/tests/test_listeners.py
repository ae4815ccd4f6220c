"""Listeners: called on the library's threads with what changed at the
device; their exceptions reported and kept from the library; replaced
listeners not called again; devices dropped with listeners set cleaned up
by the garbage collector."""

from __future__ import annotations

import gc
import os
import sys
import threading
import time
import weakref
from typing import Any, Callable, List, Tuple

import pytest

import tarnlib
from conftest import Connect
from simulator import KivaraSim


def wait_for(condition: Callable[[], bool], seconds: float = 6.0) -> bool:
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def native_threads() -> int:
    return len(os.listdir("/proc/self/task"))


class Collector:
    """A listener that keeps each event with the thread it came on."""

    def __init__(self) -> None:
        self.calls: List[Tuple[Any, int]] = []
        self.lock = threading.Lock()

    def __call__(self, event: Any) -> None:
        with self.lock:
            self.calls.append((event, threading.get_ident()))

    def events(self) -> List[Any]:
        with self.lock:
            return [event for event, _ in self.calls]


def test_status_changes_arrive_on_library_threads(sim: KivaraSim, connect: Connect) -> None:
    sim.command("rec cobalt 0 off")
    recorder = connect("cobalt")
    alarms, recordings, cameras = Collector(), Collector(), Collector()
    recorder.on_alarm = alarms
    recorder.on_recording = recordings
    recorder.on_camera_status = cameras
    try:
        sim.command("alarm cobalt raise 3 1")
        sim.command("rec cobalt 2 on")
        sim.command("cam cobalt 4 disconnect")
        assert wait_for(lambda: any(e.indication == tarnlib.AlarmIndication.ALARM for e in alarms.events()))
        assert wait_for(lambda: tarnlib.RecordingEvent(2, tarnlib.RecordingStatus.RECORDING) in recordings.events())
        assert wait_for(lambda: tarnlib.CameraEvent(4, tarnlib.CameraStatus.NOT_CONNECTED) in cameras.events())
        assert recorder.recording_status(2) == tarnlib.RecordingStatus.RECORDING
    finally:
        sim.command("alarm cobalt clear")
        sim.command("rec cobalt 2 off")
        sim.command("cam cobalt 4 connect")
    alarm = next(e for e in alarms.events() if e.indication == tarnlib.AlarmIndication.ALARM)
    assert (alarm.source, alarm.message) == (3, 1)
    assert all(thread != threading.get_ident() for c in (alarms, recordings, cameras) for _, thread in c.calls)


def test_operation_status_changes(connect: Connect) -> None:
    camera = connect("camera")
    changes = Collector()
    camera.on_operation_status = changes
    camera.cam_operation(1, tarnlib.CamOperation.AUTO_PAN)
    camera.move_to(1, 0, 0, 10, 14)
    expected = [tarnlib.OperationEvent(1, tarnlib.OperationStatus.AUTO_PAN),
                tarnlib.OperationEvent(1, tarnlib.OperationStatus.NONE)]
    assert wait_for(lambda: changes.events() == expected, 3)


def test_an_exception_in_a_listener_is_reported_and_the_next_call_comes(
        sim: KivaraSim, connect: Connect, monkeypatch: pytest.MonkeyPatch) -> None:
    reported: List[Any] = []
    monkeypatch.setattr(sys, "unraisablehook", reported.append)
    recorder = connect("flint")
    calls = Collector()

    def failing(event: tarnlib.AlarmEvent) -> None:
        calls(event)
        if len(calls.calls) == 1:
            raise RuntimeError("listener failed")

    recorder.on_alarm = failing  # its first call reports the current state
    assert wait_for(lambda: len(calls.calls) == 1)
    sim.command("alarm flint raise 2 1")
    try:
        assert wait_for(lambda: len(calls.calls) == 2)
    finally:
        sim.command("alarm flint clear")
    assert len(reported) == 1
    assert isinstance(reported[0].exc_value, RuntimeError)
    assert "failing" in repr(reported[0].object) and "alarm" in repr(reported[0].object)


def test_a_replaced_listener_is_not_called_and_polling_stops(sim: KivaraSim, connect: Connect) -> None:
    recorder = connect("cobalt")
    target = sim.device("cobalt")
    old = Collector()
    recorder.on_alarm = old
    assert wait_for(lambda: len(old.calls) >= 1)
    recorder.on_alarm = None
    seen = len(old.calls)
    mark = sim.mark(target)
    sim.command("alarm cobalt raise 1 1")
    try:
        time.sleep(2.5)
        assert len(old.calls) == seen
        assert not any("status.cgi" in path for path in sim.requests(target, mark))
    finally:
        sim.command("alarm cobalt clear")


def test_a_listener_may_stop_its_device(sim: KivaraSim, connect: Connect) -> None:
    recorder = connect("brisk")
    done = threading.Event()

    def stop_from_inside(event: tarnlib.AlarmEvent) -> None:
        recorder.alarm_status()  # a call back into the library
        recorder.stop()
        done.set()

    recorder.on_alarm = stop_from_inside
    assert done.wait(6)
    assert recorder.uid == "-1"
    with pytest.raises(tarnlib.NotLoggedIn):
        recorder.alarm_status()


def test_background_errors_reach_the_error_listener(sim: KivaraSim, connect: Connect) -> None:
    recorder = connect("brisk", health_check=True)
    errors = Collector()
    recorder.on_error = errors
    sim.command("logout brisk")
    assert wait_for(lambda: any(isinstance(e, tarnlib.SessionEnded) for e in errors.events()), 8)
    ended = next(e for e in errors.events() if isinstance(e, tarnlib.SessionEnded))
    assert ended.function == tarnlib.Function.HEALTH_CHECK
    assert all(thread != threading.get_ident() for _, thread in errors.calls)


def test_a_dropped_device_with_listeners_is_collected(sim: KivaraSim) -> None:
    target = sim.device("cobalt")
    before = native_threads()
    device = tarnlib.Device(target.host, target.port, user="admin", password="admin")
    device.login()
    calls = Collector()
    # Listeners that refer back to their device: a cycle through the
    # extension that only the garbage collector can break.
    device.on_alarm = lambda event: calls((event, device.uid))
    device.on_error = lambda error: device.stop()
    assert wait_for(lambda: len(calls.calls) >= 1)
    assert native_threads() > before
    gone = weakref.ref(device)
    del device
    gc.collect()
    assert gone() is None
    assert wait_for(lambda: native_threads() == before, 5)
    assert len(calls.calls) >= 1


def test_a_device_dropped_inside_its_own_listener(sim: KivaraSim) -> None:
    target = sim.device("flint")
    before = native_threads()
    holder = [tarnlib.Device(target.host, target.port, user="admin", password="admin",
                             family=tarnlib.Family.FLINT)]
    holder[0].login()
    gone = weakref.ref(holder[0])
    dropped = threading.Event()

    def drop(event: tarnlib.AlarmEvent) -> None:
        holder.clear()  # the last reference goes on the library's thread
        dropped.set()

    holder[0].on_alarm = drop
    assert dropped.wait(6)
    gc.collect()
    assert wait_for(lambda: gone() is None and native_threads() <= before + 1, 5)
