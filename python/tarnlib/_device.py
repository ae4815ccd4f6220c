"""tarnlib.Device: one device session with Python values in and out."""

from __future__ import annotations

import datetime
import threading
import weakref
from types import TracebackType
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple, Type, Union

from . import _completions, _listeners, _tarnlib
from .enums import (
    Access,
    AlarmIndication,
    AlarmOperation,
    AspectRatio,
    AuxStatus,
    CameraStatus,
    CamOperation,
    Codec,
    EventKind,
    Family,
    Iris,
    LogKind,
    MAX_CHANNELS,
    OperationStatus,
    RecControl,
    RecordingStatus,
    Stream,
    SummerTime,
)
from .errors import DeviceError, NotLoggedIn, _from_failure
from .results import SearchResults
from .types import (
    AlarmEvent,
    CameraEvent,
    CamPosition,
    ConnectedCamera,
    DeviceInfo,
    LogEntry,
    MotionArea,
    OperationEvent,
    RecordingEvent,
    SummerPeriod,
    TimeZone,
)

TimeArg = Union[datetime.datetime, str]
Channels = Union[int, Iterable[int], str, None]

# The event kinds in the order of the search record's members (lManual to
# lVector; the 17 reserved members follow, always 0).
_KIND_ORDER = (
    EventKind.MANUAL, EventKind.SCHEDULE, EventKind.EMERGENCY, EventKind.TRM, EventKind.COM, EventKind.CAM_ALARM,
    EventKind.SD_BACKUP, EventKind.VIDEO_LOSS, EventKind.VMD, EventKind.INTRUDER, EventKind.TAIRYU,
    EventKind.REMOVE, EventKind.SCENE_CHANGE, EventKind.CAM_TRM, EventKind.VECTOR,
)
_RESERVED_FLAGS = 17

#: The devices not yet closed, closed at exit before the interpreter goes.
_open_devices: "weakref.WeakSet[Device]" = weakref.WeakSet()


def time_text(value: TimeArg) -> str:
    """A date-time as the library takes it: "YYYY/MM/DD hh:mm:ss"."""
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y/%m/%d %H:%M:%S")
    if isinstance(value, str):
        return value
    raise TypeError("a time is a datetime.datetime or a \"YYYY/MM/DD hh:mm:ss\" text")


def channel_mask(channels: Channels, count: int = MAX_CHANNELS) -> str:
    """The library's channel selection: "1" at the place of each channel
    from channel 1. None selects channels 1 to count; a text is taken as
    it is."""
    if channels is None:
        return "1" * count
    if isinstance(channels, str):
        return channels
    selected = [channels] if isinstance(channels, int) else list(channels)
    if not selected:
        raise ValueError("no channel selected")
    for channel in selected:
        if not isinstance(channel, int) or not 1 <= channel <= MAX_CHANNELS:
            raise ValueError(f"a channel is a number from 1 to {MAX_CHANNELS}, not {channel!r}")
    mask = ["0"] * max(selected)
    for channel in selected:
        mask[channel - 1] = "1"
    return "".join(mask)


def event_flags(kinds: EventKind) -> List[int]:
    return [1 if kind in kinds else 0 for kind in _KIND_ORDER] + [0] * _RESERVED_FLAGS


