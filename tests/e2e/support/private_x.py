"""What the end-to-end tests share: a private Xvfb display, and marking every
process a test class starts so that whatever it leaves running can be found
and stopped."""

import ctypes
import os
import select
import signal
import subprocess
import time
import uuid
from pathlib import Path

from support.waiting import wait_until

MARK_VARIABLE = "FUZEKI_E2E_MARK"


def stop_with_parent():
    """In a child before exec: have the kernel end it when the test ends,
    even when the test itself is killed."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class PrivateDisplay:
    """An Xvfb server on a display number of its own choice.

    It never resets: a server that resets once its last client has gone
    refuses a client that connects before it has seen that client go ("Can't
    open display"), as the first one of a test does right after the last one
    of the test before was stopped."""

    def __init__(self, env=None, timeout=30):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
             "-screen", "0", "1024x768x24"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, env=env, start_new_session=True,
            preexec_fn=stop_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + timeout
        try:
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                    raise RuntimeError("Xvfb did not report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb ended before reporting its display")
                number += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.name = ":" + number.decode().strip()

    def stop(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()


class ProcessMark:
    """A mark put into the environment of everything a test class starts."""

    def __init__(self):
        self.value = uuid.uuid4().hex

    def apply(self, env):
        env[MARK_VARIABLE] = self.value
        return env

    def processes(self):
        needle = f"{MARK_VARIABLE}={self.value}".encode()
        found = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                environ = (entry / "environ").read_bytes()
            except OSError:
                continue
            if needle in environ.split(b"\0"):
                found.append(int(entry.name))
        return found

    def stop_all(self):
        for sig in (signal.SIGTERM, signal.SIGKILL):
            pids = self.processes()
            if not pids:
                return
            for pid in pids:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            wait_until(lambda: not self.processes(), timeout=5)
