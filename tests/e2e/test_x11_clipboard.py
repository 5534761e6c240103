#!/usr/bin/env python3
"""End-to-end tests of the X11 clipboard that fuzeki serves itself, on a
private Xvfb, with other programs on the desktop that take the clipboard
over (xclipboard, a clipboard manager), with no clipboard program on the
search path, and with a signal in the middle of the hand-over (a record too
long for one request: ClipboardHandOverTest in test_fuzeki.py).

Usage: FUZEKI_BINARY=/path/to/fuzeki python3 test_x11_clipboard.py [-v]
"""

import os
import pty
import signal
import shutil
import subprocess
import unittest
from pathlib import Path

from support.end_to_end import (COPIED, FAILED, PROMPT, SENTINEL, EndToEndTest, StreamReader,
                                command_name, expected_record)
from support.waiting import TIMEOUT, wait_until

RECORD = "without_comments.kif"


class X11ClipboardTest(EndToEndTest):
    """fuzeki owns the CLIPBOARD selection and leaves a process of its own to
    serve it; no xclip or xsel is on its search path."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for program in ("xclipboard", "parcellite"):
            if shutil.which(program) is None:
                raise RuntimeError(f"missing program for the X11 clipboard tests: {program}")

    def bare_path(self):
        return self.tools("bare", ["cat"])

    def run_page(self, page="without_comments.html", **kwargs):
        kwargs.setdefault("path", self.bare_path())
        return self.run_in_terminal([self.page(page)], **kwargs)

    def start_program(self, argv, extra=None):
        """Starts a desktop program for this test (stopped after it)."""
        log = open(Path(self.temp.name) / (Path(argv[0]).name + ".log"), "ab")
        self.addCleanup(log.close)
        process = subprocess.Popen(argv, env=self.environment(extra=extra),
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   start_new_session=True)
        self.addCleanup(process.wait)  # stopped by tearDown, which runs first
        return process

    def assert_copied_and_kept(self, run, record, keep=()):
        self.assertEqual((run.code, run.stderr), (0, COPIED), run)
        self.assertEqual(self.clipboard_cp932(), record)
        self.wait_until_settled(keep)
        self.assertEqual(self.clipboard_cp932(), record, "the clipboard changed after the run")

    def wait_until_owned_by(self, program):
        self.assertTrue(wait_until(lambda: self.clipboard_program() == program),
                        f"{program} does not own the clipboard: {self.describe_x11()}")

    def test_no_clipboard_program_is_needed(self):
        self.set_clipboard(SENTINEL)
        run = self.run_page("with_comments.html", answer="y\n")
        self.assertEqual((run.code, run.stderr), (0, PROMPT + COPIED), run)
        self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_yes.kif"))

    def test_every_run_is_copied_with_xclipboard_taking_the_clipboard_over(self):
        # xclipboard takes CLIPBOARD back from every new owner at once, once
        # it has read what the new owner holds.
        self.set_clipboard(SENTINEL)
        xclipboard = self.start_program(["xclipboard"], extra={"LANG": "C.UTF-8",
                                                               "LC_ALL": "C.UTF-8"})
        self.wait_until_owned_by("xclipboard")
        for attempt in range(10):
            with self.subTest(attempt=attempt):
                self.set_clipboard(SENTINEL + str(attempt).encode())
                self.wait_until_owned_by("xclipboard")
                self.assert_copied_and_kept(self.run_page(), expected_record(RECORD),
                                            keep={xclipboard.pid})
                self.wait_until_owned_by("xclipboard")
        self.assertIsNone(xclipboard.poll(), "xclipboard ended")

    def test_every_run_is_copied_with_a_clipboard_manager(self):
        home = Path(self.temp.name) / "parcellite-home"
        home.mkdir(exist_ok=True)
        self.set_clipboard(SENTINEL)
        manager = self.start_program(["parcellite", "--no-icon"],
                                     extra={"HOME": str(home), "XDG_CONFIG_HOME": str(home),
                                            "XDG_DATA_HOME": str(home)})
        # Its history, written once it has read the clipboard the first time.
        history = home / "parcellite" / "history"
        self.assertTrue(wait_until(lambda: history.exists() and b"sentinel" in history.read_bytes()
                                   or manager.poll() is not None), "parcellite did not start")
        self.assertIsNone(manager.poll(), "parcellite ended")
        for attempt in range(5):
            with self.subTest(attempt=attempt):
                self.set_clipboard(SENTINEL + str(attempt).encode())
                self.assert_copied_and_kept(self.run_page(), expected_record(RECORD),
                                            keep={manager.pid})

    def test_the_record_stays_when_the_program_and_its_terminal_are_gone(self):
        self.set_clipboard(SENTINEL)
        run = self.run_page()
        self.assertEqual(run.code, 0, run)
        self.wait_until_settled()
        left = self.mark.processes()
        self.assertEqual([command_name(pid) for pid in left], ["fuzeki"],
                         "one process of fuzeki's serves the record")
        self.assertEqual(self.clipboard_cp932(), expected_record(RECORD))
        # Another owner takes over, and what served the record goes.
        self.set_clipboard(SENTINEL)
        self.assertTrue(self.wait_until_clipboard(SENTINEL))

    def traced(self, delay_us):
        """A command that runs fuzeki with its fork (the start of the serving
        process, while the selection is already ours) held back."""
        return [shutil.which("strace"), "-qq", "-o", "/dev/null", "-e", "trace=clone",
                "-e", f"inject=clone:delay_enter={delay_us}"]

    def held_in_fork(self, tracer):
        """The process id of fuzeki, strace's child, once it waits in its
        fork (the clone system call, number 56 on x86-64)."""
        def in_fork():
            children = Path(f"/proc/{tracer}/task/{tracer}/children").read_text().split()
            if children:
                try:
                    call = Path(f"/proc/{children[0]}/syscall").read_text().split()
                except OSError:
                    call = []
                if call and call[0] == "56":
                    return int(children[0])
            return None
        fuzeki = wait_until(in_fork)
        self.assertIsNotNone(fuzeki, "fuzeki never reached its fork")
        return fuzeki

    def test_a_signal_during_the_hand_over_lets_it_complete(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                self.set_clipboard(SENTINEL)
                process = subprocess.Popen(
                    self.traced(1500000) + [os.environ["FUZEKI_BINARY"],
                                            self.page("without_comments.html")],
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    env=self.environment(path=self.bare_path() + ":/usr/bin",
                                         extra=self.without_leak_check()),
                    start_new_session=True)
                fuzeki = self.held_in_fork(process.pid)
                os.kill(fuzeki, sig)
                out, err = process.communicate(timeout=TIMEOUT)
                # The hand-over completed before the signal was taken, and
                # the signal ended the run right after it.
                self.assertNotIn(COPIED, err)
                self.assertEqual(self.clipboard_cp932(), expected_record(RECORD), err)
                self.wait_until_settled()
                self.assertEqual(self.clipboard_cp932(), expected_record(RECORD))

    def test_a_signal_before_the_hand_over_leaves_the_clipboard(self):
        self.set_clipboard(SENTINEL)
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        process = subprocess.Popen(
            [os.environ["FUZEKI_BINARY"], self.page("with_comments.html")], stdin=slave,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=self.environment(path=self.bare_path()), start_new_session=True)
        os.close(slave)
        err = StreamReader(process.stderr)
        # It waits for the answer to the question, the display checked.
        self.assertTrue(err.wait_for(PROMPT), err.data)
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=TIMEOUT)
        process.stdout.close()
        err.finish()
        self.assertEqual(process.returncode, -signal.SIGTERM)
        self.wait_until_settled()
        self.assertEqual(self.clipboard_bytes(), SENTINEL)

    def test_started_with_standard_input_closed(self):
        # The connection then gets a low descriptor number, which the
        # serving process must not give to /dev/null.
        self.set_clipboard(SENTINEL)
        done = subprocess.run(
            ["/bin/sh", "-c", 'exec "$0" "$1" <&-', os.environ["FUZEKI_BINARY"],
             self.page("without_comments.html")],
            capture_output=True, env=self.environment(path=self.bare_path()), timeout=TIMEOUT)
        self.assertEqual(done.returncode, 0, done)
        self.wait_until_settled()
        self.assertEqual(self.clipboard_cp932(), expected_record(RECORD))

    def test_a_failing_page_leaves_the_clipboard(self):
        self.set_clipboard(SENTINEL)
        run = self.run_page("no_moves.html")
        self.assertEqual((run.code, run.stderr[-len(FAILED):]), (1, FAILED))
        self.assertEqual(self.clipboard_bytes(), SENTINEL)


if __name__ == "__main__":
    unittest.main()
