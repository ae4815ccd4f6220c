"""tarnlib.aio: awaitable methods, the operations the library runs on its
own threads completing the awaiting task (no executor), their failures
raised there, events as an async stream, and a cancelled search task that
cancels the search."""

from __future__ import annotations

import asyncio
import concurrent.futures
from typing import Any, Callable, Coroutine, List, TypeVar

import pytest

import tarnlib
import tarnlib.aio
from conftest import FAMILIES, Relay
from simulator import KivaraSim

T = TypeVar("T")
DAY = ("2026/01/10 00:00:00", "2026/01/11 00:00:00")


def run(coroutine: Coroutine[Any, Any, T]) -> T:
    return asyncio.run(asyncio.wait_for(coroutine, 30))


class NoExecutor(concurrent.futures.ThreadPoolExecutor):
    """Fails the test if the loop hands a call to a thread."""

    def submit(self, *args: Any, **kwargs: Any) -> Any:
        raise AssertionError("a call went to the executor")


def aio_device(sim: KivaraSim, family: str, port: int = 0) -> tarnlib.aio.Device:
    target = sim.device(family)
    return tarnlib.aio.Device(target.host, port or target.port, user="admin", password="admin",
                              family=FAMILIES[family], timeout=3)


def test_library_operations_complete_without_the_executor(sim: KivaraSim) -> None:
    async def main() -> None:
        async with aio_device(sim, "camera") as camera, aio_device(sim, "cobalt") as recorder:
            info = await camera.device_info()  # blocking: through the executor
            assert info.model_name == sim.device("camera").model
            loop = asyncio.get_running_loop()
            loop.set_default_executor(NoExecutor())
            await camera.set_preset(1, 4)
            await camera.preset(1, 4)
            await camera.cam_operation(1, tarnlib.CamOperation.AUTO_PAN)
            await recorder.start_recording(6)
            await recorder.reset_alarm()
            found = await recorder.search(*DAY, channels=[1, 2, 3, 4])
            loop.set_default_executor(concurrent.futures.ThreadPoolExecutor(2))
            assert camera.operation_status(1) == tarnlib.OperationStatus.AUTO_PAN
            assert len(found) == len(recorder.device.search(*DAY, channels=[1, 2, 3, 4])) > 0
            await recorder.stop_recording(6)

    run(main())
    assert "presets: 4" in sim.command("ptz camera 1")


def test_concurrent_operations_and_devices(sim: KivaraSim) -> None:
    async def main() -> List[Any]:
        devices = [aio_device(sim, family) for family in ("brisk", "flint", "camera", "encoder")]
        await asyncio.gather(*(d.login() for d in devices))
        try:
            # Several operations of one kind at once, on channels of their own.
            await asyncio.gather(*(devices[0].preset(channel, 1) for channel in (1, 2, 3)))
            return await asyncio.gather(*(d.device_info() for d in devices))
        finally:
            await asyncio.gather(*(d.close() for d in devices))

    infos = run(main())
    assert [i.model_name for i in infos] == [sim.device(f).model for f in ("brisk", "flint", "camera", "encoder")]


def test_a_worker_s_failure_is_raised_in_the_awaiting_task(sim: KivaraSim, relay: Callable[[str], Relay]) -> None:
    gate = relay("camera")

    async def main() -> None:
        async with aio_device(sim, "camera", gate.port) as camera:
            gate.refusing = True
            with pytest.raises(tarnlib.ConnectionFailed) as raised:
                await camera.preset(1, 2)
            assert raised.value.function == tarnlib.Function.CAM_OPERATION
            gate.refusing = False

    run(main())


def test_after_a_lost_poll_failures_are_still_raised(sim: KivaraSim, relay: Callable[[str], Relay]) -> None:
    # Once the status poll has failed, the library reports no background
    # error until the next login; the operation then runs where its failure
    # is seen.
    gate = relay("flint")

    async def main() -> None:
        async with aio_device(sim, "flint", gate.port) as recorder:
            lost = asyncio.Event()
            loop = asyncio.get_running_loop()
            recorder.device.on_error = lambda error: loop.call_soon_threadsafe(lost.set)
            recorder.device.on_alarm = lambda event: None  # polled about once a second
            gate.refusing = True
            await asyncio.wait_for(lost.wait(), 5)
            with pytest.raises(tarnlib.ConnectionFailed):
                await recorder.reset_alarm()
            gate.refusing = False

    run(main())


def test_events_as_an_async_stream(sim: KivaraSim) -> None:
    async def main() -> List[tarnlib.AlarmEvent]:
        async with aio_device(sim, "cobalt") as recorder:
            seen: List[tarnlib.AlarmEvent] = []
            stream = recorder.events(tarnlib.AlarmEvent)
            async for event in stream:
                assert isinstance(event, tarnlib.AlarmEvent)
                seen.append(event)
                if len(seen) == 1:  # the current state first, then the change
                    await asyncio.get_running_loop().run_in_executor(None, sim.command, "alarm cobalt raise 4 2")
                elif event.indication == tarnlib.AlarmIndication.ALARM:
                    break
            await stream.aclose()  # type: ignore[attr-defined]
            assert recorder.device._listeners.targets(3) == (None, ())
            return seen

    try:
        seen = run(main())
    finally:
        sim.command("alarm cobalt clear")
    assert (seen[-1].source, seen[-1].message) == (4, 2)


def test_cancelling_the_task_cancels_the_search(sim: KivaraSim) -> None:
    sim.command("searchpace brisk 1000 0")
    target = sim.device("brisk")

    async def main() -> None:
        async with aio_device(sim, "brisk") as recorder:
            mark = sim.mark(target)
            task = asyncio.create_task(recorder.search(*DAY))
            await asyncio.sleep(1)
            task.cancel()
            with pytest.raises(asyncio.CancelledError):
                await task
            assert any("KIND=CLEAR" in p for p in sim.requests(target, mark))
            with pytest.raises(tarnlib.DeviceError) as raised:
                await recorder.cancel_search()
            assert raised.value.detail == tarnlib.ErrorDetail.NO_SEARCH

    try:
        run(main())
    finally:
        sim.command("searchpace brisk 0 0")
