#!/usr/bin/env python3
"""End-to-end tests of the fuzeki binary as a command-line tool.

Everything here runs without a display and without any clipboard or dialog
program: the search path is an empty folder and no display is set. Records
written with -o are compared byte for byte with the records the clipboard
tests expect (data/: the pages written by fuzeki_make_page from their .in
sources, the records checked in by hand).

Usage: FUZEKI_BINARY=/path/to/fuzeki python3 test_command_line.py [-v]
"""

import os
import pty
import shutil
import signal
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

from support.private_x import ProcessMark
from support.waiting import wait_until

HERE = Path(__file__).resolve().parent
DATA = HERE / "data"
EXAMPLES = HERE.parent.parent / "examples"
FUZEKI = os.environ.get("FUZEKI_BINARY", "")
VERSION = os.environ.get("FUZEKI_VERSION", "")
TIMEOUT = 30

WITH = str(DATA / "with_comments.html")
WITHOUT = str(DATA / "without_comments.html")
NO_MOVES = str(DATA / "no_moves.html")
BAD_NUMBER = str(DATA / "bad_comment_number.html")

PROMPT = "Fuzeki: コメントを出力しますか? [y/N] ".encode()
WRONG_ARGUMENT = "Fuzeki: プログラムアイコンに HTML ファイルをドラッグ＆ドロップしてください.\n".encode()
HELP_POINTER = b"fuzeki: 'fuzeki --help' shows how to use it\n"
NO_PAGE = b"fuzeki: give one page at a time (0 files were given)\n" + HELP_POINTER
NOT_ONE_PAGE = b"fuzeki: give one page at a time (2 files were given)\n" + HELP_POINTER
HINT = b"Try 'fuzeki --help' for more information.\n"
NO_TERMINAL = (b"fuzeki: no terminal to answer the comment question: comments are left out "
               b"(-c or -n answers it in advance)\n")


def children_of(pid):
    """The processes whose parent is `pid`."""
    children = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat_line = Path(f"/proc/{entry}/stat").read_text()
            except OSError:
                continue
            if int(stat_line.rsplit(")", 1)[1].split()[1]) == pid:
                children.append(int(entry))
    return children


def new_file_open(pid, folder):
    """Whether process `pid` holds a new file of `folder` open: listed there,
    or made without a name (shown as deleted) where the file system allows."""
    if len(os.listdir(folder)) >= 2:
        return True
    try:
        descriptors = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return False
    for descriptor in descriptors:
        try:
            name = os.readlink(f"/proc/{pid}/fd/{descriptor}")
        except OSError:
            continue
        if name.startswith(f"{folder}/") and name.endswith(" (deleted)"):
            return True
    return False


def record(name):
    return (DATA / name).read_bytes()


def utf8(cp932):
    return cp932.decode("cp932").encode("utf-8")


class CommandLineTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if not FUZEKI or not os.access(FUZEKI, os.X_OK):
            raise RuntimeError("set FUZEKI_BINARY to the fuzeki executable")
        cls.mark = ProcessMark()
        cls.temp = tempfile.TemporaryDirectory(prefix="fuzeki-cli-")
        cls.addClassCleanup(cls.temp.cleanup)
        cls.empty_path = Path(cls.temp.name) / "no-programs"
        cls.empty_path.mkdir()

    def tearDown(self):
        self.mark.stop_all()

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(dir=self.temp.name))

    def environment(self, language="C.UTF-8"):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LANG", "LANGUAGE", "LC_MESSAGES")}
        env["PATH"] = str(self.empty_path)  # no clipboard tool, no dialog program
        env["LC_ALL"] = language
        return self.mark.apply(env)

    def fuzeki(self, *args, stdin=b"", language="C.UTF-8", cwd=None, preexec_fn=None,
               program=FUZEKI):
        """Runs fuzeki with no terminal at all: a new session, pipes only."""
        return subprocess.run([program, *args], input=stdin, capture_output=True,
                              env=self.environment(language), cwd=cwd or self.work,
                              start_new_session=preexec_fn is None, preexec_fn=preexec_fn,
                              timeout=TIMEOUT)

    def assertRun(self, run, code, stdout=b"", stderr=b""):
        self.assertEqual((run.returncode, run.stdout, run.stderr), (code, stdout, stderr))

    # The command lines and what they print.

    def test_command_lines(self):
        (self.work / "-x.html").write_bytes(Path(WITHOUT).read_bytes())
        usage = lambda line: (b"fuzeki: " + line.encode() + b"\n" + HINT)
        cases = [
            (["--bogus"], 2, b"", usage("unknown option '--bogus'")),
            (["-x.html"], 2, b"", usage("unknown option '-x'")),
            (["-o", "-", "-x.html"], 2, b"", usage("unknown option '-x'")),
            (["-o", "-", "--", "-x.html"], 0, utf8(record("without_comments.kif")), b""),
            (["-o", "-", "./-x.html"], 0, utf8(record("without_comments.kif")), b""),
            (["--comments=yes", WITH], 2, b"", usage("option '--comments' takes no value")),
            (["-c", "-n", WITH], 2, b"", usage("-c and -n cannot be given together")),
            (["-o"], 2, b"", usage("option '-o' needs a value")),
            (["-o", "out.kif"], 2, b"", usage("-o needs a page")),
            (["-o", "-x.html", WITH, WITHOUT], 2, b"",
             usage("two or more pages need an existing directory for -o ('-x.html' is not a "
                   "directory)")),
            (["-o", "-", WITH, WITHOUT], 2, b"",
             usage("two or more pages need an existing directory for -o ('-' is not a "
                   "directory)")),
            (["-o", "out.kif", WITH, WITHOUT], 2, b"",
             usage("two or more pages need an existing directory for -o ('out.kif' is not a "
                   "directory)")),
            (["-o", "out2/x.kif", WITH, WITHOUT], 2, b"",
             usage("two or more pages need an existing directory for -o ('out2/x.kif' is not a "
                   "directory)")),
            (["-o", "out2/", WITH, WITHOUT], 2, b"", usage("directory 'out2/' does not exist")),
            (["-o", "nowhere/", WITH], 2, b"", usage("directory 'nowhere/' does not exist")),
            # Two pages without -o: the wrong-argument box, as a line (no display).
            ([WITH, WITHOUT], 1, b"", NOT_ONE_PAGE + WRONG_ARGUMENT),
            ([], 1, b"", NO_PAGE + WRONG_ARGUMENT),
        ]
        for args, code, stdout, stderr in cases:
            with self.subTest(args=args):
                self.assertRun(self.fuzeki(*args), code, stdout, stderr)
        self.assertEqual(sorted(p.name for p in self.work.iterdir()), ["-x.html"],
                         "nothing is written")

    def test_help_and_version(self):
        for option in ("--help", "-h"):
            run = self.fuzeki(option, "--bogus")
            self.assertEqual((run.returncode, run.stderr), (0, b""))
            self.assertTrue(run.stdout.startswith(b"Usage: fuzeki [OPTIONS] PAGE...\n"))
            for text in (b"-o, --output FILE|DIR|-", b"-c, --comments", b"-n, --no-comments",
                         b"-h, --help", b"-V, --version", b"Exit status:"):
                self.assertIn(text, run.stdout)
        for option in ("--version", "-V"):
            run = self.fuzeki(option)
            self.assertEqual((run.returncode, run.stderr), (0, b""))
            self.assertRegex(run.stdout.decode(), r"\Afuzeki \d+\.\d+\.\d+\n\Z")
            if VERSION:  # the project's version, when the build says which
                self.assertEqual(run.stdout, f"fuzeki {VERSION}\n".encode())

    def test_japanese_when_the_message_locale_is(self):
        for variables in ({"LC_ALL": "ja_JP.UTF-8"}, {"LC_MESSAGES": "ja_JP.UTF-8"},
                          {"LANG": "ja_JP.UTF-8"}):
            with self.subTest(variables=variables):
                env = self.environment()
                del env["LC_ALL"]
                env.update(variables)
                help_run = subprocess.run([FUZEKI, "--help"], capture_output=True, env=env,
                                          timeout=TIMEOUT)
                self.assertTrue(help_run.stdout.startswith("使用法: fuzeki".encode()))
                bogus = subprocess.run([FUZEKI, "--bogus"], capture_output=True, env=env,
                                       timeout=TIMEOUT)
                self.assertEqual((bogus.returncode, bogus.stderr),
                                 (2, "fuzeki: 不明なオプション '--bogus' です\n"
                                     "詳しくは 'fuzeki --help' を参照してください。\n".encode()))
        english = self.fuzeki("--help", language="C")
        self.assertTrue(english.stdout.startswith(b"Usage:"))

    # Records written with -o.

    def test_every_output_form(self):
        for page, answer, expected in ((WITH, "-c", "with_comments_yes.kif"),
                                       (WITH, "--no-comments", "with_comments_no.kif"),
                                       (WITHOUT, "-n", "without_comments.kif"),
                                       (str(EXAMPLES / "game.html"), "-c", "game.kif")):
            with self.subTest(page=Path(page).name, answer=answer):
                folder = EXAMPLES if expected == "game.kif" else DATA
                want = (folder / expected).read_bytes()
                out = Path(tempfile.mkdtemp(dir=self.work))
                self.assertRun(self.fuzeki(answer, "-o", str(out / "r.kif"), page), 0)
                self.assertRun(self.fuzeki(answer, "-o", str(out / "r.kifu"), page), 0)
                self.assertRun(self.fuzeki(answer, "-o", str(out / "r.txt"), page), 0)
                self.assertRun(self.fuzeki(answer, "-o", str(out), page), 0)
                self.assertRun(self.fuzeki(answer, "-o", "-", page), 0, utf8(want))
                self.assertRun(self.fuzeki(answer, "-o", "-", "-", stdin=Path(page).read_bytes()),
                               0, utf8(want))
                self.assertEqual((out / "r.kif").read_bytes(), want)
                self.assertEqual((out / "r.txt").read_bytes(), want)
                self.assertEqual((out / "r.kifu").read_bytes(), utf8(want))
                self.assertEqual((out / (Path(page).stem + ".kif")).read_bytes(), want)
                self.assertIn(b"\r\n", (out / "r.kifu").read_bytes())

    def test_written_files_get_the_usual_mode_and_replaced_ones_keep_theirs(self):
        # The mode the file had (None: it is new), the umask, the mode it ends with.
        cases = ((None, 0o022, 0o644), (None, 0o077, 0o600), (None, 0o002, 0o664),
                 (0o600, 0o022, 0o600), (0o640, 0o077, 0o640), (0o666, 0o022, 0o666))
        for before, mask, after in cases:
            with self.subTest(before=before and oct(before), umask=oct(mask)):
                target = self.work / f"r{before}-{mask}.kif"
                if before is not None:
                    target.write_bytes(b"old")
                    target.chmod(before)
                run = self.fuzeki("-n", "-o", str(target), WITH,
                                  preexec_fn=lambda: (os.setsid(), os.umask(mask)))
                self.assertRun(run, 0)
                self.assertEqual(target.read_bytes(), record("with_comments_no.kif"))
                self.assertEqual(stat.S_IMODE(target.stat().st_mode), after)
        self.assertEqual(len(list(self.work.iterdir())), len(cases), "no temporary file is left")

    def test_links_and_long_names(self):
        (self.work / "real").mkdir()
        (self.work / "real" / "r.kif").write_bytes(b"old")
        (self.work / "link.kif").symlink_to("real/r.kif")
        (self.work / "new-link.kif").symlink_to("real/new.kif")
        long_names = ["n" * length for length in (248, 255)]
        for target, written in (("link.kif", "real/r.kif"), ("new-link.kif", "real/new.kif"),
                                *((name, name) for name in long_names)):
            with self.subTest(target=target[:20], length=len(target)):
                self.assertRun(self.fuzeki("-n", "-o", target, WITH), 0)
                self.assertEqual((self.work / written).read_bytes(),
                                 record("with_comments_no.kif"))
        self.assertTrue((self.work / "link.kif").is_symlink())
        self.assertTrue((self.work / "new-link.kif").is_symlink())
        self.assertEqual(sorted(p.name for p in self.work.iterdir()),
                         sorted(["real", "link.kif", "new-link.kif", *long_names]))

    def test_an_interrupted_write_leaves_the_old_file_and_nothing_else(self):
        # strace holds the new file's fsync for a while, so that the signal
        # surely comes while the temporary file is there.
        strace = shutil.which("strace")
        if not strace:
            self.skipTest("strace is not installed")
        options = os.environ.get("ASAN_OPTIONS")  # LeakSanitizer cannot work under ptrace
        extra = {"ASAN_OPTIONS": options + ":detect_leaks=0"} if options else {}
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP) * 2:
            with self.subTest(signal=signal_number.name):
                folder = Path(tempfile.mkdtemp(dir=self.work))
                target = folder / "r.kif"
                target.write_bytes(b"the old record")
                process = subprocess.Popen(
                    [strace, "-f", "-o", "/dev/null", "-e", "trace=fsync",
                     "-e", "inject=fsync:delay_enter=1000000", FUZEKI, "-n", "-o", str(target),
                     WITH], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, env={**self.environment(), **extra},
                    start_new_session=True)
                try:
                    def writing():
                        # strace starts the program a moment after it starts
                        children = [pid for pid in children_of(process.pid)
                                    if new_file_open(pid, folder)]
                        return children[0] if children else None
                    pid = wait_until(writing)
                    self.assertTrue(pid, "no new file was opened")
                    os.kill(pid, signal_number)
                    out, err = process.communicate(timeout=TIMEOUT)
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                self.assertEqual((process.returncode, out, err), (-signal_number, b"", b""))
                self.assertEqual(os.listdir(folder), ["r.kif"])
                self.assertEqual(target.read_bytes(), b"the old record")

    def test_batch_converts_every_page_and_names_the_failures(self):
        out = self.work / "out"
        out.mkdir()
        (out / "no_moves.kif").write_bytes(b"kept")
        missing = str(DATA / "missing.html")
        run = self.fuzeki("-c", "-o", str(out), WITH, NO_MOVES, missing, BAD_NUMBER, WITHOUT)
        self.assertRun(run, 1, b"", (
            f"fuzeki: {NO_MOVES}: the page holds no move\n"
            f"fuzeki: {missing}: cannot open the page '{missing}': No such file or directory\n"
            f"fuzeki: {BAD_NUMBER}: line 3: a number on the page is not valid\n").encode())
        self.assertEqual((out / "with_comments.kif").read_bytes(), record("with_comments_yes.kif"))
        self.assertEqual((out / "without_comments.kif").read_bytes(), record("without_comments.kif"))
        self.assertEqual((out / "no_moves.kif").read_bytes(), b"kept")
        self.assertEqual(sorted(p.name for p in out.iterdir()),
                         ["no_moves.kif", "with_comments.kif", "without_comments.kif"])

    def test_failing_page_keeps_the_target(self):
        for name in ("r.kif", "r.kifu"):
            target = self.work / name
            target.write_bytes(b"the old record")
            run = self.fuzeki("-o", str(target), NO_MOVES, language="ja_JP.UTF-8")
            self.assertRun(run, 1, b"", f"fuzeki: {NO_MOVES}: ページに指し手が一つもありません\n".encode())
            self.assertEqual(target.read_bytes(), b"the old record")
        run = self.fuzeki("-o", "-", NO_MOVES)
        self.assertEqual((run.returncode, run.stdout), (1, b""))

    def test_reasons_follow_the_message_locale(self):
        # As without -o: the first of LC_ALL, LC_MESSAGES and LANG that is set
        # decides, installed or not (ja_XX.UTF-8 exists nowhere); the
        # system's own words come in Japanese where the system has them.
        missing = str(DATA / "missing.html")
        cases = (
            ("C.UTF-8", NO_MOVES, "the page holds no move"),
            ("ja_JP.UTF-8", NO_MOVES, "ページに指し手が一つもありません"),
            ("ja_XX.UTF-8", NO_MOVES, "ページに指し手が一つもありません"),
            ("C.UTF-8", missing, f"cannot open the page '{missing}': No such file or directory"),
            ("ja_JP.UTF-8", missing,
             f"ページ「{missing}」を開けません: そのようなファイルやディレクトリはありません"),
            ("ja_XX.UTF-8", missing, f"ページ「{missing}」を開けません: No such file or directory"),
        )
        for language, page, why in cases:
            with self.subTest(language=language, page=Path(page).name):
                target = self.work / "r.kif"
                run = self.fuzeki("-o", str(target), page, language=language)
                self.assertRun(run, 1, b"", f"fuzeki: {page}: {why}\n".encode())
                self.assertFalse(target.exists())
        # A file that cannot be written: the system's reason in Japanese too.
        beneath_a_file = self.work / "r.kif" / "x.kif"
        (self.work / "r.kif").write_bytes(b"kept")
        run = self.fuzeki("-o", str(beneath_a_file), WITHOUT, language="ja_JP.UTF-8")
        self.assertRun(run, 1, b"", f"fuzeki: {WITHOUT}: フォルダー {beneath_a_file.parent} に"
                                    "ファイルを作成できません: ディレクトリではありません\n".encode())

    def test_pages_of_the_same_name(self):
        (self.work / "a").mkdir()
        (self.work / "b").mkdir()
        shutil.copy(WITH, self.work / "a" / "game.html")
        shutil.copy(WITHOUT, self.work / "b" / "game.htm")
        (self.work / "out").mkdir()
        run = self.fuzeki("-n", "-o", "out", "a/game.html", "b/game.htm")
        self.assertRun(run, 1, b"", b"fuzeki: b/game.htm: out/game.kif belongs to an earlier "
                                    b"page of the same name and is not written over\n")
        self.assertEqual((self.work / "out" / "game.kif").read_bytes(),
                         record("with_comments_no.kif"))

    def test_a_folder_that_takes_no_new_file_is_named(self):
        # A file is replaced by a new one made in its folder: a writable file
        # in a read-only folder cannot be, and the folder is what to change.
        # Run as nobody when the tests run as root, whom no mode stops.
        top = Path(tempfile.mkdtemp(prefix="fuzeki-ro-"))
        self.addCleanup(shutil.rmtree, top)
        top.chmod(0o755)
        page = top / "page.html"
        page.write_bytes(Path(WITHOUT).read_bytes())
        folder = top / "ro"
        folder.mkdir()
        target = folder / "r.kif"
        target.write_bytes(b"kept")
        target.chmod(0o666)
        folder.chmod(0o555)
        self.addCleanup(folder.chmod, 0o755)
        # The build tree may be out of nobody's reach (a clone under /root).
        program = top / "fuzeki"
        shutil.copy2(FUZEKI, program)

        def as_a_user():
            os.setsid()
            if os.getuid() == 0:
                os.setgid(65534)
                os.setuid(65534)

        for language, why in (("C.UTF-8", f"cannot create a file in folder ro: Permission denied"),
                              ("ja_JP.UTF-8", "フォルダー ro にファイルを作成できません: 許可がありません")):
            with self.subTest(language=language):
                run = self.fuzeki("-n", "-o", "ro/r.kif", "page.html", cwd=top,
                                  language=language, preexec_fn=as_a_user, program=program)
                self.assertRun(run, 1, b"", f"fuzeki: page.html: {why}\n".encode())
                self.assertEqual(target.read_bytes(), b"kept")
                self.assertEqual(os.listdir(folder), ["r.kif"])

    def test_the_page_itself_is_never_written_over(self):
        page = self.work / "same.html"
        page.write_bytes(Path(WITHOUT).read_bytes())
        (self.work / "link.html").symlink_to("same.html")
        os.link(page, self.work / "hard.html")
        (self.work / "out").mkdir()
        (self.work / "out" / "same.kif").symlink_to("../same.html")
        same = str(page)
        cases = (
            (["-o", "same.html", "same.html"], "same.html", "same.html"),
            (["-o", same, "./same.html"], same, "./same.html"),
            (["-o", "link.html", "same.html"], "link.html", "same.html"),
            (["-o", "hard.html", "same.html"], "hard.html", "same.html"),
            (["-o", "same.html", "-"], "same.html", "-"),
            (["-o", "out", "same.html"], "out/same.kif", "same.html"),
            (["-o", "same.html.kifu", "same.html"], None, None),
        )
        (self.work / "same.html.kifu").symlink_to("same.html")
        for args, target, shown in cases:
            with self.subTest(args=args):
                with page.open("rb") as stdin:
                    run = subprocess.run([FUZEKI, "-n", *args], stdin=stdin, capture_output=True,
                                         env=self.environment(), cwd=self.work, timeout=TIMEOUT)
                target = target or args[1]
                shown = shown or args[2]
                self.assertRun(run, 1, b"", f"fuzeki: {shown}: {target} is the page the record is "
                                            "made from and is not written over\n".encode())
                self.assertEqual(page.read_bytes(), Path(WITHOUT).read_bytes())
        self.assertEqual(sorted(p.name for p in self.work.iterdir()),
                         ["hard.html", "link.html", "out", "same.html", "same.html.kifu"])
        self.assertEqual(os.listdir(self.work / "out"), ["same.kif"])
        run = self.fuzeki("-n", "-o", "-", "same.html", cwd=self.work)
        self.assertRun(run, 0, utf8(record("without_comments.kif")))

    # The comment question.

    def test_without_a_terminal_the_answer_is_no_and_a_note_says_so(self):
        run = self.fuzeki("-o", str(self.work), WITH, BAD_NUMBER, stdin=b"y\n")
        self.assertEqual(run.returncode, 1)
        self.assertTrue(run.stderr.startswith(NO_TERMINAL), run.stderr)
        self.assertEqual(run.stderr.count(b"no terminal"), 1)
        self.assertEqual((self.work / "with_comments.kif").read_bytes(),
                         record("with_comments_no.kif"))

    def run_with_terminal(self, args, stdin, typed):
        """Runs fuzeki in a session whose controlling terminal is a fresh
        pseudo-terminal, with `stdin` on a pipe; `typed` is typed into the
        terminal. Returns the run and what the terminal showed."""
        master, slave = pty.openpty()
        slave_name = os.ttyname(slave)

        def take_terminal():
            os.setsid()
            os.close(os.open(slave_name, os.O_RDWR))  # the session's terminal now

        try:
            os.write(master, typed)
            run = self.fuzeki(*args, stdin=stdin, preexec_fn=take_terminal)
            os.close(slave)
            slave = None
            shown = b""
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
            return run, shown
        finally:
            os.close(master)
            if slave is not None:
                os.close(slave)

    def test_question_is_asked_once_on_the_terminal(self):
        # "echo n | fuzeki -o ..." still asks the terminal: the pipe is no answer.
        run, shown = self.run_with_terminal(["-o", str(self.work), WITH, BAD_NUMBER, WITHOUT],
                                            stdin=b"n\n", typed=b"y\n")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(shown.count(PROMPT), 1, shown)
        self.assertNotIn(PROMPT, run.stderr)
        self.assertEqual((self.work / "with_comments.kif").read_bytes(),
                         record("with_comments_yes.kif"))

    def test_page_from_standard_input_is_answered_on_the_terminal(self):
        run, shown = self.run_with_terminal(["-o", "-", "-"], stdin=Path(WITH).read_bytes(),
                                            typed=b"yes\n")
        self.assertRun(run, 0, utf8(record("with_comments_yes.kif")))
        self.assertIn(PROMPT, shown)


if __name__ == "__main__":
    unittest.main()
