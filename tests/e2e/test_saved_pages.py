#!/usr/bin/env python3
"""End-to-end tests of pages as browsers save them: the example pages and
the fixtures served to Debian's chromium and saved by it (the DOM written
back in the page's encoding and in UTF-8, a single-file snapshot, which
keeps no script), a single-file save in quoted-printable that holds the
scripts, one written by Python's email package (in ISO-2022-JP) and a
Safari web archive written by Python's plistlib. Each saved form that holds
the scripts gives the raw page's record byte for byte, with -o and on the
clipboard; the snapshot fails with the reason that says how
to save the page, and leaves the clipboard as it was.

Usage: FUZEKI_BINARY=/path/to/fuzeki python3 test_saved_pages.py [-v]
(node, playwright-core from npm ci, and /usr/bin/chromium are needed)
"""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from support.end_to_end import FAILED, PROMPT, SENTINEL, EndToEndTest, reason
from support.saved_pages import write_saved_pages

HERE = Path(__file__).resolve().parent
DATA = HERE / "data"
EXAMPLES = HERE.parent.parent / "examples"
FUZEKI = os.environ.get("FUZEKI_BINARY", "")
TIMEOUT = 30

SINGLE_FILE = ("the page was saved as a single file (MHTML), which keeps no script and so no "
               "move: save it again as \"Webpage, HTML Only\" or use the browser extension")
SINGLE_FILE_JA = ("ページが 1 つのファイル (MHTML) として保存されていて、スクリプトが残らないため"
                  "指し手がありません。「ウェブページ、HTML のみ」で保存し直すか、ブラウザーの"
                  "拡張機能を使ってください")
# The forms that keep the page's scripts, and so its moves.
WITH_SCRIPTS = ("dom", "dom_utf8", "mht", "email", "webarchive")


def make_pages(folder):
    """The pages to save: the example game, the fixture with comments, and
    the example saved again as UTF-8; each holds its moves in a script, as
    game pages do. (The fixture without comments has them in a <pre> block,
    whose first line end the browser's parser drops.)"""
    folder.mkdir()
    pages = [EXAMPLES / "game.html", DATA / "with_comments.html"]
    utf8 = folder / "game_utf8.html"
    text = (EXAMPLES / "game.html").read_bytes().decode("cp932")
    utf8.write_bytes(text.replace("charset=Shift_JIS", "charset=UTF-8").encode("utf-8"))
    return [*pages, utf8]


