#!/usr/bin/env python3
"""End-to-end tests of the real fuzeki binary on a private X display.

Every test class starts its own Xvfb (and the Wayland class westons inside
it) and stops it again, together with every process the class started
(fuzeki, dialogs, the clipboard servers it leaves behind). The records are
read back from the CLIPBOARD selection with xclip (or wl-paste), turned back
into CP932 and compared byte for byte with the expected records in data/
(the pages written by fuzeki_make_page from their .in sources there, the
records checked in by hand). What the classes share is in support/.

Usage: FUZEKI_BINARY=/path/to/fuzeki python3 test_fuzeki.py [-v] [TestClass]
"""

import os
import shlex
import shutil
import signal
import subprocess
import unittest
from pathlib import Path

from support.end_to_end import (BAD_NUMBER_ON_LINE_3, CANNOT_OPEN, COPIED, DATA, EXAMPLES, FAILED,
                                FUZEKI, HELP_POINTER, NO_DISPLAY, NO_MOVES, NOT_WRITTEN, PROMPT,
                                SENTINEL, SHORT_DEADLINES, WRONG_ARGUMENT, DialogAnswering,
                                EndToEndTest, Run, StreamReader, command_name, expected_record,
                                reason)
from support.private_x import MARK_VARIABLE, stop_with_parent
from support.waiting import TIMEOUT, still_running, wait_until


