#!/usr/bin/env python3
"""End-to-end tests of fuzeki.exe under Wine.

WineSessionTest runs the real program in a Wine session of its own: a private
Xvfb display, a fresh Wine prefix in the build directory and a Japanese locale
(code page 932). The test helper boxprobe.exe, a Windows program of ours, runs
in the same session: it finds each "Fuzeki" box, reports its text, icon,
buttons and owner, presses the button the test asks for, and reads the
clipboard back byte for byte. Everything the class starts is stopped at its end.

ExecutableTest looks at fuzeki.exe itself: what it imports and the resources
it carries.

The pages and the records expected from them are the shared fixtures in
tests/e2e/data (each page written by fuzeki_make_page from its .in source
there).

Usage (CTest sets these):
  FUZEKI_EXE=.../fuzeki.exe FUZEKI_BOXPROBE=.../fuzeki_boxprobe.exe \
  FUZEKI_E2E_WORK=.../work FUZEKI_OBJDUMP=x86_64-w64-mingw32-objdump \
  FUZEKI_VERSION=1.0.0 python3 test_wine.py [-v] [TestClass]
"""

import os
import select
import shutil
import struct
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from support.private_x import PrivateDisplay, ProcessMark  # noqa: E402
from support.saved_pages import write_saved_pages  # noqa: E402

HERE = Path(__file__).resolve().parent
DATA = HERE.parent / "data"
EXAMPLES = HERE.parent.parent.parent / "examples"
EXE = os.environ.get("FUZEKI_EXE", "")
PROBE = os.environ.get("FUZEKI_BOXPROBE", "")
WORK = Path(os.environ.get("FUZEKI_E2E_WORK", "/tmp/fuzeki-wine-e2e"))
OBJDUMP = os.environ.get("FUZEKI_OBJDUMP", "x86_64-w64-mingw32-objdump")
VERSION = os.environ.get("FUZEKI_VERSION", "")

TIMEOUT = 60  # seconds for anything that should take a few
BOX_TIMEOUT_MS = 30000

QUESTION = "コメントを出力しますか?"
COPIED = "棋譜をクリップボードにコピーしました."
FAILED = "正しく処理されませんでした."
WRONG_ARGUMENT = "プログラムアイコンに HTML ファイルをドラッグ＆ドロップしてください."
CANNOT_OPEN = "ファイル指定に誤りがあります."
IDOK, IDYES, IDNO = 1, 6, 7
JAPANESE = "0411"

SENTINEL = "sentinel ☆ 前からあった内容\r\n".encode("cp932")


@dataclass
class Box:
    """A message box as it must appear, and the button to press in it."""
    text: str
    icon: str
    buttons: str
    press: int


def question(press):
    return Box(QUESTION, "question", f"{IDYES},{IDNO}", press)


COPIED_BOX = Box(COPIED, "information", str(IDOK), IDOK)
FAILED_BOX = Box(FAILED, "warning", str(IDOK), IDOK)
WRONG_ARGUMENT_BOX = Box(WRONG_ARGUMENT, "warning", str(IDOK), IDOK)
CANNOT_OPEN_BOX = Box(CANNOT_OPEN, "warning", str(IDOK), IDOK)


def record(name):
    return (DATA / name).read_bytes()


def windows_path(path):
    """The name under which Wine's drive Z: shows a path of this machine."""
    return "Z:" + str(path).replace("/", "\\")


def parse(output):
    """The key=value lines of the helper."""
    values = {}
    for line in output.splitlines():
        key, _, value = line.strip().partition("=")
        values[key] = value
    return values


