"""Named values of the API: every enumerated argument, record member and
notification value as an ``enum.IntEnum``, and the limits the library checks.

The values are those of ``<kivara/kivara_values.h>``; the package's tests
compare the two. A value that a device reports and that has no name here
still comes through, as a member named ``UNKNOWN_<value>``.
"""

from __future__ import annotations

import enum
from typing import Any


class _Values(enum.IntEnum):
    """An IntEnum that keeps values it has no name for."""

    @classmethod
    def _missing_(cls, value: object) -> Any:
        if not isinstance(value, int) or isinstance(value, bool):
            return None
        member = int.__new__(cls, value)
        member._name_ = f"UNKNOWN_{value}"
        member._value_ = value
        return member


class Family(_Values):
    """The device family (the connection parameter DeviceType)."""

    BRISK = 0  #: Brisk recorder
    COBALT = 1  #: Cobalt recorder
    CAMERA = 2  #: network camera
    ENCODER = 3  #: video encoder
    FLINT = 4  #: Flint recorder

    @property
    def is_recorder(self) -> bool:
        return self in (Family.BRISK, Family.COBALT, Family.FLINT)


class Access(_Values):
    """How the device is reached (AccessType)."""

    SYSTEM = 0  #: the system's proxy settings (the usual proxy environment variables)
    DIRECT = 1  #: directly, no proxy
    PROXY = 2  #: through the proxy given


class Iris(_Values):
    """The iris command of a continuous movement."""

    NONE = 0  #: no iris change
    OPEN = 1  #: open (brighter)
    CLOSE = 2  #: close (darker)
    RESET = 3  #: back to the automatic iris


class CamOperation(_Values):
    """A camera operation (CamOperation)."""

    AUTO_OFF = 0  #: end the automatic mode (track, pan, sequence, sort, patrol)
    AUTO_TRACK = 1  #: start auto track
    AUTO_PAN = 2  #: start auto pan
    AUTO_FOCUS = 3  #: focus once automatically
    PRESET_SET = 4  #: store the current position as a preset
    PRESET_RECALL = 5  #: go to a preset (0: the home position)
    PRESET_DELETE = 6  #: delete a preset
    BACK_FOCUS = 7  #: automatic back focus
    LUMORA = 8  #: the Lumora image mode (value 0 off, 1 on)
    PRESET_SEQUENCE = 9  #: start the preset sequence
    AUTO_SORT = 10  #: start auto sort
    PATROL = 11  #: start a patrol (value 1 to 4)


class OperationStatus(_Values):
    """Which automatic mode runs on a channel."""

    NONE = 0
    AUTO_TRACK = 1
    AUTO_PAN = 2
    PRESET_SEQUENCE = 9
    AUTO_SORT = 10
    PATROL = 11


class AuxStatus(_Values):
    """The state of an auxiliary output as the device reports it."""

    CLOSED = 0
    OPEN = 1
    OFF = 2
    UNKNOWN = 3  #: anything else, or no state in the answer


class AlarmOperation(_Values):
    """An alarm command (AlarmOperation)."""

    NONE = 0  #: nothing is sent
    RESET = 1  #: reset the alarm
    TRIGGER_ON = 2  #: switch a channel's trigger on (Cobalt, Flint)
    TRIGGER_OFF = 3  #: switch the trigger off (Cobalt, Flint)


class AlarmIndication(_Values):
    """A recorder's alarm indication."""

    NONE = 0  #: no alarm
    ALARM = 1  #: an alarm is on
    NOT_REPORTED = 2  #: the device did not report it


class RecControl(_Values):
    """A recording command (RecControl)."""

    STOP = 0
    START = 1


class RecordingStatus(_Values):
    """Whether a channel records."""

    NOT_RECORDING = 0
    RECORDING = 1


class CameraStatus(_Values):
    """The camera connection of a channel."""

    NO_CAMERA = 0  #: no camera on the channel
    CONNECTED = 1  #: the camera is connected
    NOT_CONNECTED = 2  #: a camera is configured but not connected


class LogKind(_Values):
    """A recorder's logs."""

    ACCESS = 0
    NETWORK = 1  #: protocol and message names filled in
    ERROR = 2
    EVENT = 3


class AspectRatio(_Values):
    """A channel's picture aspect ratio."""

    RATIO_4_3 = 0  #: 4:3 (or any other than 16:9)
    RATIO_16_9 = 1  #: 16:9


class Multicast(_Values):
    """Automatic multicast streaming (SetMultiAutoStMode)."""

    OFF = 0
    ON = 1


class Codec(_Values):
    """The stream settings SetMultiAutoStMode changes."""

    MPEG = 1
    H264 = 3


class Stream(_Values):
    """The stream SetMultiAutoStMode changes."""

    FIRST = 1  #: cameras and encoders
    SECOND = 2  #: cameras only


class SummerTime(_Values):
    """Standard or summer time."""

    OFF = 0
    ON = 1


