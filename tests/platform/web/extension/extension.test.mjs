// The extension as a user meets it, in Debian's chromium or firefox-esr
// (FUZEKI_BROWSER, see browser_driver.mjs): pages served by a server of the
// test's own on 127.0.0.1, the toolbar button's run started as each browser
// lets a test start it (see the drivers), the boxes answered in the page,
// and every box (its caption, text, icon and buttons) and the clipboard
// compared with the native program's run of the same page. A failed run
// must leave the clipboard as it was, and a run may make no request but the
// one for the page itself.
//
//   FUZEKI_BROWSER=chromium|firefox FUZEKI_EXTENSION=build/web/extension/chromium|firefox \
//     FUZEKI_NATIVE_RUN=... FUZEKI_MAKE_PAGE=... node --test tests/platform/web/extension/extension.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import { promisify } from 'node:util';

import { TIMEOUT, loadDriver } from '../browser_driver.mjs';
import { EXAMPLE, boxView, data, makePages, nativeRun as nativeRunIn, seenBox } from '../native_runs.mjs';
import { expectMarksLineUp } from '../record_marks.mjs';

const EXTENSION = process.env.FUZEKI_EXTENSION;
if (!EXTENSION) throw new Error('set FUZEKI_EXTENSION, FUZEKI_NATIVE_RUN and FUZEKI_MAKE_PAGE');

const driver = await loadDriver();
const SENTINEL = 'sentinel ☆ 前からあった内容\r\n';

const TEMP = fs.mkdtempSync(path.join(os.tmpdir(), 'fuzeki-extension-'));
const PAGES = await makePages(TEMP);
const nativeRun = (files, answer) => nativeRunIn(files, answer, TEMP);

// The server's pages by their path: the file's bytes as they are, declared
// Shift_JIS as the game pages are (the UTF-8 copy keeps that declaration, as
// a page re-saved by an editor does). Anything else is 404.
const SERVED = new Map(
  [data('with_comments.html'), data('without_comments.html'), data('no_moves.html'), EXAMPLE, ...Object.values(PAGES)].map(
    (file) => [`/${path.basename(file)}`, file]
  )
);
SERVED.set('/blank.html', null); // the page the test reads the clipboard with
// The large pages (20 MB, and 200 MB: its base64 and its record are each
// larger than the most a message may carry) are read whole by the run, but
// the tab that navigates to one gets a short stand-in at the same address:
// on a loaded test machine the browser takes minutes to lay out 20 MB of
// text, and the run never looks at the document.
const HUGE = path.join(TEMP, 'huge.html');
await promisify(execFile)(process.env.FUZEKI_MAKE_PAGE, ['mixed', String(200 * 1000 * 1000), HUGE]);
SERVED.set(`/${path.basename(HUGE)}`, HUGE);
// A page that says it is 1.5 GB and sends 1 MiB of it: the run must give up
// at the header, before it reads the rest, which never comes.
const TOO_LARGE = '/too_large.html';
const TOO_LARGE_SIZE = 1500 * 1000 * 1000;
const STAND_INS = new Set([`/${path.basename(PAGES.large)}`, `/${path.basename(HUGE)}`, TOO_LARGE]);

