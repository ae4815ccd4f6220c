"""The named values against <kivara/kivara_values.h>, which the C++ API
gives, and the exception raised for each kind of error number."""

from __future__ import annotations

import inspect
import pickle
import re
from typing import Dict, Tuple

import pytest

import tarnlib
from tarnlib import enums
from conftest import ROOT

HEADER = ROOT / "include" / "kivara" / "kivara_values.h"

# Groups of the header that are one IntEnum each; their names convert by
# rule (kVMDSearchOperationEx -> VMD_SEARCH_OPERATION_EX).
ENUMS = {
    "device_type": tarnlib.Family,
    "access_type": tarnlib.Access,
    "iris": tarnlib.Iris,
    "cam_operation": tarnlib.CamOperation,
    "operation_status": tarnlib.OperationStatus,
    "aux_status": tarnlib.AuxStatus,
    "alarm_operation": tarnlib.AlarmOperation,
    "alarm_indication": tarnlib.AlarmIndication,
    "camera_status": tarnlib.CameraStatus,
    "log_kind": tarnlib.LogKind,
    "summer_time": tarnlib.SummerTime,
    "error": tarnlib.ErrorDetail,
    "error_function_id": tarnlib.Function,
}


def _default(function: object, parameter: str) -> object:
    return inspect.signature(function).parameters[parameter].default  # type: ignore[arg-type]


