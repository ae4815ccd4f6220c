"""Fixtures: one kivara-sim per test process (always stopped, also when a
test fails), devices connected to it and closed after each test, and a
server that accepts connections and never answers."""

from __future__ import annotations

import os
import pathlib
import socket
import threading
from typing import Any, Callable, Iterator, List

import pytest

import tarnlib
from simulator import KivaraSim, SimDevice

ROOT = pathlib.Path(__file__).resolve().parents[2]
SIM_PROGRAM = os.environ.get("KIVARA_SIM", str(ROOT / "build" / "sim" / "kivara-sim"))

# Every family once; the Cobalt has 64 channels and a motion template.
SIM_DEVICES = ["cobalt:CBT-6407", "camera:CM-104", "brisk", "flint", "encoder"]
FAMILIES = {
    "brisk": tarnlib.Family.BRISK,
    "cobalt": tarnlib.Family.COBALT,
    "camera": tarnlib.Family.CAMERA,
    "encoder": tarnlib.Family.ENCODER,
    "flint": tarnlib.Family.FLINT,
}
RECORDERS = ["brisk", "cobalt", "flint"]


@pytest.fixture(scope="session")
def sim() -> Iterator[KivaraSim]:
    simulator = KivaraSim(SIM_PROGRAM, SIM_DEVICES)
    try:
        for recorder in RECORDERS:
            # Searches end at the first status request.
            simulator.command(f"searchpace {recorder} 0 0")
        yield simulator
    finally:
        simulator.close()


Connect = Callable[..., tarnlib.Device]


@pytest.fixture
def connect(sim: KivaraSim) -> Iterator[Connect]:
    """connect("cobalt", login=True, **parameters): a Device of that
    simulated family, closed after the test."""
    made: List[tarnlib.Device] = []

    def make(name: str, login: bool = True, **parameters: Any) -> tarnlib.Device:
        target: SimDevice = sim.device(name)
        options = {"user": "admin", "password": "admin", "family": FAMILIES[name], "timeout": 5}
        options.update(parameters)
        device = tarnlib.Device(target.host, target.port, **options)
        made.append(device)
        if login:
            device.login()
        return device

    yield make
    for device in made:
        device.close()


@pytest.fixture
def silent_server() -> Iterator[int]:
    """A port that accepts connections and never answers."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    accepted: List[socket.socket] = []
    stop = threading.Event()

    def serve() -> None:
        listener.settimeout(0.2)
        while not stop.is_set():
            try:
                accepted.append(listener.accept()[0])
            except socket.timeout:
                continue
            except OSError:
                return

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    try:
        yield listener.getsockname()[1]
    finally:
        stop.set()
        thread.join()
        listener.close()
        for connection in accepted:
            connection.close()


class Relay:
    """A TCP relay in front of a device that can be made to refuse every
    new connection, as a device that has gone away."""

    def __init__(self, port: int) -> None:
        self._target = port
        self._listener = socket.socket()
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(32)
        self.port = int(self._listener.getsockname()[1])
        self.refusing = False
        self._threads: List[threading.Thread] = []
        self._accepting = threading.Thread(target=self._accept, daemon=True)
        self._accepting.start()

    def _accept(self) -> None:
        while True:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            if self.refusing:
                client.close()
                continue
            thread = threading.Thread(target=self._carry, args=(client,), daemon=True)
            thread.start()
            self._threads.append(thread)

    def _carry(self, client: socket.socket) -> None:
        with client, socket.create_connection(("127.0.0.1", self._target)) as device:
            def pump(source: socket.socket, sink: socket.socket) -> None:
                try:
                    while data := source.recv(65536):
                        sink.sendall(data)
                    sink.shutdown(socket.SHUT_WR)
                except OSError:
                    pass

            back = threading.Thread(target=pump, args=(device, client), daemon=True)
            back.start()
            pump(client, device)
            back.join(10)

    def close(self) -> None:
        try:
            self._listener.shutdown(socket.SHUT_RDWR)  # wakes the accept
        except OSError:
            pass
        self._listener.close()
        self._accepting.join(5)
        for thread in self._threads:
            thread.join(5)


@pytest.fixture
def relay(sim: KivaraSim) -> Iterator[Callable[[str], Relay]]:
    made: List[Relay] = []

    def make(family: str) -> Relay:
        made.append(Relay(sim.device(family).port))
        return made[-1]

    yield make
    for r in made:
        r.close()
