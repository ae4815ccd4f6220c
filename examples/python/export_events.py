#!/usr/bin/env python3
"""Writes one day's recorded events of a recorder as CSV.

    KIVARA_PASSWORD=... export_events.py HOST PORT 2026-01-10 [--family cobalt] [--channels 1,2] [-o day.csv]
"""

from __future__ import annotations

import argparse
import csv
import datetime
import os
import sys
from typing import List, Optional, TextIO

import tarnlib


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("host")
    parser.add_argument("port", type=int)
    parser.add_argument("day", type=datetime.date.fromisoformat)
    parser.add_argument("--family", default="cobalt", choices=["brisk", "cobalt", "flint"])
    parser.add_argument("--channels", help="comma-separated channel numbers (default: all)")
    parser.add_argument("--user", default="admin")
    parser.add_argument("-o", "--output", help="file to write (default: standard output)")
    args = parser.parse_args()
    password = os.environ.get("KIVARA_PASSWORD")
    if password is None:
        parser.error("set KIVARA_PASSWORD")
    channels: Optional[List[int]] = [int(c) for c in args.channels.split(",")] if args.channels else None
    start = datetime.datetime.combine(args.day, datetime.time())
    end = start + datetime.timedelta(days=1) - datetime.timedelta(seconds=1)

    try:
        with tarnlib.Device(args.host, args.port, user=args.user, password=password,
                            family=tarnlib.Family[args.family.upper()]) as recorder:
            found = recorder.search(start, end, channels)
    except tarnlib.DeviceError as error:
        print(f"export_events: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:  # the search has been cancelled
        return 130

    out: TextIO = open(args.output, "w", newline="") if args.output else sys.stdout
    try:
        writer = csv.writer(out)
        writer.writerow(["start", "end", "duration_s", "channel", "kind", "event", "area"])
        for item in sorted(found, key=lambda item: item.start):
            writer.writerow([item.start, item.end, item.duration, item.channel, item.kind, item.event, item.area])
    finally:
        if out is not sys.stdout:
            out.close()
    print(f"{len(found)} events of {args.day}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
