// fuzeki.html as a user meets it, in Debian's chromium or firefox-esr
// (FUZEKI_BROWSER, see browser_driver.mjs): opened from a static
// server of the test's own on 127.0.0.1 and straight from disk (file://),
// given pages through the file chooser and by dropping them. Every box (its
// caption, text, icon and buttons), the clipboard and the download are
// compared with the native program's run of the same page; a failed run must
// leave the clipboard as it was, and nothing may be fetched once the page has
// loaded. What can depend on where the page comes from (loading it, writing
// the clipboard, the click that writes it, the download) runs from both
// places; the other cases from disk alone.
//
//   FUZEKI_BROWSER=chromium|firefox FUZEKI_PAGE=build/web/fuzeki.html FUZEKI_NATIVE_RUN=.../fuzeki_native_run \
//     FUZEKI_MAKE_PAGE=.../fuzeki_make_page node --test tests/platform/web/page.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { pathToFileURL } from 'node:url';

import { loadDriver } from './browser_driver.mjs';
import { EXAMPLE, SOURCE, boxView, data, makePages, nativeRun as nativeRunIn, seenBox } from './native_runs.mjs';
import { expectMarksLineUp } from './record_marks.mjs';

const PAGE = process.env.FUZEKI_PAGE;
if (!PAGE) throw new Error('set FUZEKI_PAGE, FUZEKI_NATIVE_RUN and FUZEKI_MAKE_PAGE');

const driver = await loadDriver();

// Pages the test makes itself.
const TEMP = fs.mkdtempSync(path.join(os.tmpdir(), 'fuzeki-web-'));
const {
  empty: EMPTY,
  cutShort: CUT_SHORT,
  large: LARGE,
  exampleUtf8: EXAMPLE_UTF8,
  byte80: BYTE80,
  byte80Utf8: BYTE80_UTF8,
} = await makePages(TEMP);
// The example and a fixture as browsers save them (see
// tests/e2e/support/saved_pages.py): by chromium (the DOM in the page's
// encoding and in UTF-8, a single-file snapshot without scripts), as a
// quoted-printable .mht, by Python's email package (in ISO-2022-JP) and as a
// web archive written by Python's plistlib.
const SAVED = path.join(TEMP, 'saved');
execFileSync('python3', [path.join(SOURCE, 'tests/e2e/support/saved_pages.py'), SAVED, EXAMPLE, data('with_comments.html')], {
  stdio: ['ignore', 'ignore', 'inherit'],
  timeout: 300000,
});
const saved = (name) => path.join(SAVED, name);
// A name that names no file: the native program cannot open it either.
const MISSING = path.join(TEMP, 'gone.html');

const nativeRun = (files, answer) => nativeRunIn(files, answer, TEMP);

