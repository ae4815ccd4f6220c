#!/usr/bin/env python3
"""Moves a camera to a preset whenever an alarm comes in on one of three
recorders (or any number of them).

    KIVARA_PASSWORD=... alarm_to_preset.py --recorder HOST:PORT[:FAMILY] (three times) \\
        --camera HOST:PORT --channel 1 --preset 3 [--seconds 60]

FAMILY is brisk, cobalt (the default) or flint. Every recorder and the camera
take the user name of --user and the password of KIVARA_PASSWORD.
"""

from __future__ import annotations

import argparse
import functools
import os
import sys
import threading
import time
from typing import List, Tuple

import tarnlib


def address(text: str) -> Tuple[str, int, tarnlib.Family]:
    host, _, rest = text.partition(":")
    port, _, family = rest.partition(":")
    return host, int(port), tarnlib.Family[family.upper() or "COBALT"]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--recorder", action="append", type=address, required=True)
    parser.add_argument("--camera", type=address, required=True)
    parser.add_argument("--channel", type=int, default=1)
    parser.add_argument("--preset", type=int, required=True)
    parser.add_argument("--user", default="admin")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    password = os.environ.get("KIVARA_PASSWORD")
    if password is None:
        parser.error("set KIVARA_PASSWORD")

    host, port, _ = args.camera
    camera = tarnlib.Device(host, port, user=args.user, password=password, family=tarnlib.Family.CAMERA)
    recorders: List[tarnlib.Device] = []
    moves = threading.Lock()  # one preset move at a time

    def report(name: str, error: tarnlib.DeviceError) -> None:
        print(f"{name}: {error}", file=sys.stderr, flush=True)

    def on_alarm(name: str, event: tarnlib.AlarmEvent) -> None:
        # On the library's thread of that recorder.
        if event.indication != tarnlib.AlarmIndication.ALARM:
            return
        with moves:
            try:
                camera.preset(args.channel, args.preset)
                print(f"alarm on {name} (source {event.source}, message {event.message}, {event.time}): "
                      f"camera channel {args.channel} to preset {args.preset}", flush=True)
            except tarnlib.DeviceError as error:
                print(f"alarm on {name}: the camera did not move: {error}", flush=True)

    try:
        camera.login()
        for host, port, family in args.recorder:
            recorder = tarnlib.Device(host, port, user=args.user, password=password, family=family)
            recorder.login()
            name = f"{family.name.lower()} {host}:{port}"
            recorder.on_alarm = functools.partial(on_alarm, name)
            recorder.on_error = functools.partial(report, name)
            recorders.append(recorder)
        print(f"watching {len(recorders)} recorders for {args.seconds:g} s", flush=True)
        time.sleep(args.seconds)
    except tarnlib.DeviceError as error:
        print(f"alarm_to_preset: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        pass
    finally:
        for device in recorders + [camera]:
            device.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