class TerminalRunTest(EndToEndTest):
    """Started from a terminal: boxes are lines on standard error and the
    question is answered by typing into a pseudo-terminal."""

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
        self.wait_until_settled()
        for _ in range(2):
            self.assertEqual(self.clipboard_cp932(), expected_record("without_comments.kif"))

    def test_example_pages(self):
        run = self.run_in_terminal([str(EXAMPLES / "game.html")], answer="yes\n")
        self.assertEqual((run.code, run.stderr), (0, PROMPT + COPIED))
        self.assertEqual(self.clipboard_cp932(), expected_record("game.kif", EXAMPLES))
        run = self.run_in_terminal([str(EXAMPLES / "game_no_comments.html")])
        self.assertEqual((run.code, run.stderr), (0, COPIED))
        self.assertEqual(self.clipboard_cp932(), expected_record("game_no_comments.kif", EXAMPLES))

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

    def test_failing_pages_say_why_and_leave_the_clipboard_untouched(self):
        for page, answer, why in (("no_moves.html", None, NO_MOVES),
                                  ("bad_comment_number.html", "y\n", BAD_NUMBER_ON_LINE_3),
                                  ("bad_comment_number.html", "n\n", BAD_NUMBER_ON_LINE_3)):
            with self.subTest(page=page, answer=answer):
                self.set_clipboard(SENTINEL)
                run = self.run_in_terminal([self.page(page)], answer=answer)
                asked = PROMPT if answer else b""
                self.assertEqual((run.code, run.stdout, run.stderr), (1, b"", asked + why + FAILED))
                self.assertEqual(self.clipboard_bytes(), SENTINEL)

    def test_wrong_argument_count(self):
        for args, why in (([], reason("give one page at a time (0 files were given)") + HELP_POINTER),
                          ([self.page("without_comments.html")] * 2,
                           reason("give one page at a time (2 files were given)")
                           + HELP_POINTER)):
            with self.subTest(args=len(args)):
                self.set_clipboard(SENTINEL)
                run = self.run_in_terminal(args)
                self.assertEqual((run.code, run.stdout, run.stderr), (1, b"", why + WRONG_ARGUMENT))
                self.assertEqual(self.clipboard_bytes(), SENTINEL)

    def test_page_cannot_be_opened(self):
        for path, why in ((self.page("missing.html"), "No such file or directory"),
                          (str(DATA), "Is a directory"),
                          (self.temp.name + "/" + "p" * 256, "File name too long"),
                          ("", "No such file or directory")):
            with self.subTest(path=path[-20:]):
                self.set_clipboard(SENTINEL)
                run = self.run_in_terminal([path])
                line = reason(f"cannot open the page '{path}': {why}")
                self.assertEqual((run.code, run.stdout, run.stderr), (1, b"", line + CANNOT_OPEN))
                self.assertEqual(self.clipboard_bytes(), SENTINEL)

    def test_reasons_follow_the_message_locale(self):
        # The first of LC_ALL, LC_MESSAGES and LANG that is set decides, even
        # for a locale the system does not have; the system's own words come
        # in the user's language where the system has them (ja_JP.UTF-8 is
        # generated by the test command; ja_XX.UTF-8 exists nowhere).
        missing = self.page("missing.html")
        japanese_open = f"ページ「{missing}」を開けません: "
        cases = (
            ({"LC_ALL": "C.UTF-8"}, "no_moves.html", NO_MOVES + FAILED),
            ({"LC_ALL": "ja_JP.UTF-8"}, "no_moves.html",
             reason("ページに指し手が一つもありません") + FAILED),
            ({"LC_ALL": "", "LC_MESSAGES": "ja_JP.UTF-8", "LANG": "C.UTF-8"}, "no_moves.html",
             reason("ページに指し手が一つもありません") + FAILED),
            ({"LC_ALL": "", "LC_MESSAGES": "", "LANG": "ja_XX.UTF-8"}, "no_moves.html",
             reason("ページに指し手が一つもありません") + FAILED),
            ({"LC_ALL": "C.UTF-8", "LANG": "ja_JP.UTF-8"}, "missing.html",
             reason(f"cannot open the page '{missing}': No such file or directory")
             + CANNOT_OPEN),
            ({"LC_ALL": "ja_JP.UTF-8"}, "missing.html",
             reason(japanese_open + "そのようなファイルやディレクトリはありません") + CANNOT_OPEN),
            ({"LC_ALL": "ja_XX.UTF-8"}, "missing.html",
             reason(japanese_open + "No such file or directory") + CANNOT_OPEN),
        )
        for variables, page, why in cases:
            with self.subTest(variables=variables, page=page):
                self.set_clipboard(SENTINEL)
                run = self.run_in_terminal([self.page(page)], extra=variables)
                self.assertEqual((run.code, run.stdout, run.stderr), (1, b"", why))
                self.assertEqual(self.clipboard_bytes(), SENTINEL)

    def test_long_page_names(self):
        # The Windows program's 259 bytes do not hold here: only the system's
        # limits (255 bytes a name) do.
        for length in (259, 260, 270):
            with self.subTest(length=length):
                self.set_clipboard(SENTINEL)
                run = self.run_in_terminal([self.long_name(length)])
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

    def test_comments_answered_in_advance(self):
        for option, expected in (("--comments", "with_comments_yes.kif"),
                                 ("-n", "with_comments_no.kif")):
            with self.subTest(option=option):
                self.set_clipboard(SENTINEL)
                run = self.run_in_terminal([option, self.page("with_comments.html")])
                self.assertEqual((run.code, run.stdout, run.stderr), (0, b"", COPIED))
                self.assertEqual(self.clipboard_cp932(), expected_record(expected))

    def test_output_option_writes_the_clipboards_record(self):
        pages = [self.page(name) for name in ("with_comments.html", "without_comments.html")]
        pages.append(str(EXAMPLES / "game.html"))
        for page in pages:
            for answer in ("y\n", "n\n"):
                with self.subTest(page=Path(page).name, answer=answer):
                    asked = answer if b"comment[" in Path(page).read_bytes() else None
                    run = self.run_in_terminal([page], answer=asked)
                    self.assertEqual(run.code, 0, run)
                    clipboard = self.clipboard_cp932()
                    self.set_clipboard(SENTINEL)
                    option = "-c" if answer == "y\n" else "-n"
                    target = Path(self.temp.name) / "record.kif"
                    written = subprocess.run([FUZEKI, option, "-o", str(target), page],
                                             capture_output=True, env=self.environment(),
                                             timeout=TIMEOUT)
                    self.assertEqual((written.returncode, written.stdout, written.stderr),
                                     (0, b"", b""))
                    self.assertEqual(target.read_bytes(), clipboard)
                    self.assertEqual(self.clipboard_bytes(), SENTINEL, "-o leaves the clipboard")


