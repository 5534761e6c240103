#!/usr/bin/env python3
"""End-to-end tests of the real fuzeki binary on a private X display.

Every test class starts its own Xvfb and stops it again, together with every
process the class started (fuzeki, dialogs, the clipboard servers that xclip
leaves behind). The records are read back from the CLIPBOARD selection with
xclip, turned back into CP932 and compared byte for byte with the expected
records in data/ (see data/make_pages.py).

Usage: FUZEKI_BINARY=/path/to/fuzeki python3 test_fuzeki.py [-v] [TestClass]
"""

import os
import pty
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

from private_x import PrivateDisplay, ProcessMark

HERE = Path(__file__).resolve().parent
DATA = HERE / "data"
EXAMPLES = HERE.parent.parent / "examples"
FUZEKI = os.environ.get("FUZEKI_BINARY", "")

TOOLS = ("Xvfb", "xclip", "xdotool", "zenity")
TIMEOUT = 30  # seconds for anything that should take well under one

PROMPT = "Fuzeki: コメントを出力しますか? [y/N] ".encode()
COPIED = "Fuzeki: 棋譜をクリップボードにコピーしました.\n".encode()
FAILED = "Fuzeki: 正しく処理されませんでした.\n".encode()
WRONG_ARGUMENT = "Fuzeki: プログラムアイコンに HTML ファイルをドラッグ＆ドロップしてください.\n".encode()
CANNOT_OPEN = "Fuzeki: ファイル指定に誤りがあります.\n".encode()

SENTINEL = "sentinel ☆ 前からあった内容\r\n".encode()


def expected_record(name, folder=DATA):
    return (folder / name).read_bytes()


class EndToEndTest(unittest.TestCase):
    """Starts a private display for the class; helpers to run fuzeki on it."""

    @classmethod
    def setUpClass(cls):
        if not FUZEKI or not os.access(FUZEKI, os.X_OK):
            raise RuntimeError("set FUZEKI_BINARY to the fuzeki executable")
        # Everything this class starts carries the mark in its environment,
        # so that whatever it leaves running can be found and stopped.
        cls.mark = ProcessMark()
        cls.display = None
        # Class cleanups run even when this method fails half-way.
        cls.addClassCleanup(cls.stop_everything)
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        if missing:
            raise RuntimeError("missing programs for the end-to-end tests: " + " ".join(missing))
        cls.display = PrivateDisplay(timeout=TIMEOUT)
        cls.temp = tempfile.TemporaryDirectory(prefix="fuzeki-e2e-")
        cls.addClassCleanup(cls.temp.cleanup)

    @classmethod
    def stop_everything(cls):
        if cls.display is not None:
            cls.display.stop()
        cls.mark.stop_all()
        left = cls.mark.processes()
        if left:
            raise RuntimeError(f"processes left running: {left}")

    def tearDown(self):
        self.mark.stop_all()


    def environment(self, display=True, path=None):
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DISPLAY", "LANGUAGE", "XAUTHORITY")}
        self.mark.apply(env)
        env["LC_ALL"] = "C.UTF-8"  # English button labels and their mnemonics
        env["NO_AT_BRIDGE"] = "1"
        if display:
            env["DISPLAY"] = self.display.name
        if path is not None:
            env["PATH"] = path
        return env

    # The clipboard, through xclip like a user's tools would.

    def set_clipboard(self, data):
        subprocess.run(["xclip", "-selection", "clipboard", "-in"], input=data, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=self.environment(), timeout=TIMEOUT)
        self.assertEqual(self.clipboard_bytes(), data)

    def clipboard_bytes(self):
        return subprocess.run(["xclip", "-selection", "clipboard", "-o"], check=True,
                              capture_output=True, env=self.environment(),
                              timeout=TIMEOUT).stdout

    def clipboard_cp932(self):
        return self.clipboard_bytes().decode("utf-8").encode("cp932")

    # Paths.

    def page(self, name):
        return str(DATA / name)

    def long_name(self, length):
        """A file path of exactly `length` bytes that exists."""
        prefix = self.temp.name + "/"
        path = prefix + "p" * (length - len(prefix))
        Path(path).write_bytes(DATA.joinpath("without_comments.html").read_bytes())
        self.assertEqual(len(path.encode()), length)
        return path


