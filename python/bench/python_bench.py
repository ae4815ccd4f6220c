#!/usr/bin/env python3
"""The Python package's figures, side by side in one run:

1. what a call through the binding costs over the same call made from C++
   (a call that sends nothing, GetCamOperationStatus, and one status
   request, GetAlarmStatus);
2. a status poll (the recorder's alarm indication: one GET of its status
   page, the value read from the answer) through tarnlib against the same
   poll written with requests and with urllib.

    taskset -c 5 python3 python/bench/python_bench.py --build build --sim-cpus 6,7

kivara-sim (one Cobalt recorder) runs on the --sim-cpus, this process where
it is started. Prints a Markdown table.
"""

from __future__ import annotations

import argparse
import os
import pathlib
import re
import statistics
import subprocess
import sys
import time
import urllib.request
from typing import Callable, List, Tuple

LISTING = re.compile(r"listening on ([\d.]+):(\d+)")


def best_of(repeats: int, count: int, call: Callable[[], object]) -> Tuple[float, float]:
    """Median and best seconds per call over `repeats` runs of `count`."""
    runs = []
    for _ in range(repeats):
        start = time.perf_counter()
        for _ in range(count):
            call()
        runs.append((time.perf_counter() - start) / count)
    return statistics.median(runs), min(runs)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build folder")
    parser.add_argument("--sim-cpus", default="6,7", help="cores for kivara-sim (taskset -c)")
    parser.add_argument("--calls", type=int, default=200000, help="calls that send nothing, per run")
    parser.add_argument("--polls", type=int, default=2000, help="status polls per run")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    sys.path[:0] = [str(build / "python"), str(build / "python" / "bench")]
    import requests  # Debian: python3-requests

    import tarnlib
    import tarnlib_probe

    sim = subprocess.Popen(["taskset", "-c", args.sim_cpus, str(build / "sim" / "kivara-sim"), "--device",
                            "cobalt:CBT-6407", "--no-input"], stdout=subprocess.PIPE, text=True)
    try:
        assert sim.stdout is not None
        found = None
        while found is None:
            line = sim.stdout.readline()
            if not line:
                raise RuntimeError("kivara-sim did not start")
            found = LISTING.search(line)
        host, port = found.group(1), int(found.group(2))
        rows: List[Tuple[str, float, float]] = []

        def measure(name: str, count: int, call: Callable[[], object]) -> float:
            median, best = best_of(args.repeat, count, call)
            rows.append((name, median, best))
            return median

        device = tarnlib.Device(host, port, user="admin", password="admin", family=tarnlib.Family.COBALT)
        device.login()
        session = device._session
        family = int(tarnlib.Family.COBALT)

        # 1. The binding over the C++ call.
        cpp = [tarnlib_probe.time_calls(host, port, family, "GetCamOperationStatus", args.calls)
               for _ in range(args.repeat)]
        rows.append(("C++ GetCamOperationStatus", statistics.median(cpp), min(cpp)))
        raw = measure("_tarnlib.Session.get_cam_operation_status", args.calls,
                      lambda: session.get_cam_operation_status(1))
        full = measure("tarnlib.Device.operation_status", args.calls, lambda: device.operation_status(1))
        cpp_poll = [tarnlib_probe.time_calls(host, port, family, "GetAlarmStatus", args.polls)
                    for _ in range(args.repeat)]
        rows.append(("C++ GetAlarmStatus", statistics.median(cpp_poll), min(cpp_poll)))

        # 2. The status poll three ways.
        poll = measure("tarnlib.Device.alarm_status", args.polls, device.alarm_status)
        url = f"http://{host}:{port}/cgi-bin/status.cgi?UID={device.uid}&HTML=sdk_status.html&TEMP=%d"
        indication = re.compile(r"ALARMIND:(\d+)")

        def read(text: str) -> int:
            value = indication.search(text)
            if value is None:
                raise RuntimeError("no ALARMIND in the answer")
            return int(value.group(1))

        with requests.Session() as http:
            http.auth = ("admin", "admin")
            kept = measure("requests.Session.get (kept connection)", args.polls,
                           lambda: read(http.get(url % time.time()).text))
        fresh = measure("requests.get (a connection each)", args.polls,
                        lambda: read(requests.get(url % time.time(), auth=("admin", "admin")).text))
        passwords = urllib.request.HTTPPasswordMgrWithPriorAuth()
        passwords.add_password(None, f"http://{host}:{port}/", "admin", "admin", is_authenticated=True)
        opener = urllib.request.build_opener(urllib.request.HTTPBasicAuthHandler(passwords))

        def with_urllib() -> int:
            with opener.open(url % time.time()) as answer:
                return read(answer.read().decode("latin-1"))

        plain = measure("urllib.request (a connection each)", args.polls, with_urllib)
        device.close()
    finally:
        sim.terminate()
        sim.wait(10)

    print(f"Python {sys.version.split()[0]} ({sys.executable}), tarnlib {tarnlib.__version__}, "
          f"requests {requests.__version__}; this process on CPUs {sorted(os.sched_getaffinity(0))}, "
          f"kivara-sim on {args.sim_cpus}; median and best of {args.repeat} runs")
    print()
    print("| call | median µs | best µs |")
    print("|---|---:|---:|")
    for name, median, best in rows:
        print(f"| {name} | {median * 1e6:.2f} | {best * 1e6:.2f} |")
    print()
    print(f"binding over C++ (no request): raw {(raw - statistics.median(cpp)) * 1e6:.2f} µs, "
          f"with the IntEnum {(full - statistics.median(cpp)) * 1e6:.2f} µs per call")
    print(f"status poll: tarnlib {poll * 1e6:.0f} µs (C++ {statistics.median(cpp_poll) * 1e6:.0f} µs); "
          f"requests.Session {kept / poll:.1f}x, requests.get {fresh / poll:.1f}x, urllib {plain / poll:.1f}x "
          "as long as tarnlib")
    return 0


if __name__ == "__main__":
    sys.exit(main())
