"""Waiting for an event with a deadline, never for a fixed time."""

import time
from pathlib import Path

TIMEOUT = 30  # seconds for anything that should take well under one
POLL = 0.02  # seconds between two looks at what cannot be waited on directly


def wait_until(probe, timeout=TIMEOUT):
    """Calls `probe` until it returns something true and returns that, or
    returns the last false value once `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(POLL)


def still_running(pid):
    """Whether process `pid` exists and has not ended (a zombie has)."""
    try:
        return process_state(pid) != "Z"
    except OSError:
        return False


def process_state(pid):
    return _status_fields(pid)[0]


def parent_of(pid):
    return int(_status_fields(pid)[1])


def _status_fields(pid):
    """The fields of /proc/PID/stat after the command name."""
    return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