class ErrorDetail(_Values):
    """The named details of an error number (``DeviceError.detail``): the
    last three digits, which select the message. The argument errors 310 to
    349 name the argument and record member (``310 + 10 * (argument - 1) +
    member``) and come as UNKNOWN_<n>, as does any other detail."""

    BAD_DEVICE_TYPE = 201
    BAD_ACCESS_TYPE = 202
    BAD_HTTP_URL = 203
    BAD_HTTP_PORT = 204
    BAD_TIME_OUT = 205
    BAD_PROXY_NAME = 206
    BAD_PROXY_PORT = 207
    BAD_RETRY_COUNT = 208
    BAD_RETRY_TIME = 209
    BAD_USER_NAME = 210
    BAD_PASSWORD = 211
    BAD_HEALTH_CHECK = 212
    FIRST_ARGUMENT_ERROR = 310
    LAST_ARGUMENT_ERROR = 349
    NOT_LOGGED_IN = 601
    BAD_ANSWER = 602
    WRONG_CREDENTIALS = 603
    NOT_SUPPORTED = 604
    SESSION_ENDED = 605
    NO_PAN_TILT_ZOOM = 606
    NO_FOCUS = 607
    FOCUS_YIELDS = 608
    NO_CHANNEL_INFO = 609
    NO_AUTO_MODE = 610
    ALREADY_RUNNING = 611
    NO_TRIGGER = 613
    NO_SEARCH_KIND = 614
    WRONG_FAMILY = 615
    NO_PRESET_DELETE = 616
    SD_BACKUP_IGNORED = 617
    BAD_TIME_ORDER = 618
    SEARCH_TOO_LATE = 619
    PORT_FORWARDING_OFF = 620
    NO_PORT_FORWARDING_PAGE = 621
    PRESET_DURING_AUTO_PAN = 622
    HOME_POSITION_FIXED = 623
    LOGIN_USER_EXCESS = 624
    LOGIN_NETWORK = 625
    LOGIN_HOST = 626
    LOGIN_CONFIGURING = 627
    LOGIN_MEASURING = 628
    LOGIN_CONFIG_USER = 629
    LOGIN_REBOOTING = 630
    LOGIN_SLEEPING = 631
    LOGIN_PLAY_ONLY = 632
    LOGIN_NO_DISK = 633
    LOGIN_ADDRESS_SETUP = 634
    LOGIN_CHANGING_SETTINGS = 635
    LOGIN_POWER_FAILURE = 636
    LOGIN_SYSTEM_ERROR = 637
    LOGIN_REFUSED = 638
    FIRST_LOGIN_REFUSAL = 624
    LAST_LOGIN_REFUSAL = 638
    EMPTY_ANSWER = 639
    NO_BACK_FOCUS = 640
    NO_LUMORA = 641
    NO_SEARCH = 642
    NO_CURRENT_INFO = 643
    NO_SUCH_KEY = 644
    NO_PRESETS = 645
    ONE_CHANNEL_ONLY = 646
    NO_PRESET_SEQUENCE = 647
    NO_AUTO_SORT = 648
    NO_PATROL = 649
    NO_SUCH_PATROL = 650
    CAMERA_TIME_TOO_LATE = 651
    CAMERA_TIME_TOO_EARLY = 652
    BAD_TIME_FORMAT = 653
    CLIENT_FAILED = 701
    CONNECTION_FAILED = 702
    REQUEST_FAILED = 703
    SEND_FAILED = 704
    AUTHENTICATION = 705
    NO_SUCH_PAGE = 706
    ACCESS_DENIED = 707
    DEVICE_ERROR = 708
    UNEXPECTED_ANSWER = 709
    TIMED_OUT = 710
    READ_FAILED = 712
    OUT_OF_MEMORY = 901
    THREAD_FAILED = 902
    OBJECT_FAILED = 903
    EXCEPTION = 999


class Function(_Values):
    """The operation an error number names (``DeviceError.function``)."""

    NONE = 0
    SET_PARAMETER = 1
    LOGIN = 2
    LOGOUT = 3
    SET_UID = 4
    GET_UID = 5
    STOP_CONNECTION = 6
    SET_ON_ERROR_LISTENER = 7
    SET_ON_DEVICE_STATUS_LISTENER = 8
    SET_ON_OPERATION_STATUS_LISTENER = 9
    SET_ON_ALARM_STATUS_LISTENER = 10
    SET_ON_REC_CTRL_STATUS_LISTENER = 12
    CAM_CONTROL = 13
    SET_CAM_POSITION = 14
    GET_CAM_POSITION = 15
    CAM_OPERATION = 16
    ALARM_OPERATION = 17
    SEARCH_OPERATION = 19
    REC_CONTROL = 20
    GET_LOG = 21
    GET_CONNECTED_CAM_INFO = 22
    GET_DEVICE_INFO = 23
    GET_LAST_ERROR = 26
    GET_REC_CONTROL_STATUS = 27
    GET_ALARM_STATUS = 28
    GET_CAM_OPERATION_STATUS = 29
    STATUS_LISTENER = 30  #: the status-listener thread's polls
    HEALTH_CHECK = 31
    SEARCH_OPERATION_EX = 32
    GET_DEV_TIME_ZONE = 33
    VMD_SEARCH_OPERATION_EX = 34
    SEARCH_CANCEL = 35
    CAM_AUX_CONTROL = 36
    GET_CAM_AUX_STATUS = 37
    CAM_CENTERING = 38  #: CamCentering and CamCentering2
    GET_DEVICE_CURRENT_INFO = 39
    GET_INFO_STRING = 40
    GET_CAM_ASPECT_RATIO = 41
    SET_MULTI_AUTO_ST_MODE = 42
    SET_CAMERA_TIME = 43
    SET_PERSONAL_ID = 44
    CAMERA_LED_CONTROL = 45


