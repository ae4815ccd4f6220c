#!/usr/bin/env python3
"""Watches many devices at once with asyncio and prints what happens on
each: alarms, recording, camera connections, automatic modes and errors.

    KIVARA_PASSWORD=... monitor.py HOST:PORT[:FAMILY] ... [--seconds 60]

FAMILY is brisk, cobalt (the default), camera, encoder or flint. A device
that cannot be logged in to is reported and left out.
"""

from __future__ import annotations

import argparse
import asyncio
import datetime
import os
import sys
from typing import List, Optional, Tuple

import tarnlib
import tarnlib.aio


def address(text: str) -> Tuple[str, int, tarnlib.Family]:
    host, _, rest = text.partition(":")
    port, _, family = rest.partition(":")
    return host, int(port), tarnlib.Family[family.upper() or "COBALT"]


def describe(event: tarnlib.aio.Event) -> str:
    if isinstance(event, tarnlib.AlarmEvent):
        return f"alarm {event.indication.name.lower()} (source {event.source}, message {event.message})"
    if isinstance(event, tarnlib.RecordingEvent):
        return f"channel {event.channel} {'recording' if event.recording else 'not recording'}"
    if isinstance(event, tarnlib.CameraEvent):
        return f"channel {event.channel} camera {event.status.name.lower().replace('_', ' ')}"
    if isinstance(event, tarnlib.OperationEvent):
        return f"channel {event.channel} mode {event.status.name.lower()}"
    return f"error: {event.error}"


async def watch(name: str, device: tarnlib.aio.Device) -> None:
    async for event in device.events():
        print(f"{datetime.datetime.now():%H:%M:%S}  {name}  {describe(event)}", flush=True)


async def connect(target: Tuple[str, int, tarnlib.Family], user: str,
                  password: str) -> Optional[Tuple[str, tarnlib.aio.Device]]:
    host, port, family = target
    name = f"{family.name.lower()} {host}:{port}"
    device = tarnlib.aio.Device(host, port, user=user, password=password, family=family)
    try:
        await device.login()
    except tarnlib.DeviceError as error:
        print(f"{name}: not watched: {error}", file=sys.stderr, flush=True)
        await device.close()
        return None
    info = await device.device_info()
    print(f"{name}: {info.model_name}, version {info.version}", flush=True)
    return name, device


async def monitor(targets: List[Tuple[str, int, tarnlib.Family]], user: str, password: str,
                  seconds: float) -> int:
    connected = [c for c in await asyncio.gather(*(connect(t, user, password) for t in targets)) if c]
    watchers = [asyncio.create_task(watch(name, device)) for name, device in connected]
    try:
        await asyncio.sleep(seconds)
    finally:
        for task in watchers:
            task.cancel()
        await asyncio.gather(*watchers, return_exceptions=True)
        for _, device in connected:
            await device.logout()
            await device.close()
    return 0 if connected else 1


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("devices", nargs="+", type=address)
    parser.add_argument("--user", default="admin")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    password = os.environ.get("KIVARA_PASSWORD")
    if password is None:
        parser.error("set KIVARA_PASSWORD")
    try:
        return asyncio.run(monitor(args.devices, args.user, password, args.seconds))
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main())
