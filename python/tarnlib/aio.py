"""tarnlib for asyncio.

    import asyncio, tarnlib.aio

    async def main():
        async with tarnlib.aio.Device("192.0.2.7", 80, user="admin", password="...") as recorder:
            await recorder.preset(2, 3)
            async for event in recorder.events(tarnlib.AlarmEvent):
                print(event)

The operations the library runs asynchronously itself (camera operations,
alarm operations, recording control and the searches) run on its own worker
threads and wake the awaiting task from their completion: no polling and no
further thread. The others block in the library; they run in the loop's
default executor so that the loop goes on meanwhile. Cancelling a task that
awaits a search cancels the search. Events come from the library's status
thread, handed to the loop with call_soon_threadsafe.
"""

from __future__ import annotations

import asyncio
import collections
import functools
from types import TracebackType
from typing import (Any, AsyncIterator, Callable, DefaultDict, Dict, List, Optional, Sequence, Tuple, Type, TypeVar,
                    Union)

from . import _completions, _listeners
from ._device import Channels, Device as SyncDevice, TimeArg, channel_mask, event_flags, time_text
from .enums import (AlarmIndication, AlarmOperation, AspectRatio, AuxStatus, CamOperation, Codec, EventKind, Iris,
                    LogKind, OperationStatus, RecControl, RecordingStatus, Stream)
from .results import SearchResults
from .types import (AlarmEvent, CameraEvent, CamPosition, ConnectedCamera, DeviceInfo, ErrorEvent, LogEntry,
                    MotionArea, OperationEvent, RecordingEvent, TimeZone)

T = TypeVar("T")
Event = Union[AlarmEvent, RecordingEvent, CameraEvent, OperationEvent, ErrorEvent]

_EVENT_KINDS: Dict[type, int] = {
    AlarmEvent: _listeners.ALARM,
    RecordingEvent: _listeners.RECORDING,
    CameraEvent: _listeners.CAMERA_STATUS,
    OperationEvent: _listeners.OPERATION_STATUS,
    ErrorEvent: _listeners.ERROR,
}

__all__ = ["Device", "Event"]