# Every other constant and what stands for it in Python.
OTHERS: Dict[Tuple[str, str], object] = {
    ("", "kMaxChannels"): enums.MAX_CHANNELS,
    ("cam_operation", "kHomePosition"): enums.HOME_POSITION,
    ("cam_operation", "kMaxPatrol"): enums.MAX_PATROL,
    ("health_check", "kOff"): _default(tarnlib.Device.__init__, "health_check"),
    ("health_check", "kOn"): True,
    ("param_limit", "kMinTimeOut"): enums.MIN_TIMEOUT,
    ("param_limit", "kMaxTimeOut"): enums.MAX_TIMEOUT,
    ("param_limit", "kMaxRetryCount"): enums.MAX_RETRY_COUNT,
    ("param_limit", "kMaxRetryTime"): enums.MAX_RETRY_TIME,
    ("param_limit", "kMaxPort"): enums.MAX_PORT,
    ("param_limit", "kMaxTextLength"): enums.MAX_TEXT_LENGTH,
    ("cam_control", "kMaxPan"): enums.MAX_PAN,
    ("cam_control", "kMaxTilt"): enums.MAX_TILT,
    ("cam_control", "kMaxZoom"): enums.MAX_ZOOM,
    ("cam_control", "kMaxFocus"): enums.MAX_FOCUS,
    ("cam_control", "kStop"): _default(tarnlib.Device.move, "pan"),
    ("aux_control", "kMaxAuxNo"): enums.MAX_AUX_NO,
    ("aux_control", "kOff"): False,
    ("aux_control", "kOn"): True,
    ("recording", "kWholeDevice"): _default(tarnlib.Device.start_recording, "channel"),
    ("recording", "kStop"): tarnlib.RecControl.STOP,
    ("recording", "kStart"): tarnlib.RecControl.START,
    ("recording", "kNotRecording"): tarnlib.RecordingStatus.NOT_RECORDING,
    ("recording", "kRecording"): tarnlib.RecordingStatus.RECORDING,
    ("aspect_ratio", "k4x3"): tarnlib.AspectRatio.RATIO_4_3,
    ("aspect_ratio", "k16x9"): tarnlib.AspectRatio.RATIO_16_9,
    ("multicast", "kOff"): tarnlib.Multicast.OFF,
    ("multicast", "kOn"): tarnlib.Multicast.ON,
    ("multicast", "kMpeg"): tarnlib.Codec.MPEG,
    ("multicast", "kH264"): tarnlib.Codec.H264,
    ("multicast", "kStream1"): tarnlib.Stream.FIRST,
    ("multicast", "kStream2"): tarnlib.Stream.SECOND,
    ("led_mode", "kMin"): enums.LED_MODE_MIN,
    ("led_mode", "kMax"): enums.LED_MODE_MAX,
    ("search", "kMaxResults"): enums.MAX_SEARCH_RESULTS,
    ("search", "kMaxVmdAreas"): enums.MAX_MOTION_AREAS,
    ("search", "kMaxCameraText"): enums.MAX_CHANNEL_TEXT,
    ("call_mode", "kSynchronous"): False,  # the extension's run_async
    ("call_mode", "kAsynchronous"): True,
    ("uid", "kNone"): enums.UID_NONE,
    ("uid", "kCameraOrEncoder"): enums.UID_CAMERA,
    ("uid", "kMaxLength"): enums.MAX_UID_LENGTH,
    ("model_class", "kFirstRecorder"): enums.MODEL_CLASS_FIRST_RECORDER,
    ("model_class", "kLastRecorder"): enums.MODEL_CLASS_LAST_RECORDER,
    ("model_class", "kCamera"): enums.MODEL_CLASS_CAMERA,
    ("model_class", "kEncoder"): enums.MODEL_CLASS_ENCODER,
    ("model_class", "kUnknown"): enums.MODEL_CLASS_UNKNOWN,
    ("cam_position", "kMinPan"): enums.POSITION_MIN_PAN,
    ("cam_position", "kMaxPan"): enums.POSITION_MAX_PAN,
    ("cam_position", "kMinTilt"): enums.POSITION_MIN_TILT,
    ("cam_position", "kMaxTilt"): enums.POSITION_MAX_TILT,
    ("cam_position", "kMinZoom"): enums.POSITION_MIN_ZOOM,
    ("cam_position", "kMaxZoom"): enums.POSITION_MAX_ZOOM,
    ("cam_position", "kMinFocus"): enums.POSITION_MIN_FOCUS,
    ("cam_position", "kMaxFocus"): enums.POSITION_MAX_FOCUS,
    ("centering", "kMinPictureSide"): enums.PICTURE_MIN_SIDE,
    ("centering", "kMaxPictureSide"): enums.PICTURE_MAX_SIDE,
    ("cam_operation", "kMaxPreset"): enums.MAX_PRESET,
    ("cam_operation", "kLumoraOff"): enums.LUMORA_OFF,
    ("cam_operation", "kLumoraOn"): enums.LUMORA_ON,
    ("time_zone", "kMinOffset"): enums.TIME_ZONE_MIN_OFFSET,
    ("time_zone", "kMaxOffset"): enums.TIME_ZONE_MAX_OFFSET,
    ("date_time", "kFormat"): enums.DATE_TIME_FORMAT,
    ("date_time", "kLength"): enums.DATE_TIME_LENGTH,
    ("date_time", "kSearchEndBefore"): enums.SEARCH_END_BEFORE,
    ("date_time", "kCameraTimeBefore"): enums.CAMERA_TIME_BEFORE,
    ("date_time", "kCameraTimeAfter"): enums.CAMERA_TIME_AFTER,
    ("vmd", "kMinMask"): enums.MOTION_MIN_MASK,
    ("vmd", "kMaxMask"): enums.MOTION_MAX_MASK,
    ("vmd", "kAreaOff"): enums.MOTION_AREA_OFF,
    ("vmd", "kMaxSensitivity"): enums.MOTION_MAX_SENSITIVITY,
}


def header_constants() -> Dict[Tuple[str, str], object]:
    """(namespace, name) -> value of every constant of the header."""
    constants: Dict[Tuple[str, str], object] = {}
    group = ""
    for line in HEADER.read_text().splitlines():
        opened = re.match(r"namespace (\w+) \{", line)
        if opened and opened.group(1) != "kivara":
            group = opened.group(1)
        elif re.match(r"\}\s*// namespace (\w+)", line) and "kivara" not in line:
            group = ""
        number = re.match(r"inline constexpr (?:long|int) (k\w+) = (-?\d+);", line)
        if number:
            constants[(group, number.group(1))] = int(number.group(2))
        text = re.match(r'inline constexpr const char\* (k\w+) = "(.*)";', line)
        if text:
            constants[(group, text.group(1))] = text.group(2)
    return constants