// Serves fuzeki.html alone, on a port the system picks.
function serve(file) {
  const server = http.createServer((request, response) => {
    // The page under its build's name and under a release's.
    if (/^\/fuzeki(-[\d.]+)?\.html$/.test(request.url)) {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      response.end(fs.readFileSync(file));
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

// Counts the boxes the page opens; stands in for browsers that accept a
// clipboard write only inside a click handler when `refuse` is 'outside a
// click', and refuses every write when it is 'always'.
function instrument({ refuse = 'never', clipboard = true } = {}) {
  window.fuzekiBoxesShown = 0;
  const showModal = HTMLDialogElement.prototype.showModal;
  HTMLDialogElement.prototype.showModal = function () {
    window.fuzekiBoxesShown += 1;
    return showModal.call(this);
  };
  if (!clipboard) {
    Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined, configurable: true });
    return;
  }
  // Nothing to stand in for in a document without a clipboard (Firefox
  // runs this in such a document of the tab, too).
  if (refuse === 'never' || !navigator.clipboard) return;
  // True while a click is dispatched: from its first listener (capture, on
  // the window) to its last (bubble, on the window).
  let inClick = false;
  window.addEventListener('click', () => (inClick = true), true);
  window.addEventListener('click', () => (inClick = false));
  // By the clipboard's prototype: Firefox runs this before it names the
  // interface Clipboard on the window.
  const clipboardPrototype = Object.getPrototypeOf(navigator.clipboard);
  const writeText = clipboardPrototype.writeText;
  clipboardPrototype.writeText = function (text) {
    if (refuse === 'always' || (refuse === 'outside a click' && !inClick)) {
      return Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
    }
    if (refuse === 'with another error') return Promise.reject(new DOMException('Cannot write.', 'DataError'));
    return writeText.call(this, text);
  };
}

// What the clipboard holds before a run: a text of its own for every case,
// so that a case can never pass on what an earlier one left there.
function sentinel(name) {
  return `sentinel ☆ 前からあった内容: ${name}\r\n`;
}

// The clipboard of `browser`, byte for byte.
async function setClipboard(browser, text) {
  await browser.clipboard.write(text);
}

async function expectClipboard(browser, text) {
  assert.ok((await browser.clipboard.read()).equals(Buffer.from(text)), 'the clipboard holds the text byte for byte');
}

class Visit {
  static async open(browser, url, options) {
    const visit = new Visit();
    visit.page = await browser.newTab(url, { init: instrument, initArg: options });
    await visit.page.element('body[data-state="ready"]');
    visit.page.seen.length = 0;
    return visit;
  }

  async close() {
    await this.page.close();
  }

  async choose(files) {
    await this.page.setFiles('#file', files);
  }

  // Drops files on the page as a desktop would; a file named in
  // `unreadable` cannot be read.
  async drop(files, unreadable = []) {
    const given = files.map((file) => ({
      name: path.basename(file),
      bytes: fs.existsSync(file) ? fs.readFileSync(file).toString('base64') : '',
      unreadable: unreadable.includes(file),
    }));
    await this.page.evaluate((given) => {
      const transfer = new DataTransfer();
      for (const { name, bytes, unreadable } of given) {
        const file = new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], name, { type: 'text/html' });
        if (unreadable) {
          Object.defineProperty(file, 'arrayBuffer', {
            value: () => Promise.reject(new DOMException('The file is gone.', 'NotReadableError')),
          });
        }
        transfer.items.add(file);
      }
      for (const type of ['dragenter', 'dragover', 'drop']) {
        document.body.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }
    }, given);
  }

  // Checks each box as it opens and answers it: the question with `answer`
  // (yes, no or escape), the others with OK (or Escape when `escape`).
  async answerBoxes(expected, answer, { escape = false } = {}) {
    for (const box of expected) {
      const dialog = await this.page.element('dialog[open]');
      const seen = await dialog.evaluate(seenBox);
      assert.deepEqual(seen, boxView(box));
      const question = (box.flags & 0x04) !== 0;
      if ((question && answer === 'escape') || (!question && escape)) {
        await this.page.press('Escape');
      } else {
        const name = question ? (answer === 'yes' ? 'はい' : 'いいえ') : 'OK';
        await dialog.clickButton(name);
      }
      await dialog.gone();
    }
  }

  async waitForState(state) {
    await this.page.element(`body[data-state="${state}"]`);
  }

  // After the run: no further box than those expected, nothing fetched.
  async finish(expectedBoxes) {
    await this.waitForState('ready');
    assert.equal(await this.page.count('dialog'), 0);
    assert.equal(await this.page.evaluate(() => window.fuzekiBoxesShown), expectedBoxes.length);
    assert.deepEqual(this.page.seen, []);
    assert.deepEqual(this.page.errors, []);
  }

  async reason() {
    if (!(await this.page.isVisible('#reason'))) return null;
    return this.page.evaluate(() => document.querySelector('#reason').textContent);
  }

  isVisible(selector) {
    return this.page.isVisible(selector);
  }

  text(selector) {
    return this.page.evaluate((selector) => document.querySelector(selector).textContent, selector);
  }
}

// The page shows the record whole, or a long one's first lines, with LF
// line ends; ▲ and △ line up, whatever the font draws.
async function expectRecordShown(visit, record) {
  const lines = record.replaceAll('\r\n', '\n');
  const shown = await visit.text('#record');
  if (lines.length <= 100000) {
    assert.equal(shown, lines);
  } else {
    assert.ok(shown.length > 100000 && shown.endsWith('\n') && lines.startsWith(shown), 'the first lines of the record');
  }
  if (shown.includes('▲') && shown.includes('△')) await expectMarksLineUp(await visit.page.element('#record'));
}

