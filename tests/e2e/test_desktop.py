#!/usr/bin/env python3
"""End-to-end tests of what `cmake --install` puts on a Linux desktop: the
launcher, the icon, the manual pages, and the program started from its
launcher the way a file manager starts it.

Each class installs the build into a private prefix of its own and points
the freedesktop search paths (XDG_*) at private folders, so nothing on the
machine is read or changed.

Usage: FUZEKI_BUILD_DIR=/path/to/build python3 test_desktop.py [-v] [TestClass]
"""

import configparser
import gzip
import os
import re
import struct
import subprocess
import tempfile
import unittest
import zlib
from pathlib import Path

from support.end_to_end import DATA, SENTINEL, DialogAnswering, EndToEndTest, expected_record
from support.waiting import TIMEOUT, parent_of, still_running, wait_until

HERE = Path(__file__).resolve().parent
BUILD = os.environ.get("FUZEKI_BUILD_DIR", "")
PAGE = str(DATA / "with_comments.html")


def install(prefix):
    """Installs the build into `prefix`, as a user's `sudo cmake --install`
    would into /usr/local."""
    if not BUILD or not Path(BUILD, "CMakeCache.txt").exists():
        raise RuntimeError("set FUZEKI_BUILD_DIR to the build folder")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL, timeout=120)


def private_xdg(root):
    """Freedesktop search paths that see nothing of the machine's own."""
    env = {}
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS"):
        folder = Path(root) / name.lower()
        folder.mkdir(parents=True, exist_ok=True)
        env[name] = str(folder)
    return env