function serve(requests) {
  const server = http.createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`);
    if (STAND_INS.has(request.url) && request.headers['sec-fetch-dest'] === 'document') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=Shift_JIS', 'Cache-Control': 'no-store' });
      response.end('<!DOCTYPE html><title>large</title>');
      return;
    }
    if (request.url === TOO_LARGE) {
      response.writeHead(200, { 'Content-Type': 'text/html', 'Content-Length': TOO_LARGE_SIZE, 'Cache-Control': 'no-store' });
      response.write(Buffer.alloc(1 << 20, 0x20));
      return;
    }
    if (!SERVED.has(request.url)) {
      response.writeHead(404, { 'Content-Type': 'text/html' });
      response.end('<!DOCTYPE html><title>Not Found</title><p>Not Found</p>');
      return;
    }
    const file = SERVED.get(request.url);
    response.writeHead(200, { 'Content-Type': 'text/html; charset=Shift_JIS', 'Cache-Control': 'no-store' });
    response.end(file ? fs.readFileSync(file) : '<!DOCTYPE html><title>blank</title>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// In the page (its own script, as playwright's evaluate runs): defines
// fuzeki-run, and each custom element's name it sees added to the document,
// as elements that take a shadow root of their own.
function definesElements() {
  const withShadowRoot = () =>
    class extends HTMLElement {
      constructor() {
        super();
        this.attachShadow({ mode: 'open' }).textContent = 'the page’s own';
      }
    };
  customElements.define('fuzeki-run', withShadowRoot());
  new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.addedNodes) {
        if (node.localName?.includes('-') && !customElements.get(node.localName)) customElements.define(node.localName, withShadowRoot());
      }
    }
  }).observe(document, { childList: true, subtree: true });
}

// The run's element (fuzeki-run- and a name of its own) is gone, in the page.
const noHost = () => !Array.from(document.querySelectorAll('*')).some((found) => found.localName.startsWith('fuzeki-run-'));

describe(`the extension in ${driver.name}`, () => {
  let browser;
  let server;
  let origin;
  const requests = [];

  before(async () => {
    server = await serve(requests);
    origin = `http://127.0.0.1:${server.address().port}`;
    browser = await driver.launchWithExtension(EXTENSION, TEMP, { origin, blankPath: '/blank.html' });
  });

  after(async () => {
    await browser?.close();
    server?.closeAllConnections();
    await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
    fs.rmSync(TEMP, { recursive: true, force: true });
  });

  // The button's run in `tab`; checks what it resolves with where the
  // driver can tell.
  async function convert(tab, outcome = 'started') {
    const given = await browser.convert(tab);
    if (given !== null) assert.equal(given, outcome);
  }

  // Checks that the clipboard holds `text`, byte for byte; a long one by its
  // length and digest.
  async function expectClipboard(text) {
    const bytes = Buffer.from(text);
    if (bytes.length < 1000000) {
      assert.equal((await browser.clipboard.read()).toString(), text);
      assert.ok((await browser.clipboard.read()).equals(bytes));
      return;
    }
    assert.deepEqual(await browser.clipboard.digest(), { length: bytes.length, digest: crypto.createHash('sha256').update(bytes).digest('hex') });
  }

  // Opens `pagePath` in a tab of its own; what the tab asks for from then on
  // is in `tab.seen`.
  async function openTab(pagePath) {
    const tab = await browser.newTab(`${origin}${pagePath}`);
    requests.length = 0;
    return tab;
  }

  // Checks each box as it opens in the run's shadow root and answers it:
  // the question with `answer`, the others with OK. Gives the boxes' notes.
  // A message box is the dialog with a text: the box with the record and
  // コピー may still be open when the box after it is looked for.
  async function answerBoxes(tab, expected, answer) {
    const notes = [];
    for (const box of expected) {
      const dialog = await tab.element('dialog.box[open]:has(.box-text)');
      assert.deepEqual(await dialog.evaluate(seenBox), boxView(box));
      notes.push(await dialog.evaluate((d) => d.querySelector('.box-note')?.textContent ?? null));
      const name = box.flags & 0x04 ? (answer === 'yes' ? 'はい' : 'いいえ') : 'OK';
      await dialog.clickButton(name);
      await dialog.gone();
    }
    return notes;
  }

  // Where the boxes live: in the open shadow root of the one element the
  // run added to the page.
  async function expectInShadowRoot(tab) {
    const where = await tab.evaluate(() => {
      const hosts = Array.from(document.querySelectorAll('*')).filter((found) => found.localName.startsWith('fuzeki-run-'));
      const root = hosts.length === 1 ? hosts[0].shadowRoot : null;
      return { hosts: hosts.length, open: root?.mode ?? null, dialog: !!root?.querySelector('dialog.box[open]') };
    });
    assert.deepEqual(where, { hosts: 1, open: 'open', dialog: true });
  }

  // Waits for the run's end: the element is gone, with the game view of a
  // run that copied the record once the view is closed with 閉じる.
  async function ended(tab) {
    const seen = await tab.waitUntil(() => {
      if (!Array.from(document.querySelectorAll('*')).some((found) => found.localName.startsWith('fuzeki-run-'))) return 'gone';
      return shows(deepFind('.game-view')) ? 'view' : null;
    });
    if (seen === 'view') await (await tab.element('.game-view')).clickButton('閉じる');
    await tab.waitUntil(noHost);
  }

  // After the run: the element is gone, and the one request was the page's.
  async function finish(tab, pagePath) {
    await ended(tab);
    assert.deepEqual(tab.seen.filter((url) => !url.endsWith('/favicon.ico')), [`${origin}${pagePath}`]);
    assert.deepEqual(requests.filter((request) => request !== 'GET /favicon.ico'), [`GET ${pagePath}`]);
  }

  const CASES = [
    { name: 'comments, answered はい', file: data('with_comments.html'), answer: 'yes' },
    { name: 'comments, answered いいえ', file: data('with_comments.html'), answer: 'no' },
    { name: 'example game, answered はい', file: EXAMPLE, answer: 'yes' },
    { name: 'page without comments', file: data('without_comments.html') },
    { name: 'page without moves', file: data('no_moves.html') },
    {
      name: 'position text cut short, answered いいえ',
      file: PAGES.cutShort,
      answer: 'no',
      note: /^\d+ 行目: 局面の文字列が空か、途中で切れています$/,
    },
    { name: 'example game saved as UTF-8, answered はい', file: PAGES.exampleUtf8, answer: 'yes', sameAs: EXAMPLE },
    { name: 'page of 20 MB, answered はい', file: PAGES.large, answer: 'yes' },
    { name: 'page of 200 MB, answered はい', file: HUGE, answer: 'yes' },
    {
      name: 'a page that defined fuzeki-run, and every element it sees added, with a shadow root of its own',
      file: data('with_comments.html'),
      answer: 'yes',
      page: definesElements,
    },
  ];

  for (const c of CASES) {
    it(c.name, async () => {
      const answer = c.answer ?? 'no';
      const expected = await nativeRun([c.file], answer);
      if (c.sameAs) {
        const original = await nativeRun([c.sameAs], answer);
        assert.deepEqual([expected.boxes, expected.recordBytes], [original.boxes, original.recordBytes]);
      }
      const pagePath = `/${path.basename(c.file)}`;
      const tab = await openTab(pagePath);
      try {
        if (c.page) await tab.evaluate(c.page);
        await browser.clipboard.write(SENTINEL);
        await convert(tab);
        await tab.element('dialog.box[open]');
        await expectInShadowRoot(tab);
        const notes = await answerBoxes(tab, expected.boxes, answer);
        await finish(tab, pagePath);
        if (expected.record === null) {
          await expectClipboard(SENTINEL);
          assert.ok(notes.at(-1), 'the failure box says why');
          if (c.note) assert.match(notes.at(-1), c.note);
        } else {
          await expectClipboard(expected.record);
        }
      } finally {
        await tab.close();
      }
    });
  }

  it('a page the server does not give: the failure box, why, and what to do', async () => {
    const failed = await nativeRun([data('no_moves.html')], 'no'); // the failure box alone
    const tab = await openTab('/gone.html');
    try {
      await browser.clipboard.write(SENTINEL);
      await convert(tab);
      const [note] = await answerBoxes(tab, failed.boxes, 'no');
      assert.match(note, /^ページを読み込めません: .*HTTP 404.*もう一度 Fuzeki のボタンを押してください。$/);
      await finish(tab, '/gone.html');
      await expectClipboard(SENTINEL);
    } finally {
      await tab.close();
    }
  });

  it('a second click while the run is open starts nothing', async () => {
    const expected = await nativeRun([data('with_comments.html')], 'yes');
    const tab = await openTab('/with_comments.html');
    try {
      // Every run's element the page sees added.
      await tab.evaluate(() => {
        window.fuzekiHostsAdded = 0;
        new MutationObserver((changes) => {
          for (const change of changes) for (const node of change.addedNodes) if (node.localName?.startsWith('fuzeki-run-')) window.fuzekiHostsAdded += 1;
        }).observe(document, { childList: true, subtree: true });
      });
      await browser.clipboard.write(SENTINEL);
      await convert(tab);
      await tab.element('dialog.box[open]');
      await convert(tab, 'busy');
      await answerBoxes(tab, expected.boxes, 'yes');
      await finish(tab, '/with_comments.html');
      await expectClipboard(expected.record);
      // Once it is over, the button works again.
      await convert(tab);
      await answerBoxes(tab, expected.boxes, 'yes');
      await ended(tab);
      assert.equal(await tab.evaluate(() => window.fuzekiHostsAdded), 2);
    } finally {
      await tab.close();
    }
  });

  // はい runs the module again, いいえ writes the record of the run before
  // the question. Like the case of memory below, it needs the background
  // itself, which only chromium's driver reaches (its service worker;
  // Firefox's background page is no target of BiDi).
  for (const answer of ['yes', 'no']) {
    it(`a background that lost the page and the record while the question was open (its worker was stopped) is sent the page again, answered ${answer}`, async (t) => {
      if (!browser.background) return t.skip(`${driver.name}'s background is out of the driver's reach`);
      const expected = await nativeRun([data('with_comments.html')], answer);
      const tab = await openTab('/with_comments.html');
      try {
        await browser.clipboard.write(SENTINEL);
        await convert(tab);
        await tab.element('dialog.box[open]:has(.box-text)');
        assert.deepEqual(await browser.background(() => [pages.size, records.size, pages.clear(), records.clear()].slice(0, 2)), [1, 1]);
        await answerBoxes(tab, expected.boxes, answer);
        await ended(tab);
        await expectClipboard(expected.record);
        // The run's end lets the page go (its message may come after the
        // element has gone).
        const left = await browser.background(async (timeout) => {
          for (const end = Date.now() + timeout; pages.size > 0 && Date.now() < end; ) await new Promise((resolve) => setTimeout(resolve, 20));
          return pages.size;
        }, TIMEOUT);
        assert.equal(left, 0);
      } finally {
        await tab.close();
      }
    });
  }

  it('a write the browser refuses in the background waits for コピー in the tab, then confirms', async (t) => {
    if (!browser.refuseBackgroundWrite) return t.skip(`${driver.name} never refuses the background's write`);
    // A record whose comments mention moves with ▲ and △, which must line up.
    const expected = await nativeRun([data('with_comments.html')], 'yes');
    const tab = await openTab('/with_comments.html');
    const allowWrite = await browser.refuseBackgroundWrite();
    try {
      await browser.clipboard.write(SENTINEL);
      await convert(tab);
      await answerBoxes(tab, expected.boxes.slice(0, 1), 'yes'); // the question
      const record = await tab.element('pre.record');
      assert.equal(await record.textContent(), expected.record.replaceAll('\r\n', '\n'));
      await expectMarksLineUp(record);
      await expectClipboard(SENTINEL);
      await tab.front();
      await tab.clickButton('コピー');
      await answerBoxes(tab, expected.boxes.slice(1), 'yes');
      await finish(tab, '/with_comments.html');
      await expectClipboard(expected.record);
    } finally {
      await allowWrite();
      await tab.close();
    }
  });

  // The extension's window that `start()` opens: `box` in it, with `note`
  // under its text (null: none; a RegExp: one that matches) where the
  // driver can see into it; the whole box shows, and the window goes with it.
  async function expectOwnWindow(start, box, note) {
    const { outcome, window } = await browser.ownWindow(start);
    if (window.okButtonWhole) {
      // Firefox's, an X window: what shows of its box is seen in its
      // picture: the whole OK button, and the warning icon of a failure box.
      const { warning } = await window.okButtonWhole();
      assert.equal(warning, (box.flags & 0xf0) === 0x30, 'the box’s icon');
      await window.ok();
      await window.closed();
      return outcome;
    }
    const dialog = await window.element('dialog.box[open]');
    assert.deepEqual(await dialog.evaluate(seenBox), boxView(box));
    const seenNote = await dialog.evaluate((d) => d.querySelector('.box-note')?.textContent ?? null);
    if (note instanceof RegExp) assert.match(seenNote, note);
    else assert.equal(seenNote, note);
    // All of the box is in the window: nothing of it scrolled away.
    assert.deepEqual(
      await dialog.evaluate((d) => {
        const { top, bottom } = d.getBoundingClientRect();
        return { scrolled: d.scrollHeight > d.clientHeight, inside: top >= 0 && bottom <= window.innerHeight };
      }),
      { scrolled: false, inside: true }
    );
    const closed = window.closed();
    await dialog.clickButton('OK');
    await closed;
    return outcome;
  }

  const message = (name, substitutions) => browser.message(name, substitutions);

  it('a page that says it is 1.5 GB: the failure box and why, in the browser’s language, before the page is read', async () => {
    const failed = await nativeRun([data('no_moves.html')], 'no');
    const tab = await openTab(TOO_LARGE);
    try {
      await browser.clipboard.write(SENTINEL);
      await convert(tab);
      const [note] = await answerBoxes(tab, failed.boxes, 'no');
      assert.equal(note, `ページを読み込めません: ${await message('pageTooLarge', ['1500', '500'])}`);
      await finish(tab, TOO_LARGE);
      await expectClipboard(SENTINEL);
    } finally {
      await tab.close();
    }
  });

  it('a page the browser has no memory for in the background: the failure box and why, in the browser’s language', async (t) => {
    if (!browser.background) return t.skip(`${driver.name}'s background is out of the driver's reach`);
    const failed = await nativeRun([data('no_moves.html')], 'no');
    const tab = await openTab('/without_comments.html');
    // The background's run of the page's bytes meets the RangeError of a
    // refused allocation.
    await browser.background(() => {
      globalThis.runModuleForTest = FuzekiPlayback.runModule;
      FuzekiPlayback.runModule = function (module, input, ...rest) {
        if (input.pages[0] instanceof Uint8Array) throw new RangeError('Array buffer allocation failed');
        return globalThis.runModuleForTest(module, input, ...rest);
      };
    });
    try {
      await browser.clipboard.write(SENTINEL);
      await convert(tab);
      const [note] = await answerBoxes(tab, failed.boxes, 'no');
      const megabytes = String(Math.ceil(fs.statSync(data('without_comments.html')).size / 1e6));
      assert.equal(note, `ページを読み込めません: ${await message('pageNoMemory', [megabytes])}`);
      await finish(tab, '/without_comments.html');
      await expectClipboard(SENTINEL);
    } finally {
      await browser.background(() => {
        FuzekiPlayback.runModule = globalThis.runModuleForTest;
      });
      await tab.close();
    }
  });

  // In the page, as its own scripts would do it: what breaks a run (each
  // goes into the page alone, so it finds the run's element itself).
  const BREAKS = [
    {
      name: 'the page removes the element while the question is open',
      file: data('with_comments.html'),
      when: 'question',
      breaks: () => Array.from(document.querySelectorAll('*')).find((found) => found.localName.startsWith('fuzeki-run-')).remove(),
    },
    {
      name: 'the page removes the open question from the element',
      file: data('with_comments.html'),
      when: 'question',
      breaks: () =>
        Array.from(document.querySelectorAll('*'))
          .find((found) => found.localName.startsWith('fuzeki-run-'))
          .shadowRoot.querySelector('dialog[open]')
          .remove(),
    },
    {
      name: 'the page has no document element',
      file: data('with_comments.html'),
      when: 'before the click',
      breaks: () => document.documentElement.remove(),
      note: 'pageWithoutElement',
    },
    {
      name: 'the page removes the element while the record’s confirmation is open',
      file: data('without_comments.html'),
      when: 'confirmation',
      breaks: () => Array.from(document.querySelectorAll('*')).find((found) => found.localName.startsWith('fuzeki-run-')).remove(),
    },
  ];

  for (const c of BREAKS) {
    it(`${c.name}: the run ends in a window of the extension, and the next click starts a new one`, async () => {
      const failed = await nativeRun([data('no_moves.html')], 'no');
      const expected = await nativeRun([c.file], 'yes');
      const tab = await openTab(`/${path.basename(c.file)}`);
      try {
        await browser.clipboard.write(SENTINEL);
        if (c.when === 'before the click') await tab.evaluate(c.breaks);
        const start = async () => {
          await convert(tab);
          if (c.when !== 'before the click') {
            await tab.element('dialog.box[open]:has(.box-text)');
            await tab.evaluate(c.breaks);
          }
        };
        if (c.when === 'confirmation') {
          // The record is on the clipboard: its confirmation moves to the window.
          await expectOwnWindow(start, expected.boxes.at(-1), null);
          await expectClipboard(expected.record);
          await browser.clipboard.write(SENTINEL);
        } else {
          const note = await message(c.note ?? 'pageRemovedHost');
          await expectOwnWindow(start, failed.boxes[0], `ページを読み込めません: ${note}`);
          await expectClipboard(SENTINEL);
        }
        assert.ok(await tab.evaluate(noHost));
        // The next click: a run as on any page.
        if (c.when === 'before the click') await tab.evaluate(() => document.append(document.createElement('html')));
        await convert(tab);
        await answerBoxes(tab, expected.boxes, 'yes');
        await ended(tab);
        await expectClipboard(expected.record);
      } finally {
        await tab.close();
      }
    });
  }

  it('a tab no script can enter: the failure box and why, in a window of the extension', async () => {
    const failed = await nativeRun([data('no_moves.html')], 'no');
    const tab = await browser.newTab();
    try {
      await tab.goto(browser.restrictedUrl(`${origin}/with_comments.html`));
      await browser.clipboard.write(SENTINEL);
      const reason = /^ページを読み込めません: .*対局ページのタブを開いてから、もう一度 Fuzeki のボタンを押してください。$/;
      const outcome = await expectOwnWindow(() => browser.convert(tab), failed.boxes[0], reason);
      if (outcome !== null) assert.equal(outcome, 'unreachable');
      await expectClipboard(SENTINEL);
    } finally {
      await tab.close();
    }
  });

  // Where the browser lets the script into the tab (`entered`), the box is
  // there; else in the extension's window.
  for (const { url, entered } of driver.emptyTabs) {
    it(`an empty tab (${url}): the failure box, and that there is no page to convert`, async () => {
      const failed = await nativeRun([data('no_moves.html')], 'no');
      const tab = await browser.newTab(url);
      try {
        await browser.clipboard.write(SENTINEL);
        const note = `ページを読み込めません: ${await message('noPage')}`;
        if (entered) {
          await convert(tab);
          assert.deepEqual(await answerBoxes(tab, failed.boxes, 'no'), [note]);
        } else {
          assert.equal(await expectOwnWindow(() => browser.convert(tab), failed.boxes[0], note) ?? 'unreachable', 'unreachable');
        }
        await expectClipboard(SENTINEL);
      } finally {
        await tab.close();
      }
    });
  }
});