class EventKind(enum.IntFlag):
    """The kinds of recorded event a search looks for; combine with ``|``.
    A family ignores the kinds it does not have."""

    MANUAL = 1 << 0
    SCHEDULE = 1 << 1
    EMERGENCY = 1 << 2
    TRM = 1 << 3
    COM = 1 << 4
    CAM_ALARM = 1 << 5
    SD_BACKUP = 1 << 6  #: Cobalt only, and only alone: with another kind it is ignored
    VIDEO_LOSS = 1 << 7
    VMD = 1 << 8
    INTRUDER = 1 << 9
    TAIRYU = 1 << 10
    REMOVE = 1 << 11
    SCENE_CHANGE = 1 << 12
    CAM_TRM = 1 << 13
    VECTOR = 1 << 14
    #: every kind but SD_BACKUP
    ALL = (1 << 15) - 1 - (1 << 6)


# Limits the library checks.
MAX_CHANNELS = 64  #: the highest channel number of any device
WHOLE_DEVICE = 0  #: the channel of a recording command for every channel of the recorder
MIN_TIMEOUT = 1  #: seconds
MAX_TIMEOUT = 60  #: seconds
MAX_RETRY_COUNT = 255
MAX_RETRY_TIME = 600  #: seconds
MAX_PORT = 65535
MAX_TEXT_LENGTH = 255  #: host, proxy, user and password, bytes
MAX_PAN = 256  #: pan speed: -256 left to 256 right
MAX_TILT = 256  #: tilt speed: -256 up to 256 down
MAX_ZOOM = 4  #: zoom speed: -4 wide to 4 tele
MAX_FOCUS = 4  #: focus speed: -4 near to 4 far
HOME_POSITION = 0  #: the preset number of the home position
MAX_PATROL = 4  #: the highest patrol number of any model
MAX_AUX_NO = 2  #: auxiliary outputs 0 to 2
LED_MODE_MIN = 0  #: the camera's own indicator-lamp modes
LED_MODE_MAX = 13
MAX_SEARCH_RESULTS = 3000  #: records per search
MAX_MOTION_AREAS = 4  #: areas of a motion search
MAX_CHANNEL_TEXT = 64  #: characters of a channel selection text
MAX_PRESET = 256  #: the highest preset number of any model (some have 64)
LUMORA_OFF = 0  #: the value of CamOperation.LUMORA: off
LUMORA_ON = 1  #: and on
UID_NONE = "-1"  #: Device.uid without a session
UID_CAMERA = "0"  #: Device.uid of every camera and encoder session
MAX_UID_LENGTH = 16
# DeviceInfo.model_class: a recorder's model number, or one of these.
MODEL_CLASS_FIRST_RECORDER = 0
MODEL_CLASS_LAST_RECORDER = 13
MODEL_CLASS_CAMERA = 100
MODEL_CLASS_ENCODER = 200
MODEL_CLASS_UNKNOWN = 999  #: not identified (also after logout)
# Device.move_to: the absolute position's ranges.
POSITION_MIN_PAN = 0
POSITION_MAX_PAN = 3599
POSITION_MIN_TILT = -300
POSITION_MAX_TILT = 900
POSITION_MIN_ZOOM = 10
POSITION_MAX_ZOOM = 360
POSITION_MIN_FOCUS = 14
POSITION_MAX_FOCUS = 9999
# Device.center: the picture's width and height.
PICTURE_MIN_SIDE = 1
PICTURE_MAX_SIDE = 65535
# TimeZone.offset_minutes.
TIME_ZONE_MIN_OFFSET = -720
TIME_ZONE_MAX_OFFSET = 780
# Date-time texts.
DATE_TIME_FORMAT = "YYYY/MM/DD hh:mm:ss"
DATE_TIME_LENGTH = 19
SEARCH_END_BEFORE = "2035/01/01 00:00:00"  #: a search ends before this
CAMERA_TIME_BEFORE = "2036/01/01 00:00:00"  #: set_camera_time takes times before this
CAMERA_TIME_AFTER = "2005/12/31 23:59:59"  #: and after this
# Device.search_motion: its mask and the areas' sensitivity.
MOTION_MIN_MASK = 0
MOTION_MAX_MASK = 3
MOTION_AREA_OFF = 0  #: a sensitivity that leaves the area out
MOTION_MAX_SENSITIVITY = 3