def read_png(data):
    """(width, height, rows of RGBA tuples) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    position, chunks = 8, {}
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        chunks.setdefault(kind, []).append(data[position + 8:position + 8 + length])
        position += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"][0])
    assert depth == 8 and colour in (2, 6) and interlace == 0, "an unusual PNG"
    step = 4 if colour == 6 else 3
    raw = zlib.decompress(b"".join(chunks[b"IDAT"]))
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            left = row[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                              (abs(guess - corner), 2, corner))[2]
                row[x] = (row[x] + nearest) & 0xFF
        rows.append([tuple(row[i:i + step]) + ((255,) if step == 3 else ())
                     for i in range(0, stride, step)])
        previous = row
    return width, height, rows


def difference(first, second):
    """Mean difference per channel of two pictures of one size, colours
    weighed by how opaque they are."""
    total = count = 0
    for row_a, row_b in zip(first, second):
        for a, b in zip(row_a, row_b):
            total += abs(a[3] - b[3])
            for k in range(3):
                total += abs(a[k] * a[3] - b[k] * b[3]) / 255
            count += 4
    return total / count


class InstalledTest(unittest.TestCase):
    """The build installed into a private prefix for the class."""

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="fuzeki-desktop-")
        cls.addClassCleanup(cls.temp.cleanup)
        cls.prefix = Path(cls.temp.name) / "prefix"
        install(cls.prefix)
        cls.share = cls.prefix / "share"


class InstalledFilesTest(InstalledTest):
    """The files themselves: checked as installed, no display needed."""

    def launcher(self):
        entry = configparser.ConfigParser(interpolation=None, strict=True)
        entry.optionxform = str  # keys are case-sensitive
        entry.read(self.share / "applications" / "io.github.fuzeki.Fuzeki.desktop", encoding="utf-8")
        return entry["Desktop Entry"]

    def test_launcher_is_valid_and_complete(self):
        checked = subprocess.run(["desktop-file-validate",
                                  str(self.share / "applications" / "io.github.fuzeki.Fuzeki.desktop")],
                                 capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual((checked.returncode, checked.stdout, checked.stderr), (0, "", ""))
        entry = self.launcher()
        self.assertEqual(entry["Icon"], "fuzeki")
        self.assertEqual(entry["Exec"], "fuzeki %F")
        self.assertEqual(entry["TryExec"], "fuzeki")
        self.assertEqual(entry["Keywords[ja]"], "将棋;棋譜;KIF;")
        for key in ("Name[ja]", "GenericName", "GenericName[ja]", "Keywords", "Comment",
                    "Comment[ja]"):
            self.assertTrue(entry.get(key), key)
        # Listing text/html would make the program the opener of every web
        # page where no default is set (see DefaultOpenerTest).
        self.assertNotIn("MimeType", entry)

    def test_icon_in_every_size(self):
        icons = self.share / "icons" / "hicolor"
        for size in (16, 48, 128, 256):
            with self.subTest(size=size):
                width, height, _ = read_png((icons / f"{size}x{size}" / "apps" /
                                             "fuzeki.png").read_bytes())
                self.assertEqual((width, height), (size, size))

    def test_scalable_icon_draws_the_same_picture(self):
        svg = self.share / "icons" / "hicolor" / "scalable" / "apps" / "fuzeki.svg"
        rendered = Path(self.temp.name) / "svg-48.png"
        pictures = {}
        for size in (48, 256):
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o",
                            str(rendered), str(svg)], check=True, timeout=TIMEOUT)
            drawn = read_png((self.share / "icons" / "hicolor" / f"{size}x{size}" / "apps" /
                              "fuzeki.png").read_bytes())[2]
            pictures[size] = (read_png(rendered.read_bytes())[2], drawn)
            self.assertLess(difference(*pictures[size]), 2.0, f"{size} px")
        # The measure tells pictures apart: the drawing moved by 8 pixels.
        svg_picture, drawn = pictures[256]
        moved = [row[8:] + row[:8] for row in drawn]
        self.assertGreater(difference(svg_picture, moved), 8.0)

    def help_text(self, language):
        env = dict(os.environ, LC_ALL="C.UTF-8" if language == "en" else "ja_JP.UTF-8")
        return subprocess.run([str(self.prefix / "bin" / "fuzeki"), "--help"], check=True,
                              capture_output=True, text=True, env=env, timeout=TIMEOUT).stdout

    def test_manual_pages_say_what_help_says(self):
        squeeze = lambda text: re.sub(r"\s+", "", text)
        for language, page in (("en", "man/man1/fuzeki.1.gz"), ("ja", "man/ja/man1/fuzeki.1.gz")):
            with self.subTest(language=language):
                shown = subprocess.run(["man", "-l", str(self.share / page)], capture_output=True,
                                       text=True, timeout=TIMEOUT,
                                       env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80",
                                                MAN_KEEP_FORMATTING="", PAGER="cat"))
                self.assertEqual((shown.returncode, shown.stderr), (0, ""))
                self.assertTrue(all(len(line) <= 80 for line in shown.stdout.splitlines()))
                # Every line of the help, as the page shows it: the usage line
                # as the synopsis, the headings of the option sections as
                # the page's own.
                usage, *lines = self.help_text(language).splitlines()
                texts = [usage.split(": ", 1)[1]]
                texts += [line for line in lines if line.strip() and
                          not (line.endswith(":") and not line.startswith(" ") and
                               line.split(":")[0] in ("Options", "オプション"))]
                self.assertGreater(len(texts), 40)
                for text in texts:
                    self.assertIn(squeeze(text), squeeze(shown.stdout))
        english = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"],
                                 input=gzip.decompress((self.share / "man/man1/fuzeki.1.gz")
                                                       .read_bytes()),
                                 capture_output=True, timeout=TIMEOUT)
        self.assertEqual((english.returncode, english.stderr), (0, b""))


class DefaultOpenerTest(InstalledTest):
    """Installing must not make the program the opener of web pages, with a
    browser in /usr/share and the program in /usr/local, and with no browser
    at all; the freedesktop tools are asked as a desktop would ask them."""

    BROWSER = """[Desktop Entry]
