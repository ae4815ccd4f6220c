"""The notifications of one device and who receives them: the callable the
application set (``device.on_alarm = ...``) and the event streams of
tarnlib.aio. Each kind is registered with the library only while someone
receives it, so that the status thread polls only for what is wanted."""

from __future__ import annotations

import threading
from typing import Any, Callable, List, Optional, Tuple

from . import _tarnlib
from .enums import AlarmIndication, CameraStatus, OperationStatus, RecordingStatus
from .errors import _from_failure
from .types import AlarmEvent, CameraEvent, ErrorEvent, OperationEvent, RecordingEvent

# The kinds as the extension numbers them.
ERROR = 0
CAMERA_STATUS = 1
OPERATION_STATUS = 2
ALARM = 3
RECORDING = 4
NAMES = ("error", "camera status", "operation status", "alarm", "recording")

# A receiver takes the event; for errors also whether a background thread
# met it (rather than a call, which raises it as well).
Receiver = Callable[..., Any]


def _error(code: int, text: str, background: bool) -> Tuple[Any, bool]:
    return _from_failure(code, text, False), background


def _camera(channel: int, status: int) -> Tuple[Any, bool]:
    return CameraEvent(channel, CameraStatus(status)), True


def _operation(channel: int, status: int) -> Tuple[Any, bool]:
    return OperationEvent(channel, OperationStatus(status)), True


def _alarm(source: int, message: int, time: str, indication: int) -> Tuple[Any, bool]:
    return AlarmEvent(source, message, time, AlarmIndication(indication)), True


def _recording(channel: int, status: int) -> Tuple[Any, bool]:
    return RecordingEvent(channel, RecordingStatus(status)), True


_MAKERS = (_error, _camera, _operation, _alarm, _recording)


class _Dispatch:
    """What the library calls for one kind, on its own thread with the GIL:
    makes the event once and hands it to every receiver."""

    def __init__(self, listeners: "Listeners", kind: int) -> None:
        self._listeners = listeners
        self._kind = kind

    def __call__(self, *args: Any) -> None:
        user, streams = self._listeners.targets(self._kind)
        if user is None and not streams:
            return
        event, background = _MAKERS[self._kind](*args)
        for stream in streams:
            if background:
                stream(ErrorEvent(event) if self._kind == ERROR else event)
        if user is not None:
            user(event)

    def __repr__(self) -> str:
        user, _ = self._listeners.targets(self._kind)
        return f"<tarnlib {NAMES[self._kind]} listener {user!r}>"


class Listeners:
    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._user: List[Optional[Receiver]] = [None] * 5
        self._streams: List[Tuple[Receiver, ...]] = [()] * 5
        self._dispatch = [_Dispatch(self, kind) for kind in range(5)]

    def targets(self, kind: int) -> Tuple[Optional[Receiver], Tuple[Receiver, ...]]:
        return self._user[kind], self._streams[kind]

    def user(self, kind: int) -> Optional[Receiver]:
        return self._user[kind]

    def set_user(self, session: _tarnlib.Session, kind: int, receiver: Optional[Receiver]) -> None:
        if receiver is not None and not callable(receiver):
            raise TypeError(f"the {NAMES[kind]} listener must be callable or None")
        with self._lock:
            self._user[kind] = receiver
        self._register(session, kind)

    def add_stream(self, session: _tarnlib.Session, kinds: Tuple[int, ...], receiver: Receiver) -> None:
        with self._lock:
            for kind in kinds:
                self._streams[kind] = self._streams[kind] + (receiver,)
        for kind in kinds:
            self._register(session, kind)

    def remove_stream(self, session: Optional[_tarnlib.Session], kinds: Tuple[int, ...], receiver: Receiver) -> None:
        with self._lock:
            for kind in kinds:
                self._streams[kind] = tuple(r for r in self._streams[kind] if r is not receiver)
        if session is not None and not session.closed:
            for kind in kinds:
                self._register(session, kind)

    def _register(self, session: _tarnlib.Session, kind: int) -> None:
        # The library's setter waits for a call in progress through the
        # listener, which may itself be setting listeners, so no lock is held
        # here; a setter that raced with this one registers again after it.
        while True:
            wanted = self._wanted(kind)
            session.set_listener(kind, self._dispatch[kind] if wanted else None)
            if self._wanted(kind) == wanted:
                return

    def _wanted(self, kind: int) -> bool:
        return self._user[kind] is not None or bool(self._streams[kind])