def python_name(name: str) -> str:
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])", "_", name[1:]).upper()


def test_every_header_value_has_its_python_name() -> None:
    constants = header_constants()
    assert len(constants) > 240  # the parse found the header's constants
    for (group, name), value in constants.items():
        if (group, name) in OTHERS:
            assert OTHERS[(group, name)] == value, (group, name)
        else:
            assert group in ENUMS, f"{group}::{name} has no Python counterpart"
            assert ENUMS[group][python_name(name)] == value, (group, name)


def test_every_enum_member_is_in_the_header() -> None:
    constants = header_constants()
    for group, enum_class in ENUMS.items():
        in_header = {python_name(name) for (g, name) in constants if g == group and (g, name) not in OTHERS}
        assert set(enum_class.__members__) == in_header, group


def test_an_unknown_reported_value_comes_through() -> None:
    status = tarnlib.OperationStatus(7)
    assert status == 7 and status.name == "UNKNOWN_7"
    assert isinstance(status, tarnlib.OperationStatus)
    with pytest.raises(ValueError):
        tarnlib.OperationStatus("7")


@pytest.mark.parametrize("code, cls, also", [
    (32123601, tarnlib.NotLoggedIn, None),
    (32102601, tarnlib.AlreadyLoggedIn, None),
    (32120604, tarnlib.NotSupported, None),
    (32113606, tarnlib.NotSupported, None),
    (32101205, tarnlib.InvalidArgument, ValueError),
    (32119312, tarnlib.InvalidArgument, ValueError),
    (32119618, tarnlib.InvalidArgument, ValueError),
    (32202615, tarnlib.InvalidArgument, ValueError),
    (32217710, tarnlib.Timeout, TimeoutError),
    (32202704, tarnlib.ConnectionFailed, ConnectionError),
    (32221712, tarnlib.ConnectionFailed, ConnectionError),
    (32202705, tarnlib.LoginRefused, None),
    (32202603, tarnlib.LoginRefused, None),
    (32202630, tarnlib.LoginRefused, None),
    (31231605, tarnlib.SessionEnded, None),
    (32202602, tarnlib.DeviceError, None),
    (32221709, tarnlib.DeviceError, None),
])
def test_error_classes(code: int, cls: type, also: type) -> None:
    error = tarnlib.errors._from_failure(code, "text", False)
    assert type(error) is cls
    if also is not None:
        assert isinstance(error, also)
    assert isinstance(tarnlib.errors._from_failure(code, "text", True), tarnlib.Cancelled)


def test_error_number_parts_and_pickling() -> None:
    error = tarnlib.errors._from_failure(32217705, "[Kivara] Failed to authentication of login.(AlarmOperation)", False)
    assert (error.code, error.detail, error.function, error.stage, error.leading, error.category) == (
        32217705, tarnlib.ErrorDetail.AUTHENTICATION, tarnlib.Function.ALARM_OPERATION, 2, 2, 7)
    assert tarnlib.errors.argument_error(2, 3) == 323
    assert str(error) == "[Kivara] Failed to authentication of login.(AlarmOperation) (error 32217705)"
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is type(error) and (copy.code, copy.message) == (error.code, error.message)


def test_versions() -> None:
    version = (ROOT / "CMakeLists.txt").read_text()
    assert re.search(r"project\(tarnlib VERSION " + re.escape(tarnlib.__version__) + r" ", version)
    assert tarnlib.library_version() == tarnlib.__version__


def test_the_event_loop_count_is_checked() -> None:
    for count in (-1, 257):
        with pytest.raises(ValueError):
            tarnlib.set_event_loop_count(count)
    # The default, one loop per processor: accepted, and it leaves the
    # loops of the sessions that exist as they are.
    tarnlib.set_event_loop_count(0)
