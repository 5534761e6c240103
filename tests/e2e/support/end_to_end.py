"""What the end-to-end test classes share: the fuzeki binary, the texts it
writes, a private display per class with the clipboard read and written
through xclip, runs from a pseudo-terminal, and the zenity dialogs answered
with key presses."""

import os
import pty
import shutil
import subprocess
import tempfile
import threading
import unittest
from pathlib import Path

from support.private_x import PrivateDisplay, ProcessMark
from support.waiting import TIMEOUT, parent_of, process_state, still_running, wait_until
from support.x11 import Display, clipboard_owner

HERE = Path(__file__).resolve().parent.parent
DATA = HERE / "data"
EXAMPLES = HERE.parent.parent / "examples"
FUZEKI = os.environ.get("FUZEKI_BINARY", "")
# The same program with a short time for wl-copy to confirm, for the tests
# that must see it run out.
SHORT_DEADLINES = os.environ.get("FUZEKI_SHORT_DEADLINES_BINARY", "")
# Seconds a clipboard owner gets to answer one read.
ANSWER = 5

TOOLS = ("Xvfb", "xclip", "xsel", "xdotool", "zenity", "strace", "script")

PROMPT = "Fuzeki: コメントを出力しますか? [y/N] ".encode()
COPIED = "Fuzeki: 棋譜をクリップボードにコピーしました.\n".encode()
FAILED = "Fuzeki: 正しく処理されませんでした.\n".encode()
WRONG_ARGUMENT = "Fuzeki: プログラムアイコンに HTML ファイルをドラッグ＆ドロップしてください.\n".encode()
CANNOT_OPEN = "Fuzeki: ファイル指定に誤りがあります.\n".encode()

SENTINEL = "sentinel ☆ 前からあった内容\r\n".encode()

HELP_POINTER = b"fuzeki: 'fuzeki --help' shows how to use it\n"

# The programs that stay to serve a clipboard once the run that started
# them has ended (fuzeki's own serving process among them).
CLIPBOARD_SERVERS = ("xclip", "wl-copy", "fuzeki")


def reason(text):
    """The line fuzeki writes before the failure box (in English, as the
    tests run under C.UTF-8)."""
    return f"fuzeki: {text}\n".encode()