class Run:
    """What a finished fuzeki run gave."""

    def __init__(self, code, stdout, stderr):
        self.code, self.stdout, self.stderr = code, stdout, stderr

    def __repr__(self):
        return f"Run(code={self.code}, stdout={self.stdout!r}, stderr={self.stderr!r})"


class StreamReader(threading.Thread):
    """Collects what a pipe gives until its end."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream, self.data, self.lock = stream, b"", threading.Lock()
        self.start()

    def run(self):
        for chunk in iter(lambda: self.stream.read1(4096), b""):
            with self.lock:
                self.data += chunk

    def wait_for(self, needle, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            finished = not self.is_alive()
            with self.lock:
                if needle in self.data:
                    return True
            if finished:
                return False
            time.sleep(0.02)
        return False

    def finish(self):
        self.join(TIMEOUT)
        self.stream.close()
        return self.data


class TerminalRunTest(EndToEndTest):
    """Started from a terminal: boxes are lines on standard error and the
    question is answered by typing into a pseudo-terminal."""

    def run_in_terminal(self, args, answer=None, display=True, preexec_fn=None):
        master, slave = pty.openpty()
        try:
            process = subprocess.Popen([FUZEKI] + args, stdin=slave, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=self.environment(display),
                                       start_new_session=True, preexec_fn=preexec_fn)
        finally:
            os.close(slave)
        try:
            out = StreamReader(process.stdout)
            err = StreamReader(process.stderr)
            if answer is not None:
                self.assertTrue(err.wait_for(PROMPT), f"no question asked: {err.data!r}")
                if answer == "":
                    os.close(master)  # end of input
                    master = None
                else:
                    os.write(master, answer.encode())
            code = process.wait(timeout=TIMEOUT)
            return Run(code, out.finish(), err.finish())
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            if master is not None:
                os.close(master)

    def test_comments_answered_yes(self):
        self.set_clipboard(SENTINEL)
        run = self.run_in_terminal([self.page("with_comments.html")], answer="y\n")
        self.assertEqual((run.code, run.stdout, run.stderr), (0, b"", PROMPT + COPIED))
        self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_yes.kif"))

    def test_comments_answered_no(self):
        for answer in ("n\n", "\n", "yeah\n", ""):
            with self.subTest(answer=answer):
                self.set_clipboard(SENTINEL)
                run = self.run_in_terminal([self.page("with_comments.html")], answer=answer)
                newline = b"\n" if answer == "" else b""
                self.assertEqual((run.code, run.stderr), (0, PROMPT + newline + COPIED))
                self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_no.kif"))

    def test_yes_in_any_case(self):
        for answer in ("YES\n", " Yes \r\n"):
            with self.subTest(answer=answer):
                run = self.run_in_terminal([self.page("with_comments.html")], answer=answer)
                self.assertEqual(run.code, 0, run)
                self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_yes.kif"))

    def test_page_without_comments_asks_nothing(self):
        run = self.run_in_terminal([self.page("without_comments.html")])
        self.assertEqual((run.code, run.stdout, run.stderr), (0, b"", COPIED))
        self.assertEqual(self.clipboard_cp932(), expected_record("without_comments.kif"))

    def test_record_stays_on_the_clipboard(self):
        run = self.run_in_terminal([self.page("without_comments.html")])
        self.assertEqual(run.code, 0, run)
        time.sleep(1)
        for _ in range(2):
            self.assertEqual(self.clipboard_cp932(), expected_record("without_comments.kif"))

    def test_example_page(self):
        run = self.run_in_terminal([str(EXAMPLES / "game.html")], answer="yes\n")
        self.assertEqual((run.code, run.stderr), (0, PROMPT + COPIED))
        self.assertEqual(self.clipboard_cp932(), expected_record("game.kif", EXAMPLES))

    def test_example_page_saved_as_utf8(self):
        # As an editor saves it: converted, the charset declaration left as it
        # was; also with a byte-order mark and with the declaration changed.
        original = (EXAMPLES / "game.html").read_bytes()
        utf8 = subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8"], input=original,
                              capture_output=True, check=True, timeout=TIMEOUT).stdout
        self.assertIn(b"charset=Shift_JIS", utf8)
        run = self.run_in_terminal([str(EXAMPLES / "game.html")], answer="yes\n")
        self.assertEqual(run.code, 0, run)
        from_original = self.clipboard_bytes()
        forms = {"utf8": utf8, "byte_order_mark": b"\xef\xbb\xbf" + utf8,
                 "declared_utf8": utf8.replace(b"charset=Shift_JIS", b"charset=UTF-8")}
        for form, data in forms.items():
            with self.subTest(form=form):
                self.set_clipboard(SENTINEL)
                page = Path(self.temp.name) / f"game-{form}.html"
                page.write_bytes(data)
                run = self.run_in_terminal([str(page)], answer="yes\n")
                self.assertEqual((run.code, run.stderr), (0, PROMPT + COPIED))
                self.assertEqual(self.clipboard_bytes(), from_original)
                self.assertEqual(self.clipboard_cp932(), expected_record("game.kif", EXAMPLES))

    def test_failing_pages_leave_the_clipboard_untouched(self):
        for page, answer in (("no_moves.html", None), ("bad_comment_number.html", "y\n"),
                             ("bad_comment_number.html", "n\n")):
            with self.subTest(page=page, answer=answer):
                self.set_clipboard(SENTINEL)
                run = self.run_in_terminal([self.page(page)], answer=answer)
                asked = PROMPT if answer else b""
                self.assertEqual((run.code, run.stdout, run.stderr), (1, b"", asked + FAILED))
                self.assertEqual(self.clipboard_bytes(), SENTINEL)

    def test_wrong_argument_count(self):
        for args in ([], [self.page("without_comments.html")] * 2):
            with self.subTest(args=len(args)):
                self.set_clipboard(SENTINEL)
                run = self.run_in_terminal(args)
                self.assertEqual((run.code, run.stdout, run.stderr), (1, b"", WRONG_ARGUMENT))
                self.assertEqual(self.clipboard_bytes(), SENTINEL)

    def test_page_cannot_be_opened(self):
        for path in (self.page("missing.html"), str(DATA), self.long_name(260), ""):
            with self.subTest(path=path[-20:]):
                self.set_clipboard(SENTINEL)
                run = self.run_in_terminal([path])
                self.assertEqual((run.code, run.stdout, run.stderr), (1, b"", CANNOT_OPEN))
                self.assertEqual(self.clipboard_bytes(), SENTINEL)

    def test_longest_page_name(self):
        run = self.run_in_terminal([self.long_name(259)])
        self.assertEqual((run.code, run.stderr), (0, COPIED))
        self.assertEqual(self.clipboard_cp932(), expected_record("without_comments.kif"))

    def test_signal_settings_inherited_from_the_parent(self):
        # SIGCHLD ignored by whoever started us would make the helper programs
        # vanish unwaited; SIGPIPE ignored too is what we do ourselves.
        def ignore_signals():
            signal.signal(signal.SIGCHLD, signal.SIG_IGN)
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)

        run = self.run_in_terminal([self.page("with_comments.html")], answer="y\n",
                                   preexec_fn=ignore_signals)
        self.assertEqual((run.code, run.stderr), (0, PROMPT + COPIED))
        self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_yes.kif"))

    def test_no_display_means_no_clipboard(self):
        self.set_clipboard(SENTINEL)
        run = self.run_in_terminal([self.page("with_comments.html")], answer="y\n", display=False)
        self.assertEqual((run.code, run.stderr), (1, PROMPT + FAILED))
        self.assertEqual(self.clipboard_bytes(), SENTINEL)


class DialogRunTest(EndToEndTest):
    """Started without a terminal (as from a desktop launcher): the boxes are
    zenity dialogs on the private display, answered with key presses."""

    YES, NO, OK = "alt+y", "alt+n", "Return"

    def xdotool(self, *args, timeout=TIMEOUT):
        return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                              env=self.environment(), timeout=timeout)

    def dialog_windows(self):
        found = self.xdotool("search", "--onlyvisible", "--name", "^Fuzeki$")
        return found.stdout.split()

    def answer_dialog(self, kind, text, key):
        """Waits for the Fuzeki dialog, checks what it shows and presses `key`."""
        found = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^Fuzeki$")
        windows = found.stdout.split()
        self.assertEqual(len(windows), 1, f"expected one dialog: {found}")
        window = windows[0]
        pid = self.xdotool("getwindowpid", window).stdout.strip()
        argv = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[:-1]
        self.assertEqual(argv[1:], [b"--" + kind.encode(), b"--title=Fuzeki", b"--no-markup",
                                    b"--text=" + text.encode()])
        deadline = time.monotonic() + TIMEOUT
        while window in self.dialog_windows():
            self.assertLess(time.monotonic(), deadline, "the dialog does not close")
            self.xdotool("windowfocus", "--sync", window)
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.5)

    def run_with_dialogs(self, args, dialogs, path=None, close_stdin=False):
        """Runs fuzeki without a terminal and answers `dialogs`, a list of
        (kind, text, key) in the order they must appear."""
        process = subprocess.Popen([FUZEKI] + args, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=self.environment(path=path), start_new_session=True,
                                   preexec_fn=(lambda: os.close(0)) if close_stdin else None)
        try:
            out = StreamReader(process.stdout)
            err = StreamReader(process.stderr)
            for kind, text, key in dialogs:
                self.answer_dialog(kind, text, key)
            code = process.wait(timeout=TIMEOUT)
            self.assertEqual(self.dialog_windows(), [], "a dialog is left open")
            return Run(code, out.finish(), err.finish())
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

    QUESTION = ("question", "コメントを出力しますか?")
    COPIED = ("info", "棋譜をクリップボードにコピーしました.")
    FAILED = ("warning", "正しく処理されませんでした.")
    WRONG = ("warning", "プログラムアイコンに HTML ファイルをドラッグ＆ドロップしてください.")
    CANNOT = ("warning", "ファイル指定に誤りがあります.")

    def test_pages_and_answers(self):
        # The page, the dialogs with the key that answers each, the exit
        # code and what the clipboard holds afterwards.
        for page, dialogs, code, clipboard in (
                ("with_comments.html", [(*self.QUESTION, self.YES), (*self.COPIED, self.OK)], 0,
                 "with_comments_yes.kif"),
                ("with_comments.html", [(*self.QUESTION, self.NO), (*self.COPIED, self.OK)], 0,
                 "with_comments_no.kif"),
                ("bad_comment_number.html", [(*self.QUESTION, self.YES), (*self.FAILED, self.OK)],
                 1, None)):
            with self.subTest(page=page, keys=[key for *_, key in dialogs]):
                self.set_clipboard(SENTINEL)
                run = self.run_with_dialogs([self.page(page)], dialogs)
                self.assertEqual((run.code, run.stdout, run.stderr), (code, b"", b""))
                if clipboard is None:
                    self.assertEqual(self.clipboard_bytes(), SENTINEL)
                else:
                    self.assertEqual(self.clipboard_cp932(), expected_record(clipboard))

    def test_wrong_start_warnings(self):
        for args, dialog in (([], self.WRONG), ([self.page("missing.html")], self.CANNOT)):
            with self.subTest(args=args):
                run = self.run_with_dialogs(args, [(*dialog, self.OK)])
                self.assertEqual((run.code, run.stderr), (1, b""))

    def only_xclip(self):
        """A search path where xclip is the only program."""
        tools = Path(self.temp.name) / "only-xclip"
        tools.mkdir(exist_ok=True)
        if not (tools / "xclip").exists():
            (tools / "xclip").symlink_to(shutil.which("xclip"))
        return str(tools)

    def test_without_dialog_program_the_texts_go_to_standard_error(self):
        # No dialog can be shown, so the question counts as No.
        for close_stdin in (False, True):
            with self.subTest(close_stdin=close_stdin):
                self.set_clipboard(SENTINEL)
                run = self.run_with_dialogs([self.page("with_comments.html")], [],
                                            path=self.only_xclip(), close_stdin=close_stdin)
                self.assertEqual((run.code, run.stderr), (0, PROMPT + b"no\n" + COPIED))
                self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_no.kif"))


if __name__ == "__main__":
    unittest.main()