class DialogRunTest(DialogAnswering, EndToEndTest):
    """Started without a terminal (as from a desktop launcher): the boxes are
    zenity dialogs on the private display, answered with key presses."""

    def run_with_dialogs(self, args, dialogs, path=None, close_stdin=False):
        """Runs fuzeki without a terminal and answers `dialogs`, a list of
        (kind, text, key) or (kind, text, key, note) in the order they must
        appear."""
        process = subprocess.Popen([FUZEKI] + args, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=self.environment(path=path), start_new_session=True,
                                   preexec_fn=(lambda: os.close(0)) if close_stdin else None)
        try:
            out = StreamReader(process.stdout)
            err = StreamReader(process.stderr)
            for dialog in dialogs:
                self.answer_dialog(*dialog)
            code = process.wait(timeout=TIMEOUT)
            self.assertEqual(self.dialog_windows(), [], "a dialog is left open")
            return Run(code, out.finish(), err.finish())
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

    def test_pages_and_answers(self):
        # The page, the dialogs with the key that answers each, the exit
        # code, what standard error says (a failure's reason) and what the
        # clipboard holds afterwards.
        # The confirmation names the game, a warning says why under its text.
        game = "練習 一郎 vs 試験 花子, 8 moves"
        for page, dialogs, code, why, clipboard in (
                ("with_comments.html",
                 [(*self.QUESTION, self.YES), (*self.COPIED, self.OK, game)], 0,
                 b"", "with_comments_yes.kif"),
                ("with_comments.html",
                 [(*self.QUESTION, self.NO), (*self.COPIED, self.OK, game)], 0,
                 b"", "with_comments_no.kif"),
                ("bad_comment_number.html",
                 [(*self.QUESTION, self.YES),
                  (*self.FAILED, self.OK, "line 3: a number on the page is not valid")],
                 1, BAD_NUMBER_ON_LINE_3, None)):
            with self.subTest(page=page, keys=[key for *_, key in dialogs]):
                self.set_clipboard(SENTINEL)
                run = self.run_with_dialogs([self.page(page)], dialogs)
                self.assertEqual((run.code, run.stdout, run.stderr), (code, b"", why))
                if clipboard is None:
                    self.assertEqual(self.clipboard_bytes(), SENTINEL)
                else:
                    self.assertEqual(self.clipboard_cp932(), expected_record(clipboard))

    def test_comments_answered_in_advance_ask_nothing(self):
        self.set_clipboard(SENTINEL)
        run = self.run_with_dialogs(["-c", self.page("with_comments.html")],
                                    [(*self.COPIED, self.OK, "練習 一郎 vs 試験 花子, 8 moves")])
        self.assertEqual((run.code, run.stdout, run.stderr), (0, b"", b""))
        self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_yes.kif"))

    def test_wrong_start_warnings(self):
        missing = self.page("missing.html")
        two = "give one page at a time (2 files were given)"
        for args, dialog, why in (
                ([], self.WRONG, "give one page at a time (0 files were given)"),
                ([missing, missing], self.WRONG, two),
                ([missing], self.CANNOT,
                 f"cannot open the page '{missing}': No such file or directory")):
            with self.subTest(args=args):
                # The reason under the warning is the line on standard error.
                run = self.run_with_dialogs(args, [(*dialog, self.OK, why)])
                pointer = HELP_POINTER if dialog == self.WRONG else b""
                self.assertEqual((run.code, run.stderr), (1, reason(why) + pointer))

    def only_xclip(self):
        """A search path where xclip is the only program."""
        tools = Path(self.temp.name) / "only-xclip"
        tools.mkdir(exist_ok=True)
        if not (tools / "xclip").exists():
            (tools / "xclip").symlink_to(shutil.which("xclip"))
        return str(tools)

    def answer_xmessage(self, parent, text, note=None, question=False):
        """Waits for the xmessage that the process `parent` starts, checks
        what it shows and presses Return in its window, which gives its
        default button (はい for the question). xmessage does not name its
        process on its window: the process is found among the parent's
        children, the window by its title."""
        def started():
            children = Path(f"/proc/{parent}/task/{parent}/children").read_text().split()
            return next((int(c) for c in children if command_name(c) == "xmessage"), None)

        def shown():
            found = self.xdotool("search", "--onlyvisible", "--name", "^Fuzeki$")
            return found.stdout.split() or None

        pid = wait_until(started)
        self.assertIsNotNone(pid, "no xmessage was started")
        windows = wait_until(shown)
        self.assertEqual(len(windows or []), 1, f"expected one window: {windows}")
        window = windows[0]
        argv = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[:-1]
        buttons = ["はい:10,いいえ:11", "-default", "はい"] if question else ["OK:0", "-default", "OK"]
        self.assertEqual(Path(argv[0].decode()).name, "xmessage")
        self.assertEqual(argv[1:], [a.encode() for a in [
            "-title", "Fuzeki", "-center", "-xrm", "*international: true", "-xrm",
            "*fontSet: -*-fixed-medium-r-normal--18-*-*-*-*-*-*-*,-*-*-medium-r-normal--*-*-*-*-*-*-*-*,*",
            "-buttons", *buttons, text if note is None else text + "\n" + note]])
        for _ in range(5):
            self.xdotool("windowfocus", "--sync", window)
            self.xdotool("key", "Return")
            if wait_until(lambda: not still_running(pid), timeout=TIMEOUT / 5):
                return
        self.fail("xmessage does not close")

    def test_without_zenity_or_kdialog_xmessage_shows_the_boxes(self):
        path = self.tools("xmessage-only", ["xclip", "xmessage"])
        for page, question, last, note, code, clipboard in (
                ("with_comments.html", True, self.COPIED[1], "練習 一郎 vs 試験 花子, 8 moves", 0,
                 "with_comments_yes.kif"),
                ("no_moves.html", False, self.FAILED[1], "the page holds no move", 1, None)):
            with self.subTest(page=page):
                self.set_clipboard(SENTINEL)
                process = subprocess.Popen([FUZEKI, self.page(page)], stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           env=self.environment(path=path),
                                           start_new_session=True)
                try:
                    err = StreamReader(process.stderr)
                    if question:
                        self.answer_xmessage(process.pid, self.QUESTION[1], question=True)
                    self.answer_xmessage(process.pid, last, note)
                    self.assertEqual(process.wait(timeout=TIMEOUT), code)
                    process.stdout.close()
                    self.assertEqual(err.finish(), b"" if code == 0 else NO_MOVES)
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                if clipboard is None:
                    self.assertEqual(self.clipboard_bytes(), SENTINEL)
                else:
                    self.assertEqual(self.clipboard_cp932(), expected_record(clipboard))

    def test_without_dialog_program_the_texts_go_to_standard_error(self):
        # No dialog can be shown, so the question counts as No.
        for close_stdin in (False, True):
            with self.subTest(close_stdin=close_stdin):
                self.set_clipboard(SENTINEL)
                run = self.run_with_dialogs([self.page("with_comments.html")], [],
                                            path=self.only_xclip(), close_stdin=close_stdin)
                self.assertEqual((run.code, run.stderr), (0, PROMPT + b"no\n" + COPIED))
                self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_no.kif"))


