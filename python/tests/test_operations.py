"""Every member against every family: where the family has it, what it
returns and what the device got; where it has not, NotSupported."""

from __future__ import annotations

import re
from typing import Any, Callable, Dict, Set

import pytest

import tarnlib
from conftest import FAMILIES, RECORDERS, Connect
from simulator import KivaraSim

ALL = set(FAMILIES)
CAMERAS = {"camera", "encoder"}
# A channel with a camera that has pan, tilt and presets (the Cobalt's
# channel 2 carries a camera of that model).
PTZ_CHANNEL = {"brisk": 1, "cobalt": 2, "camera": 1, "encoder": 1, "flint": 1}

Call = Callable[[tarnlib.Device, int], Any]

# name: (call, families that have it)
MEMBERS: Dict[str, tuple[Call, Set[str]]] = {
    "device_info": (lambda d, ch: d.device_info(), ALL),
    "connected_cameras": (lambda d, ch: d.connected_cameras([1]), ALL),
    "alarm_status": (lambda d, ch: d.alarm_status(), ALL),
    "reset_alarm": (lambda d, ch: d.reset_alarm(), ALL),
    "trigger_alarm": (lambda d, ch: d.trigger_alarm(1), {"cobalt", "flint"}),
    "start_recording": (lambda d, ch: d.start_recording(1), set(RECORDERS)),
    "recording_status": (lambda d, ch: d.recording_status(1), set(RECORDERS)),
    "move": (lambda d, ch: d.move(ch, pan=30, zoom=-1), ALL),
    "stop_moving": (lambda d, ch: d.stop_moving(ch), ALL),
    "move_to": (lambda d, ch: d.move_to(ch, 100, 0, 20, 100), {"camera"}),
    "cam_position": (lambda d, ch: d.cam_position(ch), {"camera"}),
    "set_preset": (lambda d, ch: d.set_preset(ch, 3), ALL),
    "preset": (lambda d, ch: d.preset(ch, 3), ALL),
    "delete_preset": (lambda d, ch: d.delete_preset(ch, 3), {"camera"}),
    "auto_pan": (lambda d, ch: d.cam_operation(ch, tarnlib.CamOperation.AUTO_PAN), ALL),
    "operation_status": (lambda d, ch: d.operation_status(ch), ALL),
    "center": (lambda d, ch: d.center(ch, 320, 240), ALL),
    "center2": (lambda d, ch: d.center2(ch, 320, 240), {"camera", "cobalt"}),
    "set_aux": (lambda d, ch: d.set_aux(1, 0, True), CAMERAS),
    "aux_status": (lambda d, ch: d.aux_status(1, 0), CAMERAS),
    "logs": (lambda d, ch: d.logs(tarnlib.LogKind.ACCESS, 5), set(RECORDERS)),
    "current_info": (lambda d, ch: d.current_info(), ALL),
    "time_zone": (lambda d, ch: d.time_zone(), ALL),
    "aspect_ratio": (lambda d, ch: d.aspect_ratio(1), ALL),
    "set_multicast": (lambda d, ch: d.set_multicast(1, False), CAMERAS),
    "set_camera_time": (lambda d, ch: d.set_camera_time("2026/05/01 10:00:00"), CAMERAS),
    "set_personal_id": (lambda d, ch: d.set_personal_id("guest"), {"camera"}),
    "set_led": (lambda d, ch: d.set_led(0), {"camera"}),
}


@pytest.mark.parametrize("family", list(FAMILIES))
def test_every_member_on_every_family(connect: Connect, family: str) -> None:
    device = connect(family)
    wrong = []
    for name, (call, families) in MEMBERS.items():
        try:
            call(device, PTZ_CHANNEL[family])
            if family not in families:
                wrong.append(f"{name} works")
        except tarnlib.NotSupported:
            if family in families:
                wrong.append(f"{name} is not supported")
    assert wrong == []
    # The cobalt's channel 1 carries a camera without presets or centering.
    if family == "cobalt":
        for call in (lambda: device.preset(1, 3), lambda: device.center(1, 320, 240)):
            with pytest.raises(tarnlib.NotSupported):
                call()


def test_camera_position_presets_and_modes(sim: KivaraSim, connect: Connect) -> None:
    camera = connect("camera")
    camera.move_to(1, 200, 10, 30, 40)
    assert camera.cam_position(1) == tarnlib.CamPosition(200, 10, 30, 40)
    assert "position: pan 200, tilt 10, zoom 30, focus 40" in sim.command("state camera")
    mark = sim.mark(sim.device("camera"))
    camera.set_preset(1, 5)
    camera.preset(1, 5)
    camera.cam_operation(1, tarnlib.CamOperation.AUTO_PAN)
    assert camera.operation_status(1) == tarnlib.OperationStatus.AUTO_PAN
    sent = [re.sub(r"&TEMP=\d+", "", p) for p in sim.requests(sim.device("camera"), mark)]
    assert sent == ["/cgi-bin/camposiset?presetset=5", "/cgi-bin/camctrl?preset=5", "/cgi-bin/camctrl?atmode=atpan"]
    ptz = sim.command("ptz camera 1")
    assert "mode auto pan" in ptz and "presets: 5" in ptz
    camera.move_to(1, 0, 0, 10, 14)  # a positioning ends the automatic mode
    assert camera.operation_status(1) == tarnlib.OperationStatus.NONE
    with pytest.raises(tarnlib.InvalidArgument):
        camera.move(1, pan=tarnlib.enums.MAX_PAN + 1)


