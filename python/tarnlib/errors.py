"""The exceptions a failed call raises: one base, DeviceError, that carries
the library's eight-digit error number and message, and a subclass for each
cause that applications tell apart."""

from __future__ import annotations

from typing import Any

from .enums import ErrorDetail, Function


class DeviceError(Exception):
    """A call that the library refused, or that the device failed.

    ``code`` is the positive eight-digit error number (0 when the binding
    itself found the fault), ``message`` the library's English text,
    ``detail`` the last three digits (which select the message),
    ``function`` the operation the number names, ``stage`` the stage digit.
    """

    def __init__(self, code: int, message: str) -> None:
        super().__init__(message)
        self.code = code
        self.message = message

    @property
    def detail(self) -> ErrorDetail:
        return ErrorDetail(self.code % 1000)

    @property
    def function(self) -> Function:
        return Function(self.code % 100000 // 1000)

    @property
    def stage(self) -> int:
        """1 checks before a request, 2 the exchange and its answer, 3 device
        identification, 9 an object that could not be created."""
        return self.code % 1000000 // 100000

    @property
    def leading(self) -> int:
        return self.code % 10000000 // 1000000

    @property
    def category(self) -> int:
        """The hundreds of the detail: 2 a connection parameter, 3 an
        argument, 6 the state, the answer or the device's capabilities, 7 the
        HTTP exchange, 9 resources."""
        return self.code % 1000 // 100

    def __str__(self) -> str:
        return f"{self.message} (error {self.code})" if self.code else self.message

    def __repr__(self) -> str:
        return f"{type(self).__name__}({self.code!r}, {self.message!r})"

    def __reduce__(self) -> Any:
        return (type(self), (self.code, self.message))


class NotLoggedIn(DeviceError):
    """The session is not in the state the call needs (most need a login)."""


class AlreadyLoggedIn(DeviceError):
    """login(), set_uid() or set_parameters() on a session that is logged in."""


class NotSupported(DeviceError):
    """The device's family, model or channel does not have the operation."""


class InvalidArgument(DeviceError, ValueError):
    """An argument or connection parameter out of range, or search
    conditions the library refuses."""


class Timeout(DeviceError, TimeoutError):
    """The device did not answer in time."""


class ConnectionFailed(DeviceError, ConnectionError):
    """The device could not be reached, or the connection broke."""


class LoginRefused(DeviceError):
    """The device refused the login: wrong user name or password, or a
    state in which it takes no login."""


class SessionEnded(DeviceError):
    """The device no longer knows the session, or stopped answering while
    an operation ran."""


class Cancelled(DeviceError):
    """The call was ended by stop(), logout() or close() on another thread,
    or the search by cancellation."""


_NOT_SUPPORTED = {604, 606, 607, 609, 610, 612, 613, 616, 620, 621, 640, 641, 645, 647, 648, 649, 650}
_INVALID = {614, 615, 617, 618, 619, 623, 646, 651, 652, 653}
_CONNECTION = {701, 702, 703, 704, 711, 712}
_LOGIN = {603, 705} | set(range(624, 639))


def argument_error(argument: int, member: int = 0) -> int:
    """The detail of an argument error: argument from 1, member of a record
    argument from 1 (0: the argument itself)."""
    return 300 + 10 * argument + member


def error_class(code: int) -> type[DeviceError]:
    """The exception class for an error number."""
    detail = code % 1000
    if detail == 601:
        # The members that need a session that is not logged in.
        return AlreadyLoggedIn if code % 100000 // 1000 in (1, 2, 4) else NotLoggedIn
    if detail in _NOT_SUPPORTED:
        return NotSupported
    if 200 <= detail < 400 or detail in _INVALID:
        return InvalidArgument
    if detail == 710:
        return Timeout
    if detail in _CONNECTION:
        return ConnectionFailed
    if detail in _LOGIN:
        return LoginRefused
    if detail == 605:
        return SessionEnded
    return DeviceError


def _from_failure(code: int, message: str, cancelled: bool) -> DeviceError:
    """What the extension raises for a failed call."""
    if cancelled:
        return Cancelled(code, message)
    return error_class(code)(code, message)
