"""kivara-sim as a child process for the tests: its devices' ports, its
console commands and the requests each device received."""

from __future__ import annotations

import ctypes
import queue
import re
import signal
import subprocess
import threading
import urllib.error
import urllib.request
from typing import Dict, List, Optional

_LISTING = re.compile(r"^device (\d+): (\w+) (\S+), (\d+) channels?, listening on ([\d.]+):(\d+)$")
_PR_SET_PDEATHSIG = 1


def _die_with_parent() -> None:
    # A test run that is killed takes its simulator with it.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


class SimDevice:
    def __init__(self, number: int, family: str, model: str, channels: int, host: str, port: int) -> None:
        self.number, self.family, self.model, self.channels = number, family, model, channels
        self.host, self.port = host, port


class KivaraSim:
    """Starts kivara-sim with the devices given ("cobalt", "camera:CM-104",
    ...) and stops it in close(), which the fixture always calls."""

    def __init__(self, program: str, devices: List[str], *extra: str) -> None:
        args = [program]
        for device in devices:
            args += ["--device", device]
        args += list(extra)
        self._process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, text=True, bufsize=1,
                                         preexec_fn=_die_with_parent)
        self._lines: "queue.Queue[Optional[str]]" = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self._lock = threading.Lock()
        self._marks = 0
        self.devices: Dict[str, SimDevice] = {}
        self.by_number: Dict[int, SimDevice] = {}
        try:
            while True:
                line = self._line(10)
                if line.startswith("Type \"help\""):
                    break
                found = _LISTING.match(line)
                if found:
                    number, family, model, channels, host, port = found.groups()
                    device = SimDevice(int(number), family, model, int(channels), host, int(port))
                    self.by_number[device.number] = device
                    self.devices.setdefault(family, device)
        except BaseException:
            self.close()
            raise

    def _read(self) -> None:
        assert self._process.stdout is not None
        for line in self._process.stdout:
            self._lines.put(line.rstrip("\n"))
        self._lines.put(None)

    def _line(self, timeout: float) -> str:
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            raise TimeoutError("kivara-sim did not answer") from None
        if line is None:
            raise RuntimeError("kivara-sim has ended")
        return line

    def device(self, family: str) -> SimDevice:
        """The first device of a family."""
        return self.devices[family]

    def command(self, line: str) -> str:
        """Runs a console command and returns what it printed."""
        with self._lock:
            self._marks += 1
            # An unknown command that names device 1 echoes itself: the end
            # of the reply.
            mark = f"sync 1 {self._marks}"
            assert self._process.stdin is not None
            self._process.stdin.write(f"{line}\n{mark}\n")
            self._process.stdin.flush()
            out: List[str] = []
            while True:
                text = self._line(10)
                if mark in text:
                    return "\n".join(out)
                out.append(text)

    def mark(self, device: SimDevice) -> str:
        """Sends a request of the test's own to a device, so that requests()
        can tell what came after it."""
        self._marks += 1
        path = f"/cgi-bin/test-mark?n={self._marks}"
        try:
            urllib.request.urlopen(f"http://{device.host}:{device.port}{path}", timeout=5).close()
        except urllib.error.HTTPError:
            pass
        return path

    def requests(self, device: SimDevice, since: Optional[str] = None) -> List[str]:
        """The paths the device received (password values as ***), after the
        mark given."""
        lines = [line.split(" ", 1)[1] for line in self.command(f"log {device.number} 100").splitlines()
                 if line.startswith("GET ")]
        if since is not None:
            lines = lines[len(lines) - lines[::-1].index(since):] if since in lines else []
        return lines

    def close(self) -> None:
        if self._process.poll() is None:
            try:
                assert self._process.stdin is not None
                self._process.stdin.write("quit\n")
                self._process.stdin.flush()
                self._process.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                self._process.kill()
                self._process.wait()
        if self._process.stdin is not None:
            self._process.stdin.close()
        self._reader.join(5)
        if self._process.stdout is not None:
            self._process.stdout.close()