class Device:
    """One session with one device.

    The connection parameters are checked at once (InvalidArgument); nothing
    is sent until login(). As a context manager the device logs in on
    entering and logs out and closes on leaving::

        with tarnlib.Device("192.0.2.7", 80, user="admin", password=secret,
                            family=tarnlib.Family.COBALT) as recorder:
            print(recorder.device_info())

    Every method may be called from any thread; those that talk to the device
    release the GIL while they wait. A failure raises a DeviceError subclass.
    The ``on_*`` listeners are called on the library's threads (see
    ``on_alarm``). ``timeout`` is seconds per exchange (1 to 60), ``retries``
    the extra attempts of a failed exchange, ``retry_time`` the seconds
    before each; ``proxy`` "host:port" selects Access.PROXY.
    """

    def __init__(
        self,
        host: str,
        port: int = 80,
        *,
        user: str = "",
        password: str = "",
        family: Family = Family.COBALT,
        timeout: int = 10,
        retries: int = 0,
        retry_time: int = 0,
        access: Optional[Access] = None,
        proxy: Optional[str] = None,
        health_check: bool = False,
    ) -> None:
        self._session = _tarnlib.Session()
        self._completions = _completions.Completions(self._session)
        self._session.set_completion(self._completions)
        self._listeners = _listeners.Listeners()
        self._state_lock = threading.Lock()
        self._channel_count: Optional[int] = None
        self._losses_at_login = 0
        self._params: Dict[str, Any] = {}
        self.set_parameters(host=host, port=port, user=user, password=password, family=family, timeout=timeout,
                            retries=retries, retry_time=retry_time, access=access, proxy=proxy,
                            health_check=health_check)
        _open_devices.add(self)

    # --- Connection and session ------------------------------------------

    def set_parameters(self, **changes: Any) -> None:
        """Changes connection parameters (the keywords of the constructor)
        while not logged in; the others stay."""
        unknown = set(changes) - {"host", "port", "user", "password", "family", "timeout", "retries",
                                  "retry_time", "access", "proxy", "health_check"}
        if unknown:
            raise TypeError(f"unknown connection parameters: {', '.join(sorted(unknown))}")
        params = {**self._params, **changes}
        proxy_name, proxy_port = "", 0
        if params.get("proxy"):
            name, _, port = str(params["proxy"]).rpartition(":")
            if not name or not port.isdigit():
                raise ValueError("proxy is \"host:port\"")
            proxy_name, proxy_port = name, int(port)
        access = params.get("access")
        if access is None:
            access = Access.PROXY if proxy_name else Access.DIRECT
        self._session.set_parameter(int(params["family"]), int(access), params["host"], int(params["port"]),
                                    int(params["timeout"]), proxy_name, proxy_port, int(params["retries"]),
                                    int(params["retry_time"]), params["user"], params["password"],
                                    1 if params["health_check"] else 0)
        self._params = params

    @property
    def host(self) -> str:
        return str(self._params["host"])

    @property
    def port(self) -> int:
        return int(self._params["port"])

    @property
    def family(self) -> Family:
        return Family(self._params["family"])

    def login(self) -> None:
        """Identifies the device and logs in (a recorder's login exchange);
        starts the health check when asked for."""
        self._session.login()
        self._logged_in()

    def set_uid(self, uid: str) -> None:
        """Takes over a session that was logged in elsewhere, by its UID,
        instead of login() (cameras and encoders need none)."""
        self._session.set_uid(uid)
        self._logged_in()

    def _logged_in(self) -> None:
        with self._state_lock:
            self._losses_at_login = self._session.losses
            self._channel_count = None

    def logout(self) -> None:
        """Ends the session (on a recorder also on the device's side)."""
        with self._state_lock:
            self._channel_count = None
        self._session.logout()

    @property
    def uid(self) -> str:
        """The session's UID: "-1" when there is none, "0" for cameras and
        encoders."""
        return str(self._session.get_uid())

    def stop(self) -> None:
        """Stops everything the session runs (cancelling calls of other
        threads, which raise Cancelled) and returns it to not logged in,
        without a logout request."""
        with self._state_lock:
            self._channel_count = None
        self._session.stop_connection()

    def close(self) -> None:
        """Stops the session and ends its threads; the device can no longer
        be used. Dropping the last reference does the same."""
        _open_devices.discard(self)
        self._session.close()

    @property
    def closed(self) -> bool:
        return bool(self._session.closed)

    def __enter__(self) -> "Device":
        self.login()
        return self

    def __exit__(self, exc_type: Optional[Type[BaseException]], exc: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        try:
            self.logout()
        except NotLoggedIn:
            pass  # stopped, or never logged in
        except DeviceError:
            # The session has ended on this side all the same; a failed
            # logout request must not hide the exception that left the block.
            if exc is None:
                self.close()
                raise
        self.close()

    @property
    def last_error(self) -> Optional[DeviceError]:
        """The error the session recorded last (any thread's), or None."""
        code, text = self._session.get_last_error()
        return _from_failure(code, text, False) if code else None

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"uid {self.uid}"
        return f"<tarnlib.Device {self.family.name.lower()} {self.host}:{self.port}, {state}>"

    # --- Listeners --------------------------------------------------------
    #
    # Each is a callable taking one event, or None. It is called on one of
    # the library's threads with the GIL taken; it may call the device (log
    # out, stop, set listeners) but should return soon, as it holds up the
    # notifications after it. An exception it raises goes to
    # sys.unraisablehook, never to the library. Once a setter has returned,
    # the listener it replaced is not called any more.

    def _get(self, kind: int) -> Any:
        return self._listeners.user(kind)

    def _set(self, kind: int, receiver: Optional[Callable[..., Any]]) -> None:
        self._listeners.set_user(self._session, kind, receiver)

    @property
    def on_error(self) -> Optional[Callable[[DeviceError], Any]]:
        """Every error of the session: those that calls raise (on the calling
        thread, before the call raises) and those of the library's
        background threads."""
        return self._get(_listeners.ERROR)  # type: ignore[no-any-return]

    @on_error.setter
    def on_error(self, receiver: Optional[Callable[[DeviceError], Any]]) -> None:
        self._set(_listeners.ERROR, receiver)

    @property
    def on_alarm(self) -> Optional[Callable[[AlarmEvent], Any]]:
        """A recorder's alarm changes (polled about once a second); the first
        call after setting reports the current state."""
        return self._get(_listeners.ALARM)  # type: ignore[no-any-return]

    @on_alarm.setter
    def on_alarm(self, receiver: Optional[Callable[[AlarmEvent], Any]]) -> None:
        self._set(_listeners.ALARM, receiver)

    @property
    def on_recording(self) -> Optional[Callable[[RecordingEvent], Any]]:
        """Recording changes of a recorder's channels."""
        return self._get(_listeners.RECORDING)  # type: ignore[no-any-return]

    @on_recording.setter
    def on_recording(self, receiver: Optional[Callable[[RecordingEvent], Any]]) -> None:
        self._set(_listeners.RECORDING, receiver)

    @property
    def on_camera_status(self) -> Optional[Callable[[CameraEvent], Any]]:
        """Camera-connection changes of the channels."""
        return self._get(_listeners.CAMERA_STATUS)  # type: ignore[no-any-return]

    @on_camera_status.setter
    def on_camera_status(self, receiver: Optional[Callable[[CameraEvent], Any]]) -> None:
        self._set(_listeners.CAMERA_STATUS, receiver)

    @property
    def on_operation_status(self) -> Optional[Callable[[OperationEvent], Any]]:
        """Changes of a channel's automatic mode."""
        return self._get(_listeners.OPERATION_STATUS)  # type: ignore[no-any-return]

    @on_operation_status.setter
    def on_operation_status(self, receiver: Optional[Callable[[OperationEvent], Any]]) -> None:
        self._set(_listeners.OPERATION_STATUS, receiver)

    # --- Camera control ---------------------------------------------------

    def move(self, channel: int, pan: int = 0, tilt: int = 0, zoom: int = 0, focus: int = 0,
             iris: Iris = Iris.NONE) -> None:
        """Starts, changes or (every value 0) stops a continuous movement:
        pan -256 (left) to 256 (right), tilt -256 (up) to 256 (down), zoom
        and focus -4 to 4. The library repeats it until the next call for the
        channel."""
        self._session.cam_control(channel, pan, tilt, zoom, focus, int(iris))

    def stop_moving(self, channel: int) -> None:
        self.move(channel)

    def move_to(self, channel: int, pan: int, tilt: int, zoom: int, focus: int) -> None:
        """Moves a camera to an absolute position (held to its model's
        limits)."""
        self._session.set_cam_position(channel, pan, tilt, zoom, focus)

    def cam_position(self, channel: int) -> CamPosition:
        return CamPosition(*self._session.get_cam_position(channel))

    def cam_operation(self, channel: int, operation: CamOperation, value: int = 0) -> None:
        """Runs a camera operation: automatic modes, presets, back focus,
        image mode (see CamOperation for what value means)."""
        self._session.cam_operation(channel, int(operation), value, False)

    def preset(self, channel: int, number: int) -> None:
        """Moves to a preset (0: the home position)."""
        self.cam_operation(channel, CamOperation.PRESET_RECALL, number)

    def set_preset(self, channel: int, number: int) -> None:
        """Stores the current position as a preset."""
        self.cam_operation(channel, CamOperation.PRESET_SET, number)

    def delete_preset(self, channel: int, number: int) -> None:
        self.cam_operation(channel, CamOperation.PRESET_DELETE, number)

    def operation_status(self, channel: int) -> OperationStatus:
        """The channel's automatic mode as the library knows it (no
        request)."""
        return OperationStatus(self._session.get_cam_operation_status(channel))

    def center(self, channel: int, x: int, y: int, width: int = 640, height: int = 480) -> None:
        """Centres the camera on a point of a picture of width x height."""
        self._session.cam_centering(channel, x, y, width, height, 1)

    def center2(self, channel: int, x: int, y: int, width: int = 640, height: int = 480) -> None:
        """As center, in the second coordinate form."""
        self._session.cam_centering(channel, x, y, width, height, 2)

    def set_aux(self, channel: int, output: int, on: bool) -> None:
        """Switches an auxiliary output (0 to 2) of a camera or encoder."""
        self._session.cam_aux_control(channel, output, 1 if on else 0)

    def aux_status(self, channel: int, output: int) -> AuxStatus:
        return AuxStatus(self._session.get_cam_aux_status(channel, output))

    # --- Alarm and recording ----------------------------------------------

    def alarm_operation(self, operation: AlarmOperation, channel: int = 1) -> None:
        self._session.alarm_operation(channel, int(operation), False)

    def reset_alarm(self, channel: int = 1) -> None:
        self.alarm_operation(AlarmOperation.RESET, channel)

    def trigger_alarm(self, channel: int, on: bool = True) -> None:
        """Switches a channel's alarm trigger on or off (Cobalt, Flint)."""
        self.alarm_operation(AlarmOperation.TRIGGER_ON if on else AlarmOperation.TRIGGER_OFF, channel)

    def alarm_status(self) -> AlarmIndication:
        """The recorder's alarm indication, read from the device."""
        return AlarmIndication(self._session.get_alarm_status())

    def rec_control(self, channel: int, control: RecControl) -> None:
        """Starts or stops recording of a channel (0: the whole recorder)."""
        self._session.rec_control(channel, int(control), False)

    def start_recording(self, channel: int = 0) -> None:
        self.rec_control(channel, RecControl.START)

    def stop_recording(self, channel: int = 0) -> None:
        self.rec_control(channel, RecControl.STOP)

    def recording_status(self, channel: int) -> RecordingStatus:
        """A channel's recording as the last status poll read it."""
        return RecordingStatus(self._session.get_rec_control_status(channel))

    # --- Searches -----------------------------------------------------------

    def search(self, start: TimeArg, end: TimeArg, channels: Channels = None, kinds: EventKind = EventKind.ALL,
               *, extended: bool = True) -> SearchResults:
        """Searches a recorder's recordings for events of the kinds given on
        the channels given (None: all) between start and end.

        The recorder searches on its own; this waits for it (its status is
        polled every 3 s) and for every result page. Ctrl-C (or any
        exception raised in this thread meanwhile) cancels the search before
        it propagates; cancel_search() from another thread ends it early with
        the items read so far (``results.cancelled``). ``extended`` False
        runs the plain search, whose items carry no duration."""
        results = SearchResults(extended)
        flags = event_flags(kinds)
        mask = channel_mask(channels)
        run = self._session.search_operation_ex if extended else self._session.search_operation
        kind = _completions.SEARCH_EX if extended else _completions.SEARCH
        return self._run_search(results, kind, lambda run_async: run(
            results.container, mask, time_text(start), time_text(end), flags, run_async))

    def search_motion(self, channel: int, start: TimeArg, end: TimeArg, areas: Sequence[MotionArea], *,
                      grid: Tuple[int, int] = (640, 480), mask: int = 0) -> SearchResults:
        """Searches one channel's recordings for motion in up to four areas
        of a grid of the given width and height; as search() otherwise."""
        if not 1 <= len(areas) <= 4:
            raise ValueError("a motion search has 1 to 4 areas")
        values = [(a.sensitivity, a.left, a.top, a.right, a.bottom) for a in areas]
        values += [(0, 0, 0, 0, 0)] * (4 - len(values))
        results = SearchResults(True)
        return self._run_search(results, _completions.SEARCH_EX, lambda run_async: self._session.vmd_search_operation_ex(
            results.container, channel_mask(channel), time_text(start), time_text(end), mask, values, grid[0],
            grid[1], run_async))

    def _background_errors_lost(self) -> bool:
        # After a lost status poll the library passes no background error on
        # until the next login, so a worker's failure would go unseen.
        return bool(self._session.losses != self._losses_at_login)

    def _run_search(self, results: SearchResults, kind: int, start: Callable[[bool], None]) -> SearchResults:
        if self._background_errors_lost():
            start(False)  # on this thread, so that its failure is seen
            return results
        waiter = _completions.ThreadWaiter(self._session, kind, token=results.container.token)
        self._completions.expect(waiter)
        started = False
        try:
            start(True)
            started = True
            waiter.wait()
        except BaseException as error:
            # Refused (another search may be running: it goes on), or
            # interrupted (KeyboardInterrupt): then the search does not
            # outlive the call. Its completion, if one comes, finds no waiter.
            self._completions.discard(waiter)
            if started or not isinstance(error, Exception):
                self._cancel_quietly()
            raise
        waiter.result()
        results.cancelled = waiter.cancel_requested
        return results

    def _cancel_quietly(self) -> None:
        self._session.search_cancel(True)

    def cancel_search(self) -> None:
        """Cancels the running search wherever it is: it ends within one
        time-out with the items read so far (``results.cancelled``). Raises
        DeviceError (NO_SEARCH) when no search runs."""
        for waiter in self._completions.searches():
            waiter.cancel_requested = True
        self._session.search_cancel()

    # --- Device information ---------------------------------------------

    def logs(self, kind: LogKind, count: int = 100) -> List[LogEntry]:
        """Up to count entries of one of a recorder's logs, newest first as
        the device lists them."""
        return [LogEntry(n, t, v, p, x, d) for n, t, d, v, p, x in self._session.get_log(int(kind), count)]

    def current_info(self) -> Dict[str, str]:
        """Reads the device's information and status pages: every key and
        value they hold. They stay in the session for info_string()."""
        self._session.get_device_current_info()
        return {key: str(self._session.get_info_string(key)) for key in self._session.info_keys()}

    def info_string(self, key: str) -> str:
        """One value of what current_info() read last (no request)."""
        return str(self._session.get_info_string(key))

    def channel_count(self) -> int:
        """The device's number of channels (found once per login)."""
        with self._state_lock:
            if self._channel_count is not None:
                return self._channel_count
        count = int(self._session.channel_count())
        with self._state_lock:
            self._channel_count = count
        return count

    def connected_cameras(self, channels: Channels = None) -> List[ConnectedCamera]:
        """The camera of each channel given (None: every channel): title,
        model and connection status."""
        mask = channel_mask(channels, self.channel_count() if channels is None else MAX_CHANNELS)
        return [ConnectedCamera(ch, title, model, CameraStatus(status))
                for ch, title, model, status in self._session.get_connected_cam_info(mask)]

    def device_info(self) -> DeviceInfo:
        """Reads the device's information page again: MAC address, version,
        model class and name."""
        return DeviceInfo(*self._session.get_device_info())

    def time_zone(self) -> TimeZone:
        offset, summer, periods = self._session.get_dev_time_zone()
        programmed = tuple(SummerPeriod(n, on, off) for n, (on, off) in enumerate(periods, 1) if on or off)
        return TimeZone(offset, SummerTime(summer), programmed)

    def aspect_ratio(self, channel: int = 1) -> AspectRatio:
        return AspectRatio(self._session.get_cam_aspect_ratio(channel))

    def set_multicast(self, channel: int, on: bool, codec: Codec = Codec.H264, stream: Stream = Stream.FIRST) -> None:
        """Switches automatic multicast streaming of a camera's stream."""
        self._session.set_multi_auto_st_mode(channel, 1 if on else 0, int(codec), int(stream))

    def set_camera_time(self, time: TimeArg, summer_time: bool = False) -> None:
        """Sets a camera's clock."""
        self._session.set_camera_time(time_text(time), 1 if summer_time else 0)

    def set_personal_id(self, name: Optional[str]) -> None:
        """Selects a camera's user by name (sent percent-encoded)."""
        self._session.set_personal_id(name)

    def set_led(self, mode: int) -> None:
        """Switches a camera's indicator lamp to one of its modes (0 to
        13)."""
        self._session.camera_led_control(mode)


def close_open_devices() -> None:
    """At exit: every device still open is closed while the interpreter can
    still take the library's last calls."""
    for device in list(_open_devices):
        try:
            device.close()
        except Exception:  # noqa: BLE001 - nothing may stop the exit
            pass