class ClipboardHandOverTest(EndToEndTest):
    """How the record reaches the clipboard, and what is said when it cannot:
    from a terminal, with the display slowed, missing or unreachable."""

    RECORD = "without_comments.kif"

    def run_page(self, page="without_comments.html", **kwargs):
        return self.run_in_terminal([self.page(page)], **kwargs)

    def test_a_slow_display_never_gives_copied_with_the_old_clipboard(self):
        # Every request fuzeki sends is held back by 0.3 s, as on a busy
        # machine. Copied must mean the record is there, and stays.
        slow = (shutil.which("strace"), "-qq", "-o", "/dev/null", "-e", "trace=writev",
                "-e", "inject=writev:delay_enter=300000")
        copied = 0
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                sentinel = SENTINEL + str(attempt).encode()
                self.set_clipboard(sentinel)
                run = self.run_page(prefix=slow, path=self.tools("cat", ["cat"]),
                                    extra=self.without_leak_check())
                after = self.clipboard_bytes()
                self.wait_until_settled()
                later = self.clipboard_bytes()
                if run.code == 0:
                    copied += 1
                    self.assertEqual(run.stderr, COPIED)
                    self.assertEqual(after.decode().encode("cp932"),
                                     expected_record(self.RECORD))
                else:
                    self.assertEqual(after, sentinel, run)
                self.assertEqual(later, after, "the clipboard changed after the run")
        self.assertGreater(copied, 0, "a slow display that works must be waited for")

    def test_the_record_outlives_a_terminal_the_program_leads(self):
        # Under script(1) fuzeki leads the session of a terminal that goes
        # away with it, and with the terminal a hang-up for its session.
        self.set_clipboard(SENTINEL)
        command = f"{shlex.quote(FUZEKI)} {shlex.quote(self.page('with_comments.html'))}"
        done = subprocess.run(["script", "-qec", command, "/dev/null"], input=b"y\n",
                              capture_output=True, env=self.environment(), timeout=TIMEOUT,
                              start_new_session=True)
        self.assertEqual(done.returncode, 0, done)
        self.wait_until_settled()
        self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_yes.kif"))

    def test_a_long_record_comes_back_in_pieces(self):
        # Nearly 5 MB: far beyond one request, the record goes in pieces
        # (INCR), and must arrive whole.
        name = "将棋" * 800000
        page = Path(self.temp.name) / "long_name.html"
        page.write_bytes(DATA.joinpath("without_comments.html").read_bytes().replace(
            "片側 だけ".encode("cp932"), name.encode("cp932")))
        self.set_clipboard(SENTINEL)
        run = self.run_in_terminal([str(page)])
        self.assertEqual((run.code, run.stderr), (0, COPIED))
        self.assertEqual(self.clipboard_cp932(), expected_record(self.RECORD).replace(
            "片側 だけ".encode("cp932"), name.encode("cp932")))

    def test_a_stale_wayland_display_hands_on_to_x11(self):
        self.set_clipboard(SENTINEL)
        path = self.tools("all", ["wl-copy", "wl-paste", "xclip", "xsel", "cat", "rm"])
        run = self.run_page(path=path, extra={"WAYLAND_DISPLAY": "wayland-gone",
                                              "XDG_RUNTIME_DIR": self.temp.name})
        self.assertEqual((run.code, run.stderr), (0, COPIED))
        self.assertEqual(self.clipboard_cp932(), expected_record(self.RECORD))

    def test_no_way_to_a_clipboard_is_said_before_the_question(self):
        nowhere = ":" + str(47000 + os.getpid() % 1000)
        cases = (
            ("no display", dict(display=False), NO_DISPLAY),
            ("no program for Wayland",
             dict(display=False, path=self.tools("none", ["cat"]),
                  extra={"WAYLAND_DISPLAY": "wayland-0", "XDG_RUNTIME_DIR": self.temp.name}),
             reason("no program to write the clipboard was found (wl-copy, wl-paste)")),
            ("no display that answers",
             dict(path=self.tools("none", ["cat"]), extra={"DISPLAY": nowhere}),
             reason(f"cannot connect to display {nowhere}: /tmp/.X11-unix/X{nowhere[1:]}: "
                    "connect: No such file or directory")),
        )
        for name, how, why in cases:
            with self.subTest(name):
                self.set_clipboard(SENTINEL)
                run = self.run_page("with_comments.html", **how)
                self.assertEqual((run.code, run.stdout, run.stderr), (1, b"", why + FAILED))
                self.assertEqual(self.clipboard_bytes(), SENTINEL)


