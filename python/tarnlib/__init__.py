"""tarnlib for Python: network video recorders, cameras and encoders of one
device family, operated over their HTTP CGI interface.

    import tarnlib

    with tarnlib.Device("192.0.2.7", 80, user="admin", password="...",
                        family=tarnlib.Family.COBALT) as recorder:
        print(recorder.device_info())
        recorder.on_alarm = print          # called on the library's thread
        ...

tarnlib.aio has the same device for asyncio. Failures raise DeviceError
subclasses; every enumerated value is an IntEnum (tarnlib.enums).
"""

from __future__ import annotations

import atexit
from typing import Any, Callable, Optional

from . import _tarnlib
from ._device import Device, close_open_devices
from .enums import (
    Access,
    AlarmIndication,
    AlarmOperation,
    AspectRatio,
    AuxStatus,
    CameraStatus,
    CamOperation,
    Codec,
    ErrorDetail,
    EventKind,
    Family,
    Function,
    Iris,
    LogKind,
    Multicast,
    OperationStatus,
    RecControl,
    RecordingStatus,
    Stream,
    SummerTime,
)
from .errors import (
    AlreadyLoggedIn,
    Cancelled,
    ConnectionFailed,
    DeviceError,
    InvalidArgument,
    LoginRefused,
    NotLoggedIn,
    NotSupported,
    SessionEnded,
    Timeout,
    _from_failure,
)
from .results import SearchResults
from .types import (
    AlarmEvent,
    CameraEvent,
    CamPosition,
    ConnectedCamera,
    DeviceInfo,
    ErrorEvent,
    LogEntry,
    MotionArea,
    OperationEvent,
    RecordingEvent,
    SearchItem,
    SummerPeriod,
    TimeZone,
)

#: The version of the package (and of the library it was built against).
__version__: str = _tarnlib.__version__


def library_version() -> str:
    """The version of the shared library in use."""
    return str(_tarnlib.library_version())


def set_trace_sink(sink: Optional[Callable[[str], Any]]) -> None:
    """Sends the library's trace texts to sink(text): a line for each HTTP
    exchange of every session (password values shown as ***) and the start
    and end of its threads. The sink is called on whichever thread made the
    exchange, under the library's trace lock: it must be quick and must not
    call the library. None removes it."""
    _tarnlib.set_trace_sink(sink)


def set_event_loop_count(count: int) -> None:
    """Sets how many event loops the process's sessions share for their
    periodic work (status polls, health checks, camera-control repeats):
    1 to 256, or 0 for one per processor the process may run on (the
    default). It takes effect when the loops start, with the first session
    of the process or the first one after every session has ended. A count
    outside 0 to 256 raises ValueError and changes nothing."""
    if _tarnlib.set_event_loop_count(count) != 0:
        raise ValueError(f"event loop count {count} is not 0 to 256")


_tarnlib._set_error_factory(_from_failure)
# Registered after the extension's own exit handler, so it runs before it.
atexit.register(close_open_devices)

__all__ = [
    "Access", "AlarmEvent", "AlreadyLoggedIn", "AlarmIndication", "AlarmOperation", "AspectRatio", "AuxStatus", "CamOperation",
    "CamPosition", "CameraEvent", "CameraStatus", "Cancelled", "Codec", "ConnectedCamera", "ConnectionFailed",
    "Device", "DeviceError", "DeviceInfo", "ErrorDetail", "ErrorEvent", "EventKind", "Family", "Function", "Iris",
    "InvalidArgument", "LogEntry", "LogKind", "LoginRefused", "MotionArea", "Multicast", "NotLoggedIn",
    "NotSupported", "OperationEvent", "OperationStatus", "RecControl", "RecordingEvent", "RecordingStatus",
    "SearchItem", "SearchResults", "SessionEnded", "Stream", "SummerPeriod", "SummerTime", "TimeZone", "Timeout",
    "__version__", "library_version", "set_event_loop_count", "set_trace_sink",
]