class WineSessionTest(unittest.TestCase):
    """fuzeki.exe in a Wine session of the class's own."""

    @classmethod
    def setUpClass(cls):
        for name, value in (("FUZEKI_EXE", EXE), ("FUZEKI_BOXPROBE", PROBE)):
            if not value or not Path(value).is_file():
                raise RuntimeError(f"set {name} to the program")
        missing = [tool for tool in ("wine", "wineserver", "wineboot", "Xvfb")
                   if shutil.which(tool) is None]
        if missing:
            raise RuntimeError("missing programs: " + " ".join(missing))
        # Everything the class starts carries the mark in its environment,
        # so that whatever is left running can be found and stopped.
        cls.mark = ProcessMark()
        cls.display = None
        cls.session = None
        cls.addClassCleanup(cls.stop_everything)
        shutil.rmtree(WORK, ignore_errors=True)
        cls.pages = WORK / "pages"
        cls.pages.mkdir(parents=True)
        cls.prefix = WORK / "prefix"
        cls.prefix.mkdir()
        cls.tmp = WORK / "tmp"
        cls.tmp.mkdir(mode=0o700)

        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LANGUAGE")
               and not k.startswith("LC_") and not k.startswith("WINE")}
        cls.mark.apply(env)
        cls.display = PrivateDisplay(env, timeout=TIMEOUT)
        env.update({
            "DISPLAY": cls.display.name,
            "WINEPREFIX": str(cls.prefix),
            # Wine's server leaves its socket's folder in TMPDIR: in WORK, not /tmp.
            "TMPDIR": str(cls.tmp),
            "WINEDEBUG": "-all",
            # No Mono or Gecko installer prompts while the prefix is made.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            # Wine takes its code page from the locale: 932 for Japanese.
            "LANG": "ja_JP.UTF-8",
            "LC_ALL": "ja_JP.UTF-8",
        })
        cls.env = env
        # One wineserver for the whole class.
        subprocess.run(["wineserver", "-p"], env=env, check=True, timeout=TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineboot", "--init"], env=env, check=True, timeout=600,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # The clipboard belongs to the session, which ends with its last
        # program: this one keeps it going between the runs, and answers the
        # test's looks at the boxes and the clipboard.
        cls.session = subprocess.Popen(["wine", PROBE, "session"], env=env,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL)
        cls.session_output = b""
        if cls.session_line(time.monotonic() + 600) != "session=ready":
            raise RuntimeError("the session keeper did not start")
        code_pages = parse(cls.probe_output("acp"))
        if code_pages.get("acp") != "932":
            raise RuntimeError(f"Wine does not run with code page 932 ({code_pages}); "
                               "generate the ja_JP.UTF-8 locale (locale-gen)")

    @classmethod
    def stop_everything(cls):
        if cls.session is not None:
            cls.session.stdin.close()
            try:
                cls.session.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                cls.session.kill()
                cls.session.wait()
            cls.session.stdout.close()
        if hasattr(cls, "env"):
            subprocess.run(["wineserver", "-k"], env=cls.env, timeout=TIMEOUT,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=cls.env, timeout=TIMEOUT,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if cls.display is not None:
            cls.display.stop()
        cls.mark.stop_all()
        left = cls.mark.processes()
        shutil.rmtree(WORK, ignore_errors=True)
        if left:
            raise RuntimeError(f"processes left running: {left}")


    # The helper.

    @classmethod
    def session_line(cls, deadline):
        """The session keeper's next line, by `deadline` (time.monotonic())."""
        fd = cls.session.stdout.fileno()
        while b"\n" not in cls.session_output:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise RuntimeError("the session keeper did not answer in time")
            chunk = os.read(fd, 65536)
            if not chunk:
                raise RuntimeError("the session keeper ended")
            cls.session_output += chunk
        line, cls.session_output = cls.session_output.split(b"\n", 1)
        return line.decode("ascii").strip()

    @classmethod
    def probe_output(cls, *args):
        """boxprobe's answer to a command, asked of the session keeper."""
        cls.session.stdin.write((" ".join(args) + "\n").encode("ascii"))
        cls.session.stdin.flush()
        deadline = time.monotonic() + TIMEOUT + BOX_TIMEOUT_MS / 1000
        lines = []
        while not (line := cls.session_line(deadline)).startswith("end="):
            lines.append(line)
        return "\n".join(lines)

    def probe(self, *args):
        return parse(self.probe_output(*args))

    def clipboard(self):
        """What the clipboard holds: text (CF_TEXT with its NUL), unicode
        (CF_UNICODETEXT with its NUL), locale, sequence, owner..."""
        values = self.probe("clip-get")
        self.assertIn("formats", values, "the clipboard could not be read")
        for key in ("text", "unicode"):
            values[key] = None if values[key] == "none" else bytes.fromhex(values[key])
        return values

    def put_sentinel(self):
        self.assertEqual(self.probe("clip-set", SENTINEL.hex())["set"], "1")
        before = self.clipboard()
        self.assertEqual(before["text"], SENTINEL + b"\0")
        return before

    def assert_clipboard_untouched(self, before):
        after = self.clipboard()
        self.assertEqual((after["text"], after["sequence"], after["formats"]),
                         (before["text"], before["sequence"], before["formats"]))

    def assert_record_on_clipboard(self, expected):
        held = self.clipboard()
        self.assertEqual(held["text"], expected + b"\0")
        self.assertEqual(held["unicode"],
                         expected.decode("cp932").encode("utf-16-le") + b"\0\0")
        self.assertEqual(held["locale"], JAPANESE)

    # Running the program.

    def check_box(self, seen, box):
        self.assertEqual(seen.get("box"), "found", f"no box where {box} was due")
        self.assertEqual(bytes.fromhex(seen["text"]).decode("utf-16-le"), box.text)
        self.assertEqual((seen["icon"], seen["buttons"], seen["owner"]),
                         (box.icon, box.buttons, "none"), box.text)

    def run_fuzeki(self, args, boxes, before_last_press=None):
        """Runs fuzeki.exe with `args`, checks and answers `boxes` in their
        order; `before_last_press(box process)` is called while the last box
        is still up. Returns the exit code."""
        process = subprocess.Popen(["wine", EXE, *args], env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            for index, box in enumerate(boxes):
                last = index == len(boxes) - 1
                if last and before_last_press is not None:
                    seen = self.probe("box", "0", str(BOX_TIMEOUT_MS))
                    self.check_box(seen, box)
                    before_last_press(seen["process"])
                seen = self.probe("box", str(box.press), str(BOX_TIMEOUT_MS))
                self.check_box(seen, box)
                self.assertEqual(seen["pressed"], str(box.press))
            try:
                return process.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                extra = self.probe("box", "0", "1000")
                self.fail(f"fuzeki.exe did not end; a box still up: {extra}")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

    def page(self, name):
        return windows_path(DATA / name)

    def copy_page(self, source, relative):
        """The fixture page `source` under pages/`relative`, made with its
        folders; returns its Windows path."""
        target = self.pages / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes((DATA / source).read_bytes())
        return windows_path(target)

    def name_of_cp932_length(self, length):
        """A relative name whose Windows path has `length` bytes in CP932:
        kanji (two bytes each) in folders short enough for this machine."""
        base = len(windows_path(self.pages).encode("cp932")) + 1
        parts = []
        while length - base > 100:
            parts.append("表" * 40)
            base += 81
        rest = length - base
        parts.append("p" * (rest % 2) + "棋" * (rest // 2))
        name = "/".join(parts)
        self.assertEqual(len(windows_path(self.pages / name).encode("cp932")), length)
        return name

    # The tests.

    def test_comments_answered_yes(self):
        before = self.put_sentinel()
        owner = {}

        def look_at_the_clipboard(box_process):
            owner.update(self.clipboard(), box_process=box_process)

        code = self.run_fuzeki([self.page("with_comments.html")],
                               [question(IDYES), COPIED_BOX], look_at_the_clipboard)
        self.assertEqual(code, 0)
        self.assert_record_on_clipboard(record("with_comments_yes.kif"))
        # While the confirmation was up: the record was there already, owned by
        # the program's hidden zero-size top-level window.
        self.assertNotEqual(owner["sequence"], before["sequence"])
        self.assertEqual(owner["text"], record("with_comments_yes.kif") + b"\0")
        self.assertEqual((owner["owner"], owner["owner_size"], owner["owner_visible"],
                          owner["owner_top_level"]), ("FuzekiClipboardOwner", "0x0", "0", "1"))
        self.assertEqual(owner["owner_process"], owner["box_process"])

    def test_example_page_saved_as_utf8(self):
        # As an editor saves it: converted, the charset declaration left as it
        # was; and with a byte-order mark.
        original = (EXAMPLES / "game.html").read_bytes()
        utf8 = subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8"], input=original,
                              capture_output=True, check=True, timeout=TIMEOUT).stdout
        self.assertIn(b"charset=Shift_JIS", utf8)
        expected = (EXAMPLES / "game.kif").read_bytes()
        code = self.run_fuzeki([windows_path(EXAMPLES / "game.html")],
                               [question(IDYES), COPIED_BOX])
        self.assertEqual(code, 0)
        self.assert_record_on_clipboard(expected)
        for form, data in (("utf8", utf8), ("byte_order_mark", b"\xef\xbb\xbf" + utf8)):
            with self.subTest(form=form):
                self.put_sentinel()
                page = self.pages / f"game-{form}.html"
                page.write_bytes(data)
                code = self.run_fuzeki([windows_path(page)], [question(IDYES), COPIED_BOX])
                self.assertEqual(code, 0)
                self.assert_record_on_clipboard(expected)

    def test_pages_that_convert(self):
        # Blanks, a kanji whose CP932 form ends in 0x5C, and characters no
        # ANSI code page of a Japanese system has.
        wide = self.copy_page("without_comments.html", "wide/棋譜 表 é😀.html")
        longest = self.copy_page("without_comments.html", self.name_of_cp932_length(259))
        for label, page, boxes, expected in (
                ("answered no", self.page("with_comments.html"), [question(IDNO), COPIED_BOX],
                 "with_comments_no.kif"),
                ("no comments, no question", self.page("without_comments.html"), [COPIED_BOX],
                 "without_comments.kif"),
                ("wide file name", wide, [COPIED_BOX], "without_comments.kif"),
                ("longest page name", longest, [COPIED_BOX], "without_comments.kif")):
            with self.subTest(page=label):
                self.put_sentinel()
                self.assertEqual(self.run_fuzeki([page], boxes), 0)
                self.assert_record_on_clipboard(record(expected))

    def test_pages_as_browsers_save_them(self):
        # Saved by Debian's chromium (its DOM in the page's encoding and in
        # UTF-8; a single-file snapshot, which keeps no script), as a
        # quoted-printable .mht, by Python's email package (in ISO-2022-JP)
        # and as a plistlib web archive.
        saved = write_saved_pages(self.pages / "saved",
                                  [EXAMPLES / "game.html", DATA / "with_comments.html"])
        for page, expected in ((EXAMPLES / "game.html", EXAMPLES / "game.kif"),
                               (DATA / "with_comments.html", DATA / "with_comments_yes.kif")):
            for form in ("dom", "dom_utf8", "mht", "email", "webarchive"):
                with self.subTest(page=page.name, form=form):
                    self.put_sentinel()
                    code = self.run_fuzeki([windows_path(saved[str(page)][form])],
                                           [question(IDYES), COPIED_BOX])
                    self.assertEqual(code, 0)
                    self.assert_record_on_clipboard(expected.read_bytes())
            with self.subTest(page=page.name, form="snapshot"):
                before = self.put_sentinel()
                code = self.run_fuzeki([windows_path(saved[str(page)]["snapshot"])], [FAILED_BOX])
                self.assertEqual(code, 1)
                self.assert_clipboard_untouched(before)

    def test_wrong_argument_count(self):
        for args in ([], [self.page("without_comments.html")] * 2):
            with self.subTest(arguments=len(args)):
                before = self.put_sentinel()
                self.assertEqual(self.run_fuzeki(args, [WRONG_ARGUMENT_BOX]), 1)
                self.assert_clipboard_untouched(before)

    def test_page_cannot_be_opened(self):
        too_long = self.copy_page("without_comments.html", self.name_of_cp932_length(260))
        for label, path in (("missing", self.page("missing.html")),
                            ("directory", windows_path(DATA)),
                            ("260 bytes", too_long),
                            ("empty", "")):
            with self.subTest(path=label):
                before = self.put_sentinel()
                self.assertEqual(self.run_fuzeki([path], [CANNOT_OPEN_BOX]), 1)
                self.assert_clipboard_untouched(before)

    def test_failing_pages_leave_the_clipboard_untouched(self):
        for page, boxes in (("no_moves.html", [FAILED_BOX]),
                            ("bad_comment_number.html", [question(IDYES), FAILED_BOX]),
                            ("bad_comment_number.html", [question(IDNO), FAILED_BOX])):
            with self.subTest(page=page, boxes=len(boxes)):
                before = self.put_sentinel()
                self.assertEqual(self.run_fuzeki([self.page(page)], boxes), 1)
                self.assert_clipboard_untouched(before)

    def test_page_held_open_for_writing_is_refused(self):
        page = self.copy_page("without_comments.html", "held/page.html")
        for mode, boxes, code in (("write", [CANNOT_OPEN_BOX], 1), ("read", [COPIED_BOX], 0)):
            with self.subTest(other_program=mode):
                before = self.put_sentinel()
                holder = subprocess.Popen(["wine", PROBE, "hold", page, mode], env=self.env,
                                          text=True, stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                try:
                    self.assertEqual(holder.stdout.readline().strip(), "held=yes")
                    self.assertEqual(self.run_fuzeki([page], boxes), code)
                finally:
                    holder.stdin.close()
                    holder.wait(timeout=TIMEOUT)
                    holder.stdout.close()
                if code == 0:
                    self.assert_record_on_clipboard(record("without_comments.kif"))
                else:
                    self.assert_clipboard_untouched(before)


def pe_resources(data):
    """{(type, name, language): bytes} of a PE file's resources, and its
    subsystem."""
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[header:header + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, header + 6)
    optional = header + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise ValueError("not a 64-bit PE file")
    subsystem = struct.unpack_from("<H", data, optional + 68)[0]
    resource_rva = struct.unpack_from("<I", data, optional + 112 + 8 * 2)[0]
    to_file = None
    for i in range(sections):
        size, address, raw_size, raw_pointer = struct.unpack_from(
            "<IIII", data, optional + optional_size + 40 * i + 8)
        if address <= resource_rva < address + max(size, raw_size):
            to_file = raw_pointer - address
    if to_file is None:
        return {}, subsystem
    root = resource_rva + to_file

    def entries(offset):
        named, numbered = struct.unpack_from("<12xHH", data, root + offset)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, root + offset + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, kind_target in entries(0):
        for name, name_target in entries(kind_target & 0x7FFFFFFF):
            for language, leaf in entries(name_target & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, root + leaf)
                found[(kind, name, language)] = data[rva + to_file:rva + to_file + size]
    return found, subsystem


class ExecutableTest(unittest.TestCase):
    """fuzeki.exe is one file that runs on a bare Windows, with its own icon,
    version information and manifest."""

    RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
    SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "shell32.dll", "gdi32.dll", "advapi32.dll",
                   "msvcrt.dll", "ntdll.dll", "comctl32.dll", "ole32.dll", "shlwapi.dll"}

    @classmethod
    def setUpClass(cls):
        if not EXE or not Path(EXE).is_file():
            raise RuntimeError("set FUZEKI_EXE to the program")
        cls.resources, cls.subsystem = pe_resources(Path(EXE).read_bytes())

    def of_type(self, kind):
        return {key: value for key, value in self.resources.items() if key[0] == kind}

    def test_needs_only_the_dlls_of_windows(self):
        dump = subprocess.run([OBJDUMP, "-p", EXE], capture_output=True, text=True, check=True,
                              timeout=TIMEOUT).stdout
        dlls = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                if line.strip().startswith("DLL Name:")}
        self.assertIn("user32.dll", dlls)
        self.assertLessEqual(dlls, self.SYSTEM_DLLS)

    def test_is_a_windows_gui_program(self):
        IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
        self.assertEqual(self.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI)

    def test_carries_an_icon_in_several_sizes(self):
        groups = self.of_type(self.RT_GROUP_ICON)
        self.assertEqual(len(groups), 1)
        group = next(iter(groups.values()))
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = set()
        icons = {key[1]: value for key, value in self.of_type(self.RT_ICON).items()}
        for i in range(count):
            width, _, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group,
                                                                        6 + 14 * i)
            sizes.add(width or 256)
            self.assertEqual(bits, 32)
            self.assertEqual(len(icons[icon_id]), size)
        self.assertLessEqual({16, 32, 48, 256}, sizes)

    def test_version_information_gives_the_project_version(self):
        versions = list(self.of_type(self.RT_VERSION).values())
        self.assertEqual(len(versions), 1)
        info = versions[0]
        fixed = info.index(struct.pack("<I", 0xFEEF04BD))
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", info, fixed + 8)
        numbers = [int(part) for part in VERSION.split(".")]
        self.assertEqual(len(numbers), 3, "set FUZEKI_VERSION to the project version")
        major, minor, patch = numbers
        expected = ((major << 16) | minor, patch << 16)
        self.assertEqual((file_ms, file_ls), expected)
        self.assertEqual((product_ms, product_ls), expected)
        for text in ("Fuzeki", "fuzeki.exe", VERSION):
            self.assertIn(text.encode("utf-16-le"), info)

    def test_manifest_asks_for_common_controls_6_dpi_awareness_and_no_elevation(self):
        manifests = self.of_type(self.RT_MANIFEST)
        self.assertEqual([key[1] for key in manifests], [1], "one manifest, for the process")
        root = ElementTree.fromstring(next(iter(manifests.values())))
        v1 = "{urn:schemas-microsoft-com:asm.v1}"
        v3 = "{urn:schemas-microsoft-com:asm.v3}"
        controls = [identity.attrib for identity in root.iter(v1 + "assemblyIdentity")
                    if identity.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual([c.get("version") for c in controls], ["6.0.0.0"])
        levels = [level.attrib for level in root.iter(v3 + "requestedExecutionLevel")]
        self.assertEqual(levels, [{"level": "asInvoker", "uiAccess": "false"}])
        aware = [e.text for e in root.iter("{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
                                           "dpiAware")]
        self.assertEqual(aware, ["true/pm"])


if __name__ == "__main__":
    unittest.main()