// One case: the files, how they are given, how the question is answered
// (the native program answers Escape as いいえ), which files are unreadable;
// `everyOrigin`: from both places the page is opened from.
const CASES = [
  { name: 'comments, answered はい', files: [data('with_comments.html')], answer: 'yes', everyOrigin: true },
  { name: 'comments, answered いいえ', files: [data('with_comments.html')], answer: 'no' },
  { name: 'comments, Escape for いいえ', files: [data('with_comments.html')], answer: 'escape' },
  { name: 'example game, answered はい', files: [EXAMPLE], answer: 'yes' },
  { name: 'example game dropped, answered いいえ', files: [EXAMPLE], answer: 'no', how: 'drop', everyOrigin: true },
  { name: 'page without comments', files: [data('without_comments.html')] },
  { name: 'page without moves', files: [data('no_moves.html')] },
  { name: 'bad comment number, answered はい', files: [data('bad_comment_number.html')], answer: 'yes' },
  {
    name: 'position text cut short, answered いいえ',
    files: [CUT_SHORT],
    answer: 'no',
    reason: /^\d+ 行目: 局面の文字列が空か、途中で切れています$/,
  },
  { name: 'example game saved as UTF-8, answered はい', files: [EXAMPLE_UTF8], answer: 'yes', sameAs: [EXAMPLE] },
  // A byte 0x80 on its own is no character: the record keeps the byte, and
  // its text has U+FFFD for it; 81 80 is ÷. U+0080 has no CP932 code: the
  // record has '?' for it; the wave dash is written as the fullwidth tilde.
  { name: 'byte 0x80 alone and as a second byte', files: [BYTE80], recordHolds: '先手：片\uFFFD側÷' },
  { name: 'U+0080 and a wave dash in a page saved as UTF-8', files: [BYTE80_UTF8], recordHolds: '先手：片?側÷～' },
  { name: 'empty file', files: [EMPTY], everyOrigin: true },
  { name: 'empty file, failure box closed with Escape', files: [EMPTY], escape: true },
  {
    name: 'two files dropped at once',
    files: [EXAMPLE, data('without_comments.html')],
    how: 'drop',
    reason: /^ファイルは一度に一つだけ指定してください \(指定されたファイルは 2 個です\)$/,
  },
  { name: 'file that cannot be read', files: [MISSING], how: 'drop', unreadable: [MISSING] },
  { name: 'page of 20 MB, answered はい', files: [LARGE], answer: 'yes' },
  { name: 'example saved by chromium whole, answered はい', files: [saved('game.dom.html')], answer: 'yes', sameAs: [EXAMPLE] },
  { name: 'example saved by chromium in UTF-8, answered いいえ', files: [saved('game.dom-utf8.html')], answer: 'no', sameAs: [EXAMPLE] },
  { name: 'example as a web archive, answered はい', files: [saved('game.webarchive')], answer: 'yes', sameAs: [EXAMPLE] },
  { name: 'fixture as a web archive dropped, answered いいえ', files: [saved('with_comments.webarchive')], answer: 'no', how: 'drop', sameAs: [data('with_comments.html')] },
  { name: 'fixture as a quoted-printable .mht, answered はい', files: [saved('with_comments.mht')], answer: 'yes', sameAs: [data('with_comments.html')] },
  { name: 'example in ISO-2022-JP from Python\'s email package, answered はい', files: [saved('game.email.mhtml')], answer: 'yes', sameAs: [EXAMPLE] },
  {
    name: 'example as chromium\'s single-file snapshot',
    files: [saved('game.snapshot.mhtml')],
    reason: /^ページが 1 つのファイル \(MHTML\) として保存されていて、スクリプトが残らないため指し手がありません。「ウェブページ、HTML のみ」で保存し直すか、ブラウザーの拡張機能を使ってください$/,
  },
];

const ORIGINS = ['http://127.0.0.1', 'file://'];
// Where the cases run that do not depend on the origin: from disk, as most
// users open the page.
const MAIN_ORIGIN = 'file://';