def test_camera_settings_reach_the_device(sim: KivaraSim, connect: Connect) -> None:
    camera = connect("camera")
    camera.set_led(3)
    camera.set_personal_id("guest")
    camera.set_multicast(1, True, tarnlib.Codec.H264)
    camera.set_camera_time("2026/05/01 10:00:00", summer_time=True)
    camera.set_aux(1, 0, True)
    state = sim.command("state camera")
    assert 'LED mode 3, user "guest"' in state
    assert "automatic multicast: set_h264=1" in state
    assert "clock: 2026/05/01 10:00:00" in state and "summer time 1" in state
    assert camera.aux_status(1, 0) == tarnlib.AuxStatus.OPEN
    assert camera.aspect_ratio(1) == tarnlib.AspectRatio.RATIO_4_3
    with pytest.raises(tarnlib.InvalidArgument):
        camera.set_camera_time("2026-05-01 10:00")
    sim.command("clock camera now")


def test_alarm_and_recording_of_a_recorder(sim: KivaraSim, connect: Connect) -> None:
    sim.command("rec cobalt 0 off")
    recorder = connect("cobalt")
    recorder.trigger_alarm(5)
    assert "alarm: source 5, message 2, indication 1" in sim.command("state cobalt")
    assert recorder.alarm_status() == tarnlib.AlarmIndication.ALARM
    recorder.reset_alarm()
    assert recorder.alarm_status() == tarnlib.AlarmIndication.NONE
    recorder.start_recording(3)
    assert "recording: 3" in sim.command("state cobalt")
    recorder.stop_recording(3)
    assert "recording: none" in sim.command("state cobalt")
    newest = recorder.logs(tarnlib.LogKind.EVENT, 3)
    assert [entry.text for entry in newest] == ["REC STOP", "REC START", "ALARM RESET"]
    assert newest[1].value == 3


def test_logs_of_every_kind(connect: Connect) -> None:
    recorder = connect("flint")
    network = recorder.logs(tarnlib.LogKind.NETWORK, 50)
    assert network and all(entry.text.startswith("<") for entry in network)
    assert {"HTTP", "NTP"} <= {entry.protocol for entry in network}
    for kind in tarnlib.LogKind:
        entries = recorder.logs(kind, 2)
        assert len(entries) <= 2
        assert all(re.fullmatch(r"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d", e.time) for e in entries)
    with pytest.raises(tarnlib.InvalidArgument):
        recorder.logs(tarnlib.LogKind.EVENT, 0)
    with pytest.raises(ValueError):
        recorder.logs(tarnlib.LogKind.EVENT, 10**6)


def test_current_information(connect: Connect) -> None:
    recorder = connect("brisk")
    with pytest.raises(tarnlib.DeviceError) as raised:
        recorder.info_string("CUR_TIME")
    assert raised.value.detail == tarnlib.ErrorDetail.NO_CURRENT_INFO
    info = recorder.current_info()
    assert re.fullmatch(r"\d\d:\d\d:\d\d", info["CUR_TIME"])
    assert info["NAME"] == recorder.device_info().model_name
    assert "HH" not in info
    assert recorder.info_string("MAC") == info["MAC"]
    with pytest.raises(tarnlib.DeviceError) as raised:
        recorder.info_string("NO_SUCH_KEY")
    assert raised.value.detail == tarnlib.ErrorDetail.NO_SUCH_KEY
    camera = connect("camera").current_info()
    assert [camera[f"PREPOSINAME_0{n}"] for n in (1, 2, 3)] == ["Entrance", "Hall", "Yard"]


def test_time_zone_and_summer_periods(sim: KivaraSim, connect: Connect) -> None:
    sim.command("tz cobalt zone 26")
    sim.command("tz cobalt period 1 26/03/29 02:00 26/10/25 03:00")
    try:
        zone = connect("cobalt").time_zone()
    finally:
        sim.command("tz cobalt zone 13")
        sim.command("tz cobalt period 1 clear")
    assert zone.offset_minutes == 480
    assert zone.periods == (tarnlib.SummerPeriod(1, "2026/03/29 02:00:00", "2026/10/25 03:00:00"),)


def test_connected_cameras_and_channel_counts(sim: KivaraSim, connect: Connect) -> None:
    for family in FAMILIES:
        assert connect(family).channel_count() == sim.device(family).channels
    recorder = connect("cobalt")
    sim.command("cam cobalt 3 disconnect")
    try:
        cameras = recorder.connected_cameras([2, 3])
    finally:
        sim.command("cam cobalt 3 connect")
    assert [(c.channel, c.title, c.status) for c in cameras] == [
        (2, "Camera 02", tarnlib.CameraStatus.CONNECTED), (3, "Camera 03", tarnlib.CameraStatus.NOT_CONNECTED)]
    everything = recorder.connected_cameras()
    assert [c.channel for c in everything] == list(range(1, 65))
    with pytest.raises(ValueError):
        recorder.connected_cameras([65])
    with pytest.raises(tarnlib.InvalidArgument):
        connect("camera").connected_cameras([2])
