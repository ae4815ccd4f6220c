"""Python threads and the library: the GIL is released while a call waits,
and each thread gets its own failure when several fail at once."""

from __future__ import annotations

import threading
import time
from typing import Callable, Dict, List, Set

import tarnlib
from conftest import Connect


def test_other_threads_run_during_a_slow_call(silent_server: int) -> None:
    device = tarnlib.Device("127.0.0.1", silent_server, timeout=2)
    ticks: List[float] = []
    done = threading.Event()

    def tick() -> None:
        while not done.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.005)

    ticker = threading.Thread(target=tick)
    try:
        started = time.monotonic()
        ticker.start()
        try:
            device.login()  # waits its two seconds for an answer
        except tarnlib.Timeout:
            pass
        ended = time.monotonic()
    finally:
        done.set()
        ticker.join()
        device.close()
    assert ended - started >= 1.9
    during = [t for t in ticks if started + 0.2 < t < ended - 0.2]
    # About one tick every 5 ms; with the GIL held there would be none.
    assert len(during) > 100


def test_each_thread_gets_its_own_failure(connect: Connect) -> None:
    recorder = connect("cobalt")
    calls: Dict[str, Callable[[], object]] = {
        "unsupported": lambda: recorder.cam_position(1),  # 604, GetCamPosition
        "bad kind": lambda: recorder.logs(tarnlib.LogKind(9)),  # 310, GetLog
        "bad channel": lambda: recorder.recording_status(99),  # 310, GetRecControlStatus
    }
    seen: Dict[str, Set[int]] = {name: set() for name in calls}
    succeeded: List[int] = []
    barrier = threading.Barrier(len(calls) + 1)

    def fail_repeatedly(name: str) -> None:
        barrier.wait()
        for _ in range(2000):
            try:
                calls[name]()
            except tarnlib.DeviceError as error:
                seen[name].add(error.code)

    def succeed_repeatedly() -> None:
        barrier.wait()
        for _ in range(50):
            recorder.alarm_status()
            succeeded.append(1)

    threads = [threading.Thread(target=fail_repeatedly, args=(name,)) for name in calls]
    threads.append(threading.Thread(target=succeed_repeatedly))
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert seen == {"unsupported": {32115604}, "bad kind": {32121310}, "bad channel": {32127310}}
    assert len(succeeded) == 50


def test_many_devices_on_many_threads(connect: Connect) -> None:
    families = ["brisk", "cobalt", "flint", "camera", "encoder"] * 2
    devices = [connect(family, login=False) for family in families]
    failures: List[BaseException] = []

    def run(device: tarnlib.Device) -> None:
        try:
            for _ in range(3):
                device.login()
                device.device_info()
                device.logout()
        except BaseException as error:  # noqa: BLE001 - handed to the test
            failures.append(error)

    threads = [threading.Thread(target=run, args=(device,)) for device in devices]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