for (const origin of ORIGINS) {
  describe(`fuzeki.html in ${driver.name} from ${origin}`, () => {
    let browser;
    let server;
    let url;

    before(async () => {
      browser = await driver.launchForPage(PAGE, { folder: TEMP });
      if (origin === 'file://') {
        url = pathToFileURL(PAGE).href;
      } else {
        server = await serve(PAGE);
        url = `http://127.0.0.1:${server.address().port}/fuzeki.html`;
      }
    });

    after(async () => {
      await browser?.close();
      await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
    });

    // A test from this origin when it depends on the origin or this is the
    // main one; it is given the clipboard's text of its own.
    function test(name, { everyOrigin = false } = {}, body) {
      if (everyOrigin || origin === MAIN_ORIGIN) it(name, () => body(sentinel(`${origin} ${name}`)));
    }

    for (const c of CASES) {
      test(c.name, { everyOrigin: c.everyOrigin }, async (before) => {
        const expected = await nativeRun(c.files, c.answer === 'yes' ? 'yes' : 'no');
        if (c.recordHolds) assert.ok(expected.record.includes(c.recordHolds), expected.record);
        if (c.sameAs) {
          const original = await nativeRun(c.sameAs, c.answer === 'yes' ? 'yes' : 'no');
          assert.deepEqual([expected.boxes, expected.recordBytes], [original.boxes, original.recordBytes]);
        }
        const visit = await Visit.open(browser, url);
        try {
          await setClipboard(browser, before);
          if (c.how === 'drop') {
            await visit.drop(c.files, c.unreadable);
          } else {
            await visit.choose(c.files);
          }
          await visit.answerBoxes(expected.boxes, c.answer, { escape: c.escape });
          await visit.finish(expected.boxes);
          if (expected.record === null) {
            await expectClipboard(browser, before);
            assert.equal(await visit.isVisible('#result'), false);
            if (c.reason) assert.match(await visit.reason(), c.reason);
          } else {
            await expectClipboard(browser, expected.record);
            await expectRecordShown(visit, expected.record);
          }
        } finally {
          await visit.close();
        }
      });
    }

    test('downloads the record as the native program writes it, named after the page', { everyOrigin: true }, async () => {
      const expected = await nativeRun([EXAMPLE], 'yes');
      const visit = await Visit.open(browser, url);
      try {
        await visit.choose([EXAMPLE]);
        await visit.answerBoxes(expected.boxes, 'yes');
        await visit.finish(expected.boxes);
        const download = await visit.page.download('#download');
        assert.equal(download.name, 'game.kif');
        assert.deepEqual(download.bytes, expected.recordBytes);
      } finally {
        await visit.close();
      }
    });

    test('the file chooser offers the pages browsers save', {}, async () => {
      const visit = await Visit.open(browser, url);
      try {
        assert.equal(await visit.page.evaluate(() => document.querySelector('#file').getAttribute('accept')), '.html,.htm,.mhtml,.mht,.webarchive,text/html');
      } finally {
        await visit.close();
      }
    });

    test('the same file can be chosen again, and each choice is a run', {}, async () => {
      const expected = await nativeRun([data('without_comments.html')], 'no');
      const visit = await Visit.open(browser, url);
      try {
        for (let round = 0; round < 2; ++round) {
          await visit.choose([data('without_comments.html')]);
          await visit.answerBoxes(expected.boxes, 'no');
          await visit.waitForState('ready');
          assert.equal(await visit.page.evaluate(() => document.querySelector('#file').value), '');
        }
        assert.equal(await visit.page.evaluate(() => window.fuzekiBoxesShown), 2 * expected.boxes.length);
      } finally {
        await visit.close();
      }
    });

    test('without navigator.clipboard: asks, converts, and writes the record with the copy command on コピー', {}, async (before) => {
      const expected = await nativeRun([data('with_comments.html')], 'yes');
      const [question, copied] = expected.boxes;
      const visit = await Visit.open(browser, url, { clipboard: false });
      try {
        await setClipboard(browser, before);
        assert.match(await visit.reason(), /navigator\.clipboard/); // said as soon as the page is open
        await visit.choose([data('with_comments.html')]);
        await visit.answerBoxes([question], 'yes');
        await visit.waitForState('waiting');
        await expectRecordShown(visit, expected.record);
        await expectClipboard(browser, before);
        await visit.page.clickButton('コピー');
        await visit.answerBoxes([copied], 'yes');
        await visit.finish(expected.boxes);
        await expectClipboard(browser, expected.record);
      } finally {
        await visit.close();
      }
    });

    test('a write refused outside a user action waits for コピー, then confirms', { everyOrigin: true }, async (before) => {
      const expected = await nativeRun([data('with_comments.html')], 'yes');
      const [question, copied] = expected.boxes;
      const visit = await Visit.open(browser, url, { refuse: 'outside a click' });
      try {
        await setClipboard(browser, before);
        await visit.choose([data('with_comments.html')]);
        await visit.answerBoxes([question], 'yes');
        await visit.waitForState('waiting');
        await expectRecordShown(visit, expected.record);
        await expectClipboard(browser, before);
        await visit.page.clickButton('コピー');
        await visit.answerBoxes([copied], 'yes');
        await visit.finish(expected.boxes);
        await expectClipboard(browser, expected.record);
        assert.equal(await visit.isVisible('#copy'), false);
      } finally {
        await visit.close();
      }
    });

    test('a write refused after the click too ends with the failure box and why', {}, async (before) => {
      const failed = await nativeRun([data('no_moves.html')], 'no');
      const expected = await nativeRun([data('with_comments.html')], 'no');
      const boxes = [expected.boxes[0], ...failed.boxes];
      const visit = await Visit.open(browser, url, { refuse: 'always' });
      try {
        await setClipboard(browser, before);
        await visit.choose([data('with_comments.html')]);
        await visit.answerBoxes([boxes[0]], 'no');
        await visit.waitForState('waiting');
        await visit.page.clickButton('コピー');
        await visit.answerBoxes([boxes[1]], 'no');
        await visit.finish(boxes);
        assert.match(await visit.reason(), /NotAllowedError/);
        await expectClipboard(browser, before);
        await expectRecordShown(visit, expected.record);
        assert.equal(await visit.isVisible('#copy'), false);
      } finally {
        await visit.close();
      }
    });

    test('a write that fails otherwise ends with the failure box at once', {}, async (before) => {
      const failed = await nativeRun([data('no_moves.html')], 'no');
      const visit = await Visit.open(browser, url, { refuse: 'with another error' });
      try {
        await setClipboard(browser, before);
        await visit.choose([data('without_comments.html')]);
        await visit.answerBoxes(failed.boxes, 'no');
        await visit.finish(failed.boxes);
        assert.match(await visit.reason(), /DataError/);
        await expectClipboard(browser, before);
        assert.equal(await visit.isVisible('#result'), true); // to be saved as a file
      } finally {
        await visit.close();
      }
    });

    test('a file given while a run shows its question is converted after that run', {}, async (before) => {
      const first = await nativeRun([data('with_comments.html')], 'yes');
      const second = await nativeRun([data('without_comments.html')], 'no');
      const visit = await Visit.open(browser, url);
      try {
        await setClipboard(browser, before);
        await visit.choose([data('with_comments.html')]);
        await visit.page.element('dialog[open]');
        await visit.choose([data('without_comments.html')]);
        await visit.answerBoxes(first.boxes, 'yes');
        await visit.answerBoxes(second.boxes, 'no');
        await visit.finish([...first.boxes, ...second.boxes]);
        await expectClipboard(browser, second.record);
      } finally {
        await visit.close();
      }
    });

    test('a new file while コピー waits starts afresh', {}, async (before) => {
      const waiting = await nativeRun([data('with_comments.html')], 'no');
      const next = await nativeRun([data('no_moves.html')], 'no');
      const visit = await Visit.open(browser, url, { refuse: 'outside a click' });
      try {
        await setClipboard(browser, before);
        await visit.choose([data('with_comments.html')]);
        await visit.answerBoxes([waiting.boxes[0]], 'no');
        await visit.waitForState('waiting');
        await visit.choose([data('no_moves.html')]);
        await visit.answerBoxes(next.boxes, 'no');
        await visit.finish([waiting.boxes[0], ...next.boxes]);
        assert.equal(await visit.isVisible('#result'), false);
        await expectClipboard(browser, before);
      } finally {
        await visit.close();
      }
    });
  });
}