class WaylandRunTest(EndToEndTest):
    """Under a real Wayland compositor: Debian's weston with its X11 backend
    inside the private Xvfb (its headless backend has no seat, and wl-copy
    needs one). Weston keeps a copy of every selection whose client goes, and
    ignores a request for no selection."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for tool in ("weston", "wl-copy", "wl-paste"):
            if shutil.which(tool) is None:
                raise RuntimeError(f"missing program for the Wayland tests: {tool}")
        cls.runtime = Path(cls.temp.name) / "runtime"
        cls.runtime.mkdir(mode=0o700)
        cls.sockets = set()
        cls.socket = cls.start_weston("wayland-fuzeki-" + cls.mark.value[:8], cls.addClassCleanup)

    @classmethod
    def start_weston(cls, socket, cleanup):
        """Starts a compositor on `socket`, stopped by way of `cleanup`."""
        log_path = Path(cls.temp.name) / f"{socket}.log"
        log = open(log_path, "wb")
        cleanup(log.close)
        # Without the mark: the compositor lives for the whole class, while
        # what each test starts is stopped after it.
        env = cls.environment(extra={"XDG_RUNTIME_DIR": str(cls.runtime)})
        del env[MARK_VARIABLE]
        weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", f"--socket={socket}", "--idle-time=0",
             "--width=320", "--height=240"],
            env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True,
            preexec_fn=stop_with_parent)
        cls.sockets.add(socket)
        cleanup(cls.stop_weston, weston, socket)
        if not wait_until(lambda: (cls.runtime / socket).exists() or weston.poll() is not None) \
                or weston.poll() is not None:
            raise RuntimeError("weston did not start: " + log_path.read_text())
        return socket

    @classmethod
    def stop_weston(cls, weston, socket):
        """Stops a compositor with its own clients (its shell, its keyboard)."""
        cls.sockets.discard(socket)
        if weston.poll() is None:
            os.killpg(weston.pid, signal.SIGTERM)
            try:
                weston.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(weston.pid, signal.SIGKILL)
                weston.wait()

    def wayland(self, path=None, socket=None):
        """The environment of a Wayland session without X11."""
        return dict(display=False, path=path, extra={"WAYLAND_DISPLAY": socket or self.socket,
                                                     "XDG_RUNTIME_DIR": str(self.runtime)})

    # What the last wl-copy of a test serves: given as an argument, it is
    # kept in memory, not in a file.
    LAST_WORD = "the test is over"

    def tearDown(self):
        # wl-copy keeps what it serves from its standard input in a folder in
        # /tmp, which it removes only when another client takes the
        # clipboard: a signal would leave it there.
        try:
            for socket in self.sockets:
                subprocess.run(["wl-copy", self.LAST_WORD], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=TIMEOUT, env=self.environment(**self.wayland(socket=socket)))
            self.assertTrue(wait_until(lambda: not self.others_than_the_last_word()),
                            "still running once the clipboard was taken: "
                            + self.describe_processes())
        finally:
            super().tearDown()

    def others_than_the_last_word(self):
        """The processes of this class but the wl-copy serving LAST_WORD."""
        found = []
        for pid in self.mark.processes():
            try:
                argv = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")
            except OSError:
                continue
            if not (Path(argv[0].decode()).name == "wl-copy" and self.LAST_WORD.encode() in argv):
                found.append(pid)
        return found

    def set_clipboard(self, data, mime_type=None):
        subprocess.run(["wl-copy"] + (["--type", mime_type] if mime_type else []), input=data,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=self.environment(**self.wayland()), timeout=TIMEOUT)
        # wl-copy, too, serves from a background process.
        self.assertTrue(self.wait_until_clipboard(data), "the clipboard did not take the text")

    def read_clipboard(self, socket=None, mime_type=None):
        return subprocess.run(
            ["wl-paste", "--no-newline"] + (["--type", mime_type] if mime_type else []),
            capture_output=True, env=self.environment(**self.wayland(socket=socket)),
            timeout=TIMEOUT)

    def clipboard_bytes(self, socket=None, mime_type=None):
        done = self.read_clipboard(socket, mime_type)
        self.assertEqual(done.returncode, 0, f"wl-paste failed: {done.stderr!r}")
        return done.stdout

    def clipboard_types(self, socket=None):
        """The types the clipboard offers; None for no selection."""
        done = subprocess.run(["wl-paste", "--list-types"], capture_output=True,
                              env=self.environment(**self.wayland(socket=socket)),
                              timeout=TIMEOUT)
        if done.returncode != 0:
            self.assertEqual(done.stderr, b"No selection\n")
            return None
        return done.stdout.decode().split()

    def wayland_tools(self, name, scripts=None):
        """The real wl-copy and wl-paste, with `scripts` in place of some (and
        rm, which wl-copy runs to remove the file it served from)."""
        scripts = scripts or {}
        return self.tools(name, [p for p in ("wl-copy", "wl-paste", "cat", "rm")
                                 if p not in scripts], scripts)

    def run_page(self, page, answer=None, path=None, socket=None, program=None):
        path = path or self.wayland_tools("wayland")
        return self.run_in_terminal([self.page(page)], answer=answer, program=program,
                                    **self.wayland(path, socket))

    def test_the_record_is_on_the_wayland_clipboard_and_stays(self):
        self.set_clipboard(SENTINEL)
        run = self.run_page("with_comments.html", answer="y\n")
        self.assertEqual((run.code, run.stderr), (0, PROMPT + COPIED))
        self.wait_until_settled()
        self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_yes.kif"))

    def test_a_failing_page_leaves_the_wayland_clipboard(self):
        self.set_clipboard(SENTINEL)
        run = self.run_page("no_moves.html")
        self.assertEqual((run.code, run.stderr), (1, NO_MOVES + FAILED))
        self.assertEqual(self.clipboard_bytes(), SENTINEL)

    def test_a_slow_wl_paste_never_gives_the_failure_box_with_the_record(self):
        # wl-paste answers only after 3 s: copied means the record is there,
        # a failure that the clipboard is as it was.
        path = self.wayland_tools("slow-paste", {
            "wl-paste": "/bin/sleep 3; exec /usr/bin/wl-paste \"$@\""})
        record = expected_record("without_comments.kif")
        copied = 0
        for attempt in range(2):
            with self.subTest(attempt=attempt):
                sentinel = SENTINEL + str(attempt).encode()
                self.set_clipboard(sentinel)
                run = self.run_page("without_comments.html", path=path)
                after = self.clipboard_bytes()
                if run.code == 0:
                    copied += 1
                    self.assertEqual(run.stderr, COPIED)
                    self.assertEqual(after.decode().encode("cp932"), record)
                else:
                    self.assertEqual(after, sentinel, run)
                self.wait_until_settled()
                self.assertEqual(self.clipboard_bytes(), after, "the clipboard changed later")
        self.assertGreater(copied, 0, "a slow wl-paste that works must be waited for")

    def test_a_late_wl_copy_is_waited_for(self):
        self.set_clipboard(SENTINEL)
        path = self.wayland_tools("late-copy", {
            "wl-copy": "/bin/sleep 1; exec /usr/bin/wl-copy \"$@\""})
        run = self.run_page("without_comments.html", path=path)
        self.assertEqual((run.code, run.stderr), (0, COPIED))
        self.assertEqual(self.clipboard_cp932(), expected_record("without_comments.kif"))

    def test_a_signal_before_a_late_wl_copy_starts_leaves_the_old_clipboard(self):
        # The stand-in says when it has started, and starts wl-copy 1 s later.
        started = Path(self.temp.name) / "wl-copy-started"
        path = self.wayland_tools("late-copy-signal", {"wl-copy": (
            f"/usr/bin/touch {started}; /bin/sleep 1; exec /usr/bin/wl-copy \"$@\"")})
        # SIGKILL cannot be caught: the system ends the stand-in with the run.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGKILL):
            with self.subTest(signal=sig.name):
                started.unlink(missing_ok=True)
                self.set_clipboard(SENTINEL)
                process = subprocess.Popen(
                    [FUZEKI, self.page("without_comments.html")], stdin=subprocess.DEVNULL,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    env=self.environment(**self.wayland(path)), start_new_session=True)
                try:
                    self.assertTrue(wait_until(lambda: started.exists() or process.poll() is not None)
                                    and process.poll() is None, "wl-copy never started")
                    process.send_signal(sig)
                    _, stderr = process.communicate(timeout=TIMEOUT)
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                self.assertEqual((process.returncode, stderr), (-sig, b""))
                # The stand-in, had it lived, would have started wl-copy.
                self.wait_until_settled()
                self.assertEqual(self.clipboard_bytes(), SENTINEL)

    def failing_wl_copy(self, name, failure):
        """A wl-copy that does `failure` the first time, with the record (the
        real one is /usr/bin/wl-copy, its arguments "$@"), and then puts back
        as the real one does."""
        first = Path(self.temp.name) / f"{name}-first"
        return self.wayland_tools(name, {"wl-copy": (
            f"if [ ! -e {first} ]; then /usr/bin/touch {first}; {failure}; fi\n"
            'exec /usr/bin/wl-copy "$@"')})

    def test_what_the_clipboard_held_is_put_back_after_a_failure(self):
        # The real wl-copy takes the clipboard and goes on serving it, in a
        # session of its own; the program that was started fails all the same.
        # What comes back is the type offered first, byte for byte: files
        # copied in a file manager still paste as files.
        cases = (
            ("image/png", bytes(range(256)) * 4 + b"\x89PNG\r\n\x1a\n"),
            ("text/uri-list", b"file:///home/user/%E6%A3%8B%E8%AD%9C.kif\r\n"),
            ("text/html", "<b>先手：朝比奈 蒼</b>".encode()),
        )
        for number, (mime_type, data) in enumerate(cases):
            with self.subTest(mime_type):
                self.set_clipboard(data, mime_type)
                path = self.failing_wl_copy(f"fails-after-{number}",
                                            "/usr/bin/setsid /usr/bin/wl-copy \"$@\"; exit 1")
                run = self.run_page("without_comments.html", path=path)
                self.assertEqual((run.code, run.stderr), (1, reason(
                    NOT_WRITTEN + "wl-copy ended with exit status 1") + FAILED))
                for moment in ("at once", "once settled"):
                    with self.subTest(moment=moment):
                        self.assertEqual(self.clipboard_types()[0], mime_type)
                        self.assertEqual(self.clipboard_bytes(mime_type=mime_type), data)
                    self.wait_until_settled()

    def test_an_empty_clipboard_is_put_back_after_a_failure(self):
        # A compositor of its own, whose clipboard has never held anything
        # (stopped after the test: while it runs, the other one has no keyboard
        # focus to give); the real wl-copy takes the clipboard and never ends
        # (given the record as an argument: it keeps its standard input in a
        # file that it removes only when it ends of itself).
        socket = self.start_weston("wayland-empty-" + self.mark.value[:8], self.addCleanup)
        self.assertIsNone(self.clipboard_types(socket))
        path = self.failing_wl_copy("never-ends", (
            'exec /usr/bin/wl-copy --foreground "$@" "$(/bin/cat)"'))
        run = self.run_page("without_comments.html", path=path, socket=socket,
                            program=SHORT_DEADLINES)
        self.assertEqual((run.code, run.stderr), (1, reason(
            NOT_WRITTEN + "wl-copy did not take the clipboard in time") + FAILED))
        for moment in ("at once", "once settled"):
            with self.subTest(moment):
                # Weston keeps what it once had: an empty text is the nearest.
                types = self.clipboard_types(socket)
                if types is not None:
                    self.assertEqual(self.clipboard_bytes(socket), b"")
            self.wait_until_settled()


if __name__ == "__main__":
    unittest.main()
