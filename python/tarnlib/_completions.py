"""Asynchronous operations that the library runs on its own threads.

The library completes every asynchronous operation of a kind through one
callback and tells only the channel (camera operations, recording) or
nothing else (alarm operations), so the waiting calls queue per kind and
channel and each completion ends the oldest waiting call of its queue; a
search's completion names its container (the extension keeps them in
order). The failure a worker met arrives with its completion; the session
counters tell whether a stop ended the operation and whether the library
had stopped passing background errors on (after a lost status poll), in
which case a completion without failure does not mean success.
"""

from __future__ import annotations

import asyncio
import collections
import threading
import weakref
from typing import Deque, Dict, List, Optional, Tuple

from . import _tarnlib
from .errors import Cancelled, DeviceError, SessionEnded, _from_failure

# The kinds as the extension numbers them.
CAM_OPERATION = 0
ALARM_OPERATION = 1
REC_CONTROL = 2
SEARCH = 3
SEARCH_EX = 4

Failure = Optional[Tuple[int, str]]


def key_of(kind: int, channel: int, token: int) -> Tuple[int, int]:
    if kind in (CAM_OPERATION, REC_CONTROL):
        return (kind, channel)
    if kind in (SEARCH, SEARCH_EX):
        return (kind, token)
    return (kind, 0)


class Waiter:
    """One operation started with the library's asynchronous flag."""

    def __init__(self, session: _tarnlib.Session, kind: int, channel: int = 0, token: int = 0) -> None:
        """channel: of a camera operation or recording control; token: of a
        search's container."""
        self.kind = kind
        self.key = key_of(kind, channel, token)
        self.counts = kind in (SEARCH, SEARCH_EX)
        self._losses = session.losses
        self._stops = session.stops
        self.cancel_requested = False

    def outcome(self, session: Optional[_tarnlib.Session], argument: int, failure: Failure) -> Tuple[int, Optional[DeviceError]]:
        """The result (the completion's argument) or the error, on the
        library's thread."""
        stopped = session is None or session.stops != self._stops
        if failure is not None:
            return argument, _from_failure(failure[0], failure[1], stopped)
        if stopped and self.counts:
            # A search that a stop ended reports success with what it read.
            return argument, Cancelled(0, "the search was ended by stop(), logout() or close()")
        lost = session is None or session.losses != self._losses
        if lost and not (self.counts and argument > 0):
            return argument, SessionEnded(
                0, "the device stopped answering while the operation ran; whether it succeeded is unknown")
        return argument, None

    def finish(self, argument: int, error: Optional[DeviceError]) -> None:
        raise NotImplementedError


class ThreadWaiter(Waiter):
    """Waited for by a Python thread; the wait can be interrupted (Ctrl-C)."""

    def __init__(self, session: _tarnlib.Session, kind: int, channel: int = 0, token: int = 0) -> None:
        super().__init__(session, kind, channel, token)
        self._done = threading.Event()
        self._argument = 0
        self._error: Optional[DeviceError] = None

    def finish(self, argument: int, error: Optional[DeviceError]) -> None:
        self._argument, self._error = argument, error
        self._done.set()

    def wait(self, timeout: Optional[float] = None) -> bool:
        return self._done.wait(timeout)

    def result(self) -> int:
        if self._error is not None:
            raise self._error
        return self._argument


class FutureWaiter(Waiter):
    """Awaited in an event loop."""

    def __init__(self, session: _tarnlib.Session, kind: int, channel: int = 0, token: int = 0) -> None:
        super().__init__(session, kind, channel, token)
        self.loop = asyncio.get_running_loop()
        self.future: asyncio.Future[int] = self.loop.create_future()

    def finish(self, argument: int, error: Optional[DeviceError]) -> None:
        def settle() -> None:
            if self.future.done():
                return
            if error is not None:
                self.future.set_exception(error)
            else:
                self.future.set_result(argument)

        try:
            self.loop.call_soon_threadsafe(settle)
        except RuntimeError:
            pass  # the loop has closed: nobody waits any more


class Completions:
    """The session's completion callable: ends the oldest waiter of the
    completed operation's queue."""

    def __init__(self, session: _tarnlib.Session) -> None:
        self._session = weakref.ref(session)
        self._lock = threading.Lock()
        self._queues: Dict[Tuple[int, int], Deque[Waiter]] = collections.defaultdict(collections.deque)

    def expect(self, waiter: Waiter) -> None:
        """Before the call that starts the operation: its completion may come
        before that call has returned."""
        with self._lock:
            self._queues[waiter.key].append(waiter)

    def discard(self, waiter: Waiter) -> None:
        """The call that was to start the operation failed."""
        with self._lock:
            queue = self._queues.get(waiter.key)
            if queue is not None and waiter in queue:
                queue.remove(waiter)

    def searches(self) -> List[Waiter]:
        with self._lock:
            return [w for key, queue in self._queues.items() if key[0] in (SEARCH, SEARCH_EX) for w in queue]

    def __call__(self, kind: int, argument: int, failure: Failure, token: int) -> None:
        key = key_of(kind, argument, token)
        with self._lock:
            queue = self._queues.get(key)
            waiter = queue.popleft() if queue else None
        if waiter is None:
            return
        argument, error = waiter.outcome(self._session(), argument, failure)
        waiter.finish(argument, error)

    def __repr__(self) -> str:
        return "<tarnlib completions>"