class SavedPagesCommandLineTest(unittest.TestCase):
    """-o, with no display and no clipboard program."""

    @classmethod
    def setUpClass(cls):
        if not FUZEKI or not os.access(FUZEKI, os.X_OK):
            raise RuntimeError("set FUZEKI_BINARY to the fuzeki executable")
        cls.temp = tempfile.TemporaryDirectory(prefix="fuzeki-saved-")
        cls.addClassCleanup(cls.temp.cleanup)
        root = Path(cls.temp.name)
        cls.pages = make_pages(root / "pages")
        cls.saved = write_saved_pages(root / "saved", cls.pages)
        (root / "no-programs").mkdir()
        cls.empty_path = root / "no-programs"

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(dir=self.temp.name))

    def fuzeki(self, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(PATH=str(self.empty_path), LC_ALL="C.UTF-8")
        return subprocess.run([FUZEKI, *args], capture_output=True, env=env, cwd=self.work,
                              start_new_session=True, timeout=TIMEOUT)

    def record_of(self, page, folder):
        """The record -o writes into `folder` for `page`, named as -o names it."""
        folder = self.work / folder
        folder.mkdir()
        run = self.fuzeki("-c", "-o", f"{folder}/", str(page))
        self.assertEqual((run.returncode, run.stderr), (0, b""), page)
        written = list(folder.iterdir())
        self.assertEqual(len(written), 1, written)
        return written[0].name, written[0].read_bytes()

    def test_every_form_with_the_scripts_gives_the_raw_pages_record(self):
        for page in self.pages:
            _, expected = self.record_of(page, f"raw-{page.stem}")
            # Chromium writes the bold marks back in lower case.
            dom = self.saved[str(page)]["dom"].read_bytes()
            self.assertTrue(b"<b>" in dom and b"<B>" not in dom)
            for form in WITH_SCRIPTS:
                with self.subTest(page=page.name, form=form):
                    _, written = self.record_of(self.saved[str(page)][form], f"{page.stem}-{form}")
                    self.assertEqual(written, expected)

    def test_records_are_named_after_the_page_without_the_browsers_ending(self):
        game = self.saved[str(EXAMPLES / "game.html")]
        for form, name in (("mht", "対局.MHT"), ("mht", "対局.mhtml"), ("webarchive", "対局.WebArchive"),
                           ("dom", "対局.HTM"), ("mht", "対局.mht.html")):
            with self.subTest(name=name):
                shutil.copy(game[form], self.work / name)
                written, _ = self.record_of(self.work / name, f"named-{name}")
                self.assertEqual(written, name.rsplit(".", 1)[0] + ".kif")

    def test_two_saves_of_one_name_get_the_same_name_reason(self):
        game = self.saved[str(EXAMPLES / "game.html")]
        shutil.copy(game["mht"], self.work / "game.mht")
        shutil.copy(game["webarchive"], self.work / "game.webarchive")
        (self.work / "out").mkdir()
        run = self.fuzeki("-c", "-o", "out", "game.mht", "game.webarchive")
        self.assertEqual((run.returncode, run.stdout, run.stderr),
                         (1, b"", b"fuzeki: game.webarchive: out/game.kif belongs to an earlier "
                                  b"page of the same name and is not written over\n"))

    def test_a_snapshot_fails_and_says_how_to_save_the_page(self):
        for page in self.pages:
            with self.subTest(page=page.name):
                snapshot = self.saved[str(page)]["snapshot"]
                self.assertNotIn(b"sasite", snapshot.read_bytes(), "the snapshot keeps no script")
                (self.work / page.stem).mkdir()
                run = self.fuzeki("-c", "-o", f"{self.work / page.stem}/", str(snapshot))
                self.assertEqual((run.returncode, run.stdout, run.stderr),
                                 (1, b"", f"fuzeki: {snapshot}: {SINGLE_FILE}\n".encode()))
                self.assertEqual(list((self.work / page.stem).iterdir()), [])


class SavedPagesClipboardTest(EndToEndTest):
    """Runs from a terminal on the class's private display: the record on
    the clipboard, or the clipboard as it was."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        root = Path(cls.temp.name)
        cls.pages = make_pages(root / "pages")
        cls.saved = write_saved_pages(root / "saved", cls.pages)

    def test_every_form_with_the_scripts_puts_the_raw_pages_record_on_the_clipboard(self):
        page = DATA / "with_comments.html"
        self.set_clipboard(SENTINEL)
        run = self.run_in_terminal([str(page)], answer="y\n")
        self.assertEqual(run.code, 0, run)
        expected = self.clipboard_bytes()
        self.assertNotEqual(expected, SENTINEL)
        for form in WITH_SCRIPTS:
            with self.subTest(form=form):
                self.set_clipboard(SENTINEL)
                saved = self.run_in_terminal([str(self.saved[str(page)][form])], answer="y\n")
                self.assertEqual((saved.code, saved.stderr), (run.code, run.stderr))
                self.assertEqual(self.clipboard_bytes(), expected)

    def test_a_snapshot_leaves_the_clipboard_as_it_was(self):
        for language, words in (("C.UTF-8", SINGLE_FILE), ("ja_JP.UTF-8", SINGLE_FILE_JA)):
            with self.subTest(language=language):
                self.set_clipboard(SENTINEL)
                snapshot = self.saved[str(DATA / "with_comments.html")]["snapshot"]
                run = self.run_in_terminal([str(snapshot)], extra={"LC_ALL": language})
                self.assertEqual((run.code, run.stdout, run.stderr),
                                 (1, b"", reason(words) + FAILED))
                self.assertNotIn(PROMPT, run.stderr)
                self.assertEqual(self.clipboard_bytes(), SENTINEL)


if __name__ == "__main__":
    unittest.main()
