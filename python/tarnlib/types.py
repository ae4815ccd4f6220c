"""The values that calls return and notifications carry.

Texts from the device are decoded as Latin-1: the devices send single
bytes, and every byte comes through unchanged (``text.encode("latin-1")``
gives them back). Times are the device's own local times, as it writes
them: "YYYY/MM/DD hh:mm:ss".
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Optional, Tuple

from .enums import AlarmIndication, CameraStatus, OperationStatus, RecordingStatus, SummerTime
from .errors import DeviceError


@dataclass(frozen=True)
class DeviceInfo:
    """What identifies a device (read at login and again by device_info())."""

    mac: str
    version: str
    model_class: int  #: recorder model 0 to 13, 100 camera, 200 encoder, 999 not identified
    model_name: str


@dataclass(frozen=True)
class CamPosition:
    """An absolute camera position, in the camera's own units."""

    pan: int
    tilt: int
    zoom: int
    focus: int


@dataclass(frozen=True)
class ConnectedCamera:
    """The camera of one channel."""

    channel: int
    title: str
    model: str
    status: CameraStatus


@dataclass(frozen=True)
class SummerPeriod:
    """One programmed summer-time period of a recorder."""

    number: int  #: 1 to 10, as on the device
    start: str
    end: str


@dataclass(frozen=True)
class TimeZone:
    """A device's time zone and summer time."""

    offset_minutes: int  #: minutes east of UTC
    summer_time: SummerTime
    periods: Tuple[SummerPeriod, ...]  #: the programmed ones (recorders)


@dataclass(frozen=True)
class LogEntry:
    """One entry of a recorder's log."""

    number: int
    time: str
    value: int
    protocol: str  #: network log: the protocol's name
    text: str  #: the entry's text; network log: the message's name
    time_difference: int  #: minutes (Cobalt and Flint)


@dataclass(frozen=True)
class SearchItem:
    """One recorded event that a search found. The fields ``field2``,
    ``field3``, ``field6`` and ``field9`` are the device's own, delivered as
    read, and are also named after what they hold: ``channel``, ``kind``,
    ``event`` and ``area``. ``duration`` and ``field6`` are None for a plain
    search (``extended=False``)."""

    start: str
    end: str
    duration: Optional[int]  #: seconds
    field2: int
    field3: str
    field6: Optional[int]
    field9: int

    @property
    def channel(self) -> int:
        """The channel the event was recorded on (``field2``)."""
        return self.field2

    @property
    def kind(self) -> str:
        """The event's kind as the recorder names it, such as "MANUAL",
        "ALARM" or "VMD" (``field3``)."""
        return self.field3

    @property
    def event(self) -> Optional[int]:
        """The recorder's number of the event; None for a plain search
        (``field6``)."""
        return self.field6

    @property
    def area(self) -> int:
        """The motion area that matched, for a motion search; 0 otherwise
        (``field9``)."""
        return self.field9


@dataclass(frozen=True)
class MotionArea:
    """An area of a motion search, on a grid of the caller's size
    (``grid`` of search_motion): left, top, right and bottom edges, and a
    sensitivity of 1 to 3 (0 leaves the area off)."""

    left: int
    top: int
    right: int
    bottom: int
    sensitivity: int = 2


# Notifications: the argument of each listener, and what aio's events()
# yields.


@dataclass(frozen=True)
class AlarmEvent:
    """A recorder's alarm changed."""

    source: int
    message: int
    time: str  #: the device's time of the change
    indication: AlarmIndication


@dataclass(frozen=True)
class RecordingEvent:
    """A recorder channel's recording changed."""

    channel: int
    status: RecordingStatus

    @property
    def recording(self) -> bool:
        return self.status == RecordingStatus.RECORDING


@dataclass(frozen=True)
class CameraEvent:
    """A recorder channel's camera connection changed."""

    channel: int
    status: CameraStatus


@dataclass(frozen=True)
class OperationEvent:
    """A channel's automatic mode changed."""

    channel: int
    status: OperationStatus


@dataclass(frozen=True)
class ErrorEvent:
    """An error met on one of the library's background threads (the status
    poll, the health check, an asynchronous operation)."""

    error: DeviceError