// A page from plain http on a host other than this machine is no secure
// context, and browsers give it no navigator.clipboard: the page says so at
// once, naming the file as it is served, and a run asks its question,
// converts and offers the record with コピー, which writes it with the copy
// command, and with its download. The name is mapped to the test's own
// server on 127.0.0.1.
describe(`fuzeki.html in ${driver.name} from plain http elsewhere`, () => {
  it('says the record is copied on コピー, asks, converts and offers the record', async () => {
    const before = sentinel('plain http elsewhere');
    const server = await serve(PAGE);
    const browser = await driver.launchForPage(PAGE, { hostAlias: 'fuzeki.invalid', folder: TEMP });
    try {
      const url = `http://fuzeki.invalid:${server.address().port}/fuzeki-9.9.9.html`;
      const expected = await nativeRun([data('with_comments.html')], 'yes');
      const [question, copied] = expected.boxes;
      const visit = await Visit.open(browser, url);
      try {
        assert.equal(await visit.page.evaluate(() => window.isSecureContext), false);
        await setClipboard(browser, before);
        assert.match(await visit.reason(), /http .*fuzeki-9\.9\.9\.html を保存して/);
        await visit.choose([data('with_comments.html')]);
        await visit.answerBoxes([question], 'yes');
        await visit.waitForState('waiting');
        await expectRecordShown(visit, expected.record);
        assert.deepEqual((await visit.page.download('#download')).bytes, expected.recordBytes);
        await expectClipboard(browser, before);
        await visit.page.clickButton('コピー');
        await visit.answerBoxes([copied], 'yes');
        await visit.finish(expected.boxes);
        await expectClipboard(browser, expected.record);
      } finally {
        await visit.close();
      }
    } finally {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    }
  });
});

after(() => fs.rmSync(TEMP, { recursive: true, force: true }));