Type=Application
Name=Browser
Exec=true %U
MimeType=text/html;application/xhtml+xml;x-scheme-handler/http;
"""

    def ask(self, system_share, local_cache):
        """What xdg-mime and gio name as the default opener of text/html."""
        root = Path(tempfile.mkdtemp(dir=self.temp.name))
        env = private_xdg(root)
        env["XDG_DATA_DIRS"] = f"{self.share}:{system_share}"
        # The program can be found, so the desktop counts it as installed.
        env["PATH"] = f"{self.prefix}/bin:/usr/bin:/bin"
        env["LC_ALL"] = "C.UTF-8"
        applications = self.share / "applications"
        if local_cache:
            subprocess.run(["update-desktop-database", str(applications)], check=True,
                           timeout=TIMEOUT)
        else:
            (applications / "mimeinfo.cache").unlink(missing_ok=True)
        xdg = subprocess.run(["xdg-mime", "query", "default", "text/html"], capture_output=True,
                             text=True, env=env, timeout=TIMEOUT).stdout.strip()
        gio = subprocess.run(["gio", "mime", "text/html"], capture_output=True, text=True,
                             env=env, timeout=TIMEOUT).stdout
        found = re.search(r"Default application for .text/html.: (\S+)", gio)
        return xdg, found.group(1) if found else ""

    def test_browser_in_usr_share_stays_the_default(self):
        share = Path(tempfile.mkdtemp(dir=self.temp.name)) / "share"
        (share / "applications").mkdir(parents=True)
        (share / "applications" / "browser.desktop").write_text(self.BROWSER)
        # As the package system does for /usr/share/applications.
        subprocess.run(["update-desktop-database", str(share / "applications")], check=True,
                       timeout=TIMEOUT)
        for local_cache in (False, True):
            with self.subTest(local_cache=local_cache):
                self.assertEqual(self.ask(share, local_cache),
                                 ("browser.desktop", "browser.desktop"))

    def test_without_a_browser_there_is_no_default(self):
        share = Path(tempfile.mkdtemp(dir=self.temp.name)) / "share"
        (share / "applications").mkdir(parents=True)
        for local_cache in (False, True):
            with self.subTest(local_cache=local_cache):
                self.assertEqual(self.ask(share, local_cache), ("", ""))


class LauncherTest(DialogAnswering, EndToEndTest):
    """The installed launcher started with a page as a file manager starts
    it (gio launch), on a private display: the question and the confirmation
    are dialogs, answered, and the record is on the clipboard."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prefix = Path(cls.temp.name) / "prefix"
        install(cls.prefix)

    def environment(self, display=True, path=None):
        env = super().environment(display, path)
        env.update(private_xdg(Path(self.temp.name) / "session"))
        env["XDG_DATA_DIRS"] = f"{self.prefix}/share:/usr/share"
        env["PATH"] = f"{self.prefix}/bin:/usr/bin:/bin"
        return env

    def test_started_from_the_launcher_with_a_page(self):
        self.set_clipboard(SENTINEL)
        launcher = self.prefix / "share" / "applications" / "io.github.fuzeki.Fuzeki.desktop"
        # The program inherits what gio writes to, as it would a file
        # manager's journal: a file here, so that nothing waits for its end.
        journal = Path(self.temp.name) / "journal"
        with open(journal, "wb") as out:
            launched = subprocess.run(["gio", "launch", str(launcher), PAGE],
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                      env=self.environment(), timeout=TIMEOUT)
        self.assertEqual(launched.returncode, 0, journal.read_bytes())
        # The question comes from the installed program, given the page.
        _, dialog_pid = self.wait_for_dialog()
        parent = parent_of(dialog_pid)
        self.assertEqual(os.readlink(f"/proc/{parent}/exe"), str(self.prefix / "bin" / "fuzeki"))
        self.assertEqual(Path(f"/proc/{parent}/cmdline").read_bytes().split(b"\0")[1:-1],
                         [PAGE.encode()])
        self.answer_dialog(*self.QUESTION, self.YES)
        self.answer_dialog(*self.COPIED, self.OK, "練習 一郎 vs 試験 花子, 8 moves")
        # The launched program ends; the process it leaves to serve the
        # clipboard (in a session of its own) stays, by design.
        self.assertTrue(wait_until(lambda: not still_running(parent)), "the program does not end")
        self.assertEqual(self.clipboard_cp932(), expected_record("with_comments_yes.kif"))
        self.assertEqual(journal.read_bytes(), b"")


if __name__ == "__main__":
    unittest.main()