NO_MOVES = reason("the page holds no move")
BAD_NUMBER_ON_LINE_3 = reason("line 3: a number on the page is not valid")
NO_DISPLAY = reason("no display with a clipboard (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                    "-o - or -o FILE writes the record instead")
NOT_WRITTEN = "the record could not be put on the clipboard: "


def markup(text):
    """`text` as Pango markup that shows it as it is."""
    for plain, entity in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;")):
        text = text.replace(plain, entity)
    return text


def expected_record(name, folder=DATA):
    return (folder / name).read_bytes()


def command_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return None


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

    @classmethod
    def environment(cls, display=True, path=None, extra=None):
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DISPLAY", "LANGUAGE", "XAUTHORITY")}
        cls.mark.apply(env)
        env["LC_ALL"] = "C.UTF-8"  # English button labels and their mnemonics
        env["NO_AT_BRIDGE"] = "1"
        if display:
            env["DISPLAY"] = cls.display.name
        if path is not None:
            env["PATH"] = path
        env.update(extra or {})
        return env

    @staticmethod
    def without_leak_check():
        """The environment for a run under strace: LeakSanitizer cannot work
        under ptrace (the address checks still do)."""
        options = os.environ.get("ASAN_OPTIONS")
        return {"ASAN_OPTIONS": options + ":detect_leaks=0"} if options else {}

    def tools(self, name, programs=(), scripts=None):
        """A folder to be the whole search path: links to the real `programs`
        and shell scripts {name: body}, which must name what they run in full."""
        folder = Path(self.temp.name) / name
        folder.mkdir(exist_ok=True)
        for program in programs:
            link = folder / program
            if not link.exists():
                link.symlink_to(shutil.which(program))
        for script, body in (scripts or {}).items():
            # Never written through a link: that would replace the program.
            (folder / script).unlink(missing_ok=True)
            (folder / script).write_text("#!/bin/sh\n" + body + "\n")
            (folder / script).chmod(0o755)
        return str(folder)

    def run_in_terminal(self, args, answer=None, display=True, preexec_fn=None, path=None,
                        extra=None, prefix=(), program=None):
        """Runs fuzeki (under the command `prefix`, when given; `program` in
        its place, SHORT_DEADLINES say) with a pseudo-terminal as standard
        input, so that the boxes are lines on standard error, and types
        `answer` at the question."""
        master, slave = pty.openpty()
        try:
            process = subprocess.Popen([*prefix, program or FUZEKI] + args, stdin=slave,
                                       stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE,
                                       env=self.environment(display, path, extra),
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

    def wait_until_settled(self, keep=()):
        """Waits until of what this class started only one clipboard server
        at most is left (and the processes `keep`): nothing else is still
        on its way to change the clipboard."""
        def servers():
            left = [pid for pid in self.mark.processes() if pid not in keep]
            names = [command_name(pid) for pid in left]
            if len(left) <= 1 and all(name in CLIPBOARD_SERVERS for name in names if name):
                return left or [0]
            return None
        self.assertTrue(wait_until(servers), f"still running: {self.describe_processes()}")

    def describe_processes(self):
        """What this class has running: process id, parent, state, command."""
        lines = []
        for pid in self.mark.processes():
            try:
                command = Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ")
                lines.append(f"{pid} (parent {parent_of(pid)}, {process_state(pid)}) "
                             + command.decode(errors="replace"))
            except OSError:
                pass
        return "; ".join(lines) or "nothing"

    # The X11 clipboard, through xclip like a user's tools would.

    def set_clipboard(self, data):
        # xclip's words go to a file: the background half that serves the
        # clipboard keeps its standard error open.
        with tempfile.TemporaryFile() as errors:
            done = subprocess.run(["xclip", "-selection", "clipboard", "-in"], input=data,
                                  stdout=subprocess.DEVNULL, stderr=errors,
                                  env=self.environment(), timeout=TIMEOUT)
            errors.seek(0)
            self.assertEqual(done.returncode, 0,
                             f"xclip -in failed: {errors.read()!r}; {self.describe_x11()}")
        # xclip's background half takes the selection, after the command has
        # returned.
        self.assertTrue(self.wait_until_clipboard(data), "the clipboard did not take the text")

    def wait_until_clipboard(self, data):
        return wait_until(lambda: self.clipboard_or_none() == data)

    def read_clipboard(self, timeout=ANSWER):
        """xclip -o's exit status and output (1 while no one owns the
        clipboard, or before xclip's background half has taken it); None when
        the owner gave no answer by `timeout`."""
        try:
            return subprocess.run(["xclip", "-selection", "clipboard", "-o"],
                                  capture_output=True, env=self.environment(), timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def answered_read(self):
        """A read of the clipboard that its owner answered. xclip's
        background half, which serves what set_clipboard put there, now and
        then leaves one request unanswered on a loaded machine while it keeps
        the selection (seen in fresh two-core runs): a read it leaves without
        an answer is asked again, as a user would paste again, until the
        deadline. The program's serving process must answer every one."""
        done = wait_until(self.read_unless_fuzeki_is_silent)
        if done is None:
            self.fail("xclip -o had no answer: " + self.describe_x11())
        return done

    def read_unless_fuzeki_is_silent(self):
        """read_clipboard, failing the test when the read had no answer from
        fuzeki's serving process."""
        done = self.read_clipboard()
        if done is None and self.owner_is_fuzeki():
            self.fail("fuzeki's serving process left a read unanswered: " + self.describe_x11())
        return done

    def owner_is_fuzeki(self):
        """Whether the clipboard's owner is fuzeki's serving window (the one
        that carries _FUZEKI_CLOCK)."""
        try:
            with Display(self.display.name) as display:
                owner = display.selection_owner()
                return bool(owner) and "_FUZEKI_CLOCK" in display.property_names(owner)
        except RuntimeError:
            return False

    def clipboard_or_none(self):
        done = self.read_unless_fuzeki_is_silent()
        return done.stdout if done is not None and done.returncode == 0 else None

    def clipboard_bytes(self):
        done = self.answered_read()
        self.assertEqual(done.returncode, 0, f"xclip -o failed: {done.stderr!r}")
        return done.stdout

    def clipboard_cp932(self):
        return self.clipboard_bytes().decode("utf-8").encode("cp932")

    def describe_x11(self):
        """Who owns the clipboard, and what this class has running."""
        try:
            with Display(self.display.name) as display:
                owner = display.selection_owner()
                owner_text = (f"window {owner:#x} of {display.program_class(owner) or 'a client'}"
                              f" with the properties {display.property_names(owner)}"
                              if owner else "none")
        except RuntimeError as error:
            owner_text = str(error)
        return f"owner: {owner_text}; processes: {self.describe_processes()}"

    def clipboard_program(self):
        """The WM_CLASS instance of the clipboard's owner ('' for a bare
        client, None for no owner)."""
        owner, program = clipboard_owner(self.display.name)
        return None if not owner else (program[0] if program else "")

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
        self.stream, self.data, self.ended = stream, b"", False
        self.changed = threading.Condition()
        self.start()

    def run(self):
        for chunk in iter(lambda: self.stream.read1(4096), b""):
            with self.changed:
                self.data += chunk
                self.changed.notify_all()
        with self.changed:
            self.ended = True
            self.changed.notify_all()

    def wait_for(self, needle, timeout=TIMEOUT):
        """Whether `needle` comes before the end of the stream and the
        deadline."""
        with self.changed:
            self.changed.wait_for(lambda: needle in self.data or self.ended, timeout)
            return needle in self.data

    def finish(self):
        self.join(TIMEOUT)
        self.stream.close()
        return self.data


class DialogAnswering:
    """Finds the program's zenity dialogs on the private display and answers
    them with key presses, as a user would."""

    YES, NO, OK = "alt+y", "alt+n", "Return"

    def xdotool(self, *args, timeout=TIMEOUT):
        return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                              env=self.environment(), timeout=timeout)

    def dialog_windows(self):
        """The Fuzeki dialogs on show, as (window, process id): those whose
        process runs, as the window of one that has ended may be there a
        moment longer. xdotool ends with an X error when a window it looks
        at goes meanwhile: it is asked again then."""
        def look():
            found = self.xdotool("search", "--onlyvisible", "--name", "^Fuzeki$")
            if "BadWindow" in found.stderr:
                return None
            dialogs = []
            for window in found.stdout.split():
                owner = self.xdotool("getwindowpid", window)
                if owner.returncode != 0:
                    return None
                if still_running(int(owner.stdout)):
                    dialogs.append((window, int(owner.stdout)))
            return (dialogs,)
        answer = wait_until(look)
        self.assertIsNotNone(answer, "xdotool kept meeting windows that went")
        return answer[0]

    def wait_for_dialog(self):
        """The window and process id of the one Fuzeki dialog once it shows."""
        dialogs = wait_until(self.dialog_windows)
        self.assertEqual(len(dialogs), 1, f"expected one dialog: {dialogs}")
        return dialogs[0]

    def answer_dialog(self, kind, text, key, note=None):
        """Waits for the Fuzeki dialog, checks what it shows (`text`, and
        `note` as a smaller line under it) and presses `key`."""
        window, pid = self.wait_for_dialog()
        argv = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[:-1]
        # The question's buttons are labelled as on Windows, with the same keys.
        labels = ["--ok-label=はい(_Y)", "--cancel-label=いいえ(_N)"] if kind == "question" else []
        # Unwrapped: zenity would break the Japanese text inside a word.
        shown = (["--no-markup", "--text=" + text] if note is None else
                 [f"--text={markup(text)}\n<small>{markup(note)}</small>"])
        self.assertEqual(argv[1:], [a.encode() for a in [
            "--" + kind, "--title=Fuzeki", "--no-wrap", *shown, *labels]])
        # A key that comes before the dialog reads its keyboard is lost: the
        # key is pressed again while the dialog stays. No modifiers are
        # cleared first: xdotool would press them again afterwards, and a
        # modifier it saw held only because the server had not yet taken
        # the last press's release would stay held for every later key.
        for _ in range(5):
            self.xdotool("windowfocus", "--sync", window)
            self.xdotool("key", key)
            if wait_until(lambda: not still_running(pid), timeout=TIMEOUT / 5):
                return
        self.fail("the dialog does not close")

    QUESTION = ("question", "コメントを出力しますか?")
    COPIED = ("info", "棋譜をクリップボードにコピーしました.")
    FAILED = ("warning", "正しく処理されませんでした.")
    WRONG = ("warning", "プログラムアイコンに HTML ファイルをドラッグ＆ドロップしてください.")
    CANNOT = ("warning", "ファイル指定に誤りがあります.")
