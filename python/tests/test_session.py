"""Login, logout and the session's parameters for every family; failures
raised as the exception of their cause, with the library's number."""

from __future__ import annotations

import re
import socket
import threading
import time
from typing import List

import pytest

import tarnlib
from conftest import FAMILIES, RECORDERS, Connect
from simulator import KivaraSim


def without_temp(paths: List[str]) -> List[str]:
    """Request paths without their cache-defeating time values."""
    return [re.sub(r"(TEMP|page)=\d+", r"\1=T", re.sub(r"UID=[A-Za-z0-9]{16}", "UID=U", p)) for p in paths]


@pytest.mark.parametrize("family", list(FAMILIES))
def test_login_and_logout_send_the_family_s_requests(sim: KivaraSim, connect: Connect, family: str) -> None:
    target = sim.device(family)
    mark = sim.mark(target)
    device = connect(family)
    login = without_temp(sim.requests(target, mark))
    if family in RECORDERS:
        assert re.fullmatch(r"[A-Za-z0-9]{16}", device.uid)
        assert login[0] == "/cgi-bin/getinfo.cgi?TEMP=T"
        assert "/cgi-bin/start.cgi?UID=-1&TEMP=T" in login
        assert any(p.startswith("/cgi-bin/ulogin.cgi?USER=") for p in login)
        assert "/cgi-bin/settimeout.cgi?UID=U&TIMEOUT=90&TEMP=T" in login
    else:
        assert device.uid == "0"
        assert set(login) == {"/cgi-bin/getinfo?FILE=1&page=T"}
    mark = sim.mark(target)
    device.logout()
    assert device.uid == "-1"
    logout = without_temp(sim.requests(target, mark))
    assert logout == (["/cgi-bin/logout.cgi?UID=U&TEMP=T"] if family in RECORDERS else [])


def test_context_manager_logs_in_and_out_and_closes(sim: KivaraSim) -> None:
    target = sim.device("cobalt")
    with tarnlib.Device(target.host, target.port, user="admin", password="admin") as device:
        assert device.device_info().model_name == target.model
        mark = sim.mark(target)
    assert device.closed
    assert any(p.startswith("/cgi-bin/logout.cgi") for p in sim.requests(target, mark))
    with pytest.raises(ValueError, match="closed"):
        device.device_info()


def test_an_exception_in_the_block_still_logs_out(sim: KivaraSim) -> None:
    target = sim.device("brisk")
    with pytest.raises(KeyError):
        with tarnlib.Device(target.host, target.port, user="admin", password="admin",
                            family=tarnlib.Family.BRISK) as device:
            mark = sim.mark(target)
            raise KeyError("from the block")
    assert device.closed
    assert any(p.startswith("/cgi-bin/logout.cgi") for p in sim.requests(target, mark))


def _closed_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return int(s.getsockname()[1])


@pytest.mark.parametrize("case, make, cls, code", [
    ("not logged in", lambda c, s: c("cobalt", login=False).device_info(), tarnlib.NotLoggedIn, 32123601),
    ("wrong password", lambda c, s: c("cobalt", password="wrong"), tarnlib.LoginRefused, 32202705),
    ("device refuses logins", None, tarnlib.LoginRefused, 32202630),
    ("wrong family", lambda c, s: c("camera", family=tarnlib.Family.FLINT), tarnlib.InvalidArgument, 32202615),
    ("not on this family", lambda c, s: c("camera").logs(tarnlib.LogKind.EVENT), tarnlib.NotSupported, 32121604),
    ("argument", lambda c, s: c("cobalt").logs(tarnlib.LogKind(9)), tarnlib.InvalidArgument, 32121310),
    ("parameter", lambda c, s: c("cobalt", timeout=0), tarnlib.InvalidArgument, 32101205),
    ("nobody listens", lambda c, s: tarnlib.Device("127.0.0.1", _closed_port(), timeout=2).login(),
     tarnlib.ConnectionFailed, 32202704),
    ("second login", lambda c, s: c("flint").login(), tarnlib.AlreadyLoggedIn, 32102601),
])
def test_failures_raise_their_cause(sim: KivaraSim, connect: Connect, case: str, make: object, cls: type,
                                    code: int) -> None:
    if case == "device refuses logins":
        sim.command("loginerr brisk 10")  # "rebooting"
        make = lambda c, s: c("brisk")  # noqa: E731
    try:
        with pytest.raises(tarnlib.DeviceError) as raised:
            make(connect, sim)  # type: ignore[operator]
    finally:
        sim.command("loginerr brisk none")
    assert type(raised.value) is cls
    assert raised.value.code == code
    assert raised.value.message.startswith("[Kivara] ")
    assert str(raised.value).endswith(f"(error {code})")


def test_a_refused_parameter_changes_nothing(sim: KivaraSim, connect: Connect) -> None:
    device = connect("cobalt", login=False)
    with pytest.raises(tarnlib.InvalidArgument) as raised:
        device.set_parameters(user="two words")
    assert isinstance(raised.value, ValueError)
    assert raised.value.code == 32101210
    device.login()  # with the parameters it had
    assert device.uid != "-1"
    with pytest.raises(TypeError):
        device.set_parameters(colour="blue")
    with pytest.raises(ValueError):
        device.set_parameters(password="caf\u20ac")  # not a single-byte text


def test_a_silent_device_times_out(silent_server: int) -> None:
    device = tarnlib.Device("127.0.0.1", silent_server, timeout=1)
    started = time.monotonic()
    with pytest.raises(tarnlib.Timeout) as raised:
        device.login()
    assert isinstance(raised.value, TimeoutError)
    assert raised.value.detail == tarnlib.ErrorDetail.TIMED_OUT
    assert 0.9 < time.monotonic() - started < 5
    device.close()


def test_the_error_listener_hears_the_failure_first(connect: Connect) -> None:
    device = connect("camera")
    heard: List[tarnlib.DeviceError] = []
    threads: List[int] = []

    def on_error(error: tarnlib.DeviceError) -> None:
        heard.append(error)
        threads.append(threading.get_ident())

    device.on_error = on_error
    with pytest.raises(tarnlib.NotSupported) as raised:
        device.start_recording(1)
    assert [e.code for e in heard] == [raised.value.code] == [32120604]
    assert threads == [threading.get_ident()]
    assert device.last_error is not None and device.last_error.code == 32120604


def test_set_uid_takes_over_a_session(sim: KivaraSim, connect: Connect) -> None:
    first = connect("cobalt")
    second = connect("cobalt", login=False)
    second.set_uid(first.uid)
    assert second.uid == first.uid
    assert second.device_info() == first.device_info()
    with pytest.raises(tarnlib.InvalidArgument):
        connect("cobalt", login=False).set_uid("not_a_uid")


def test_stop_cancels_a_call_on_another_thread(silent_server: int) -> None:
    device = tarnlib.Device("127.0.0.1", silent_server, timeout=10)
    threading.Timer(0.5, device.stop).start()
    started = time.monotonic()
    with pytest.raises(tarnlib.Cancelled):
        device.login()
    assert time.monotonic() - started < 5
    device.close()


def test_text_arguments_the_library_cannot_take(connect: Connect) -> None:
    device = connect("camera")
    with pytest.raises(ValueError, match="zero"):
        device.set_personal_id("a\0b")
    with pytest.raises(ValueError, match="Latin-1"):
        device.info_string("\u4e00")