class Device:
    """tarnlib.Device with awaitable methods (the same names and
    arguments). ``device`` is the underlying tarnlib.Device, for its
    listeners and anything that does not wait."""

    def __init__(self, host: str, port: int = 80, **parameters: Any) -> None:
        self.device = SyncDevice(host, port, **parameters)
        # One operation of a kind and channel at a time: the library tells
        # completions apart by nothing finer.
        self._locks: DefaultDict[Tuple[int, int], asyncio.Lock] = collections.defaultdict(asyncio.Lock)

    async def _blocking(self, call: Callable[..., T], *args: Any) -> T:
        loop = asyncio.get_running_loop()
        return await loop.run_in_executor(None, functools.partial(call, *args))

    async def _on_library_thread(self, kind: int, channel: int, start: Callable[[bool], None],
                                 results: Optional[SearchResults] = None) -> int:
        """Runs an operation with the library's asynchronous flag and waits
        for its completion (a search's into results)."""
        token = results.container.token if results is not None else 0
        device = self.device
        if device._background_errors_lost():
            # Its failure would go unseen: run it synchronously instead.
            await self._blocking(start, False)
            return 0
        # Held until the completion, also when the awaiting task is cancelled
        # first, so that the next operation's completion is not taken for
        # this one's.
        lock = self._locks[(kind, channel)]
        await lock.acquire()
        try:
            waiter = _completions.FutureWaiter(device._session, kind, channel, token)
            device._completions.expect(waiter)
            try:
                start(True)  # returns once the worker has started
            except BaseException:
                device._completions.discard(waiter)
                raise
        except BaseException:
            lock.release()
            raise
        def done(future: "asyncio.Future[int]") -> None:
            lock.release()
            if not future.cancelled():
                future.exception()  # taken: a task that stopped waiting does not want it

        waiter.future.add_done_callback(done)
        try:
            argument = await asyncio.shield(waiter.future)
            if results is not None:
                results.cancelled = waiter.cancel_requested
            return argument
        except asyncio.CancelledError:
            if kind in (_completions.SEARCH, _completions.SEARCH_EX):
                # The search does not outlive the task that awaited it.
                cancel = asyncio.ensure_future(self._blocking(device._cancel_quietly))
                try:
                    await asyncio.shield(cancel)
                except asyncio.CancelledError:
                    pass
            raise

    # --- Session ----------------------------------------------------------

    async def __aenter__(self) -> "Device":
        await self.login()
        return self

    async def __aexit__(self, exc_type: Optional[Type[BaseException]], exc: Optional[BaseException],
                        traceback: Optional[TracebackType]) -> None:
        await self._blocking(self.device.__exit__, exc_type, exc, traceback)

    async def login(self) -> None:
        await self._blocking(self.device.login)

    async def set_uid(self, uid: str) -> None:
        await self._blocking(self.device.set_uid, uid)

    async def logout(self) -> None:
        await self._blocking(self.device.logout)

    async def stop(self) -> None:
        await self._blocking(self.device.stop)

    async def close(self) -> None:
        await self._blocking(self.device.close)

    @property
    def uid(self) -> str:
        return self.device.uid

    def __repr__(self) -> str:
        return f"<tarnlib.aio.Device of {self.device!r}>"

    # --- Events -------------------------------------------------------------

    async def events(self, *kinds: type) -> AsyncIterator[Event]:
        """The device's notifications as they come (all kinds, or those
        given: AlarmEvent, RecordingEvent, CameraEvent, OperationEvent,
        ErrorEvent for errors of the library's background threads). Each
        iteration has its own queue; leaving it stops them."""
        wanted = tuple(_EVENT_KINDS[k] for k in kinds) if kinds else tuple(_EVENT_KINDS.values())
        loop = asyncio.get_running_loop()
        queue: "asyncio.Queue[Event]" = asyncio.Queue()

        def receive(event: Event) -> None:  # on the library's thread
            try:
                loop.call_soon_threadsafe(queue.put_nowait, event)
            except RuntimeError:
                pass  # the loop has closed

        device = self.device
        await self._blocking(device._listeners.add_stream, device._session, wanted, receive)
        try:
            while True:
                yield await queue.get()
        finally:
            if not device.closed:
                await self._blocking(device._listeners.remove_stream, device._session, wanted, receive)

    # --- Camera -------------------------------------------------------------

    async def move(self, channel: int, pan: int = 0, tilt: int = 0, zoom: int = 0, focus: int = 0,
                   iris: Iris = Iris.NONE) -> None:
        await self._blocking(self.device.move, channel, pan, tilt, zoom, focus, iris)

    async def stop_moving(self, channel: int) -> None:
        await self.move(channel)

    async def move_to(self, channel: int, pan: int, tilt: int, zoom: int, focus: int) -> None:
        await self._blocking(self.device.move_to, channel, pan, tilt, zoom, focus)

    async def cam_position(self, channel: int) -> CamPosition:
        return await self._blocking(self.device.cam_position, channel)

    async def cam_operation(self, channel: int, operation: CamOperation, value: int = 0) -> None:
        session = self.device._session
        if operation == CamOperation.PRESET_DELETE and self.device.family.is_recorder:
            # Its port-forwarding lookup is a request on the calling thread.
            await self._blocking(self.device.cam_operation, channel, operation, value)
            return
        await self._on_library_thread(_completions.CAM_OPERATION, channel, lambda run_async: session.cam_operation(
            channel, int(operation), value, run_async))

    async def preset(self, channel: int, number: int) -> None:
        await self.cam_operation(channel, CamOperation.PRESET_RECALL, number)

    async def set_preset(self, channel: int, number: int) -> None:
        await self.cam_operation(channel, CamOperation.PRESET_SET, number)

    async def delete_preset(self, channel: int, number: int) -> None:
        await self.cam_operation(channel, CamOperation.PRESET_DELETE, number)

    def operation_status(self, channel: int) -> OperationStatus:
        """As tarnlib.Device.operation_status (sends nothing)."""
        return self.device.operation_status(channel)

    async def center(self, channel: int, x: int, y: int, width: int = 640, height: int = 480) -> None:
        await self._blocking(self.device.center, channel, x, y, width, height)

    async def center2(self, channel: int, x: int, y: int, width: int = 640, height: int = 480) -> None:
        await self._blocking(self.device.center2, channel, x, y, width, height)

    async def set_aux(self, channel: int, output: int, on: bool) -> None:
        await self._blocking(self.device.set_aux, channel, output, on)

    async def aux_status(self, channel: int, output: int) -> AuxStatus:
        return await self._blocking(self.device.aux_status, channel, output)

    # --- Alarm and recording --------------------------------------------------

    async def alarm_operation(self, operation: AlarmOperation, channel: int = 1) -> None:
        session = self.device._session
        await self._on_library_thread(_completions.ALARM_OPERATION, 0, lambda run_async: session.alarm_operation(
            channel, int(operation), run_async))

    async def reset_alarm(self, channel: int = 1) -> None:
        await self.alarm_operation(AlarmOperation.RESET, channel)

    async def trigger_alarm(self, channel: int, on: bool = True) -> None:
        await self.alarm_operation(AlarmOperation.TRIGGER_ON if on else AlarmOperation.TRIGGER_OFF, channel)

    async def alarm_status(self) -> AlarmIndication:
        return await self._blocking(self.device.alarm_status)

    async def rec_control(self, channel: int, control: RecControl) -> None:
        session = self.device._session
        await self._on_library_thread(_completions.REC_CONTROL, channel, lambda run_async: session.rec_control(
            channel, int(control), run_async))

    async def start_recording(self, channel: int = 0) -> None:
        await self.rec_control(channel, RecControl.START)

    async def stop_recording(self, channel: int = 0) -> None:
        await self.rec_control(channel, RecControl.STOP)

    def recording_status(self, channel: int) -> RecordingStatus:
        """As tarnlib.Device.recording_status (sends nothing)."""
        return self.device.recording_status(channel)

    # --- Searches -------------------------------------------------------------

    async def search(self, start: TimeArg, end: TimeArg, channels: Channels = None,
                     kinds: EventKind = EventKind.ALL, *, extended: bool = True) -> SearchResults:
        """As tarnlib.Device.search; cancelling the awaiting task cancels the
        search."""
        session = self.device._session
        results = SearchResults(extended)
        flags, mask = event_flags(kinds), channel_mask(channels)
        run = session.search_operation_ex if extended else session.search_operation
        kind = _completions.SEARCH_EX if extended else _completions.SEARCH
        await self._on_library_thread(kind, 0, lambda run_async: run(
            results.container, mask, time_text(start), time_text(end), flags, run_async), results=results)
        return results

    async def search_motion(self, channel: int, start: TimeArg, end: TimeArg, areas: Sequence[MotionArea], *,
                            grid: Tuple[int, int] = (640, 480), mask: int = 0) -> SearchResults:
        if not 1 <= len(areas) <= 4:
            raise ValueError("a motion search has 1 to 4 areas")
        session = self.device._session
        values = [(a.sensitivity, a.left, a.top, a.right, a.bottom) for a in areas]
        values += [(0, 0, 0, 0, 0)] * (4 - len(values))
        results = SearchResults(True)
        await self._on_library_thread(_completions.SEARCH_EX, 0, lambda run_async: session.vmd_search_operation_ex(
            results.container, channel_mask(channel), time_text(start), time_text(end), mask, values, grid[0],
            grid[1], run_async), results=results)
        return results

    async def cancel_search(self) -> None:
        await self._blocking(self.device.cancel_search)

    # --- Device information -------------------------------------------------

    async def logs(self, kind: LogKind, count: int = 100) -> List[LogEntry]:
        return await self._blocking(self.device.logs, kind, count)

    async def current_info(self) -> Dict[str, str]:
        return await self._blocking(self.device.current_info)

    def info_string(self, key: str) -> str:
        """As tarnlib.Device.info_string (sends nothing)."""
        return self.device.info_string(key)

    async def channel_count(self) -> int:
        return await self._blocking(self.device.channel_count)

    async def connected_cameras(self, channels: Channels = None) -> List[ConnectedCamera]:
        return await self._blocking(self.device.connected_cameras, channels)

    async def device_info(self) -> DeviceInfo:
        return await self._blocking(self.device.device_info)

    async def time_zone(self) -> TimeZone:
        return await self._blocking(self.device.time_zone)

    def aspect_ratio(self, channel: int = 1) -> AspectRatio:
        """As tarnlib.Device.aspect_ratio (sends nothing)."""
        return self.device.aspect_ratio(channel)

    async def set_multicast(self, channel: int, on: bool, codec: Codec = Codec.H264,
                            stream: Stream = Stream.FIRST) -> None:
        await self._blocking(self.device.set_multicast, channel, on, codec, stream)

    async def set_camera_time(self, time: TimeArg, summer_time: bool = False) -> None:
        await self._blocking(self.device.set_camera_time, time, summer_time)

    async def set_personal_id(self, name: Optional[str]) -> None:
        await self._blocking(self.device.set_personal_id, name)

    async def set_led(self, mode: int) -> None:
        await self._blocking(self.device.set_led, mode)

