// The extension as a user meets it, in Debian's chromium: pages served by a
// server of the test's own on 127.0.0.1, the toolbar button's handler
// (convertTab) called for the tab through the service worker (a test cannot
// click the toolbar), the boxes answered in the page, and every box (its
// caption, text, icon and buttons) and the clipboard compared with the
// native program's run of the same page. A failed run must leave the
// clipboard as it was, and a run may make no request but the one for the
// page itself.
//
// activeTab is granted only by a click on the toolbar, so the test loads a
// copy whose manifest adds host permission for 127.0.0.1; the built one has
// none.
//
//   FUZEKI_EXTENSION=build/web/extension/chromium FUZEKI_NATIVE_RUN=... FUZEKI_MAKE_PAGE=... \
//     node --test tests/platform/web/extension/extension.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import { promisify } from 'node:util';

import { launchChromiumWithExtension } from '../chromium.mjs';
import { EXAMPLE, boxView, data, makePages, nativeRun as nativeRunIn, seenBox } from '../native_runs.mjs';
import { expectMarksLineUp } from '../record_marks.mjs';

const EXTENSION = process.env.FUZEKI_EXTENSION;
if (!EXTENSION) throw new Error('set FUZEKI_EXTENSION, FUZEKI_NATIVE_RUN and FUZEKI_MAKE_PAGE');

// The element the run adds to the page: fuzeki-run- and a name of its own.
const HOST = 'xpath=//*[starts-with(local-name(), "fuzeki-run-")]';
const SENTINEL = 'sentinel ☆ 前からあった内容\r\n';
const TIMEOUT = 60000;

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

describe('the extension in chromium', () => {
  let context;
  let worker;
  let server;
  let origin;
  let clipboardPage;
  const requests = [];

  before(async () => {
    const folder = path.join(TEMP, 'extension');
    fs.cpSync(EXTENSION, folder, { recursive: true });
    const manifestFile = path.join(folder, 'manifest.json');
    const manifest = JSON.parse(fs.readFileSync(manifestFile, 'utf8'));
    assert.equal(manifest.host_permissions, undefined);
    manifest.host_permissions = ['http://127.0.0.1/*'];
    fs.writeFileSync(manifestFile, JSON.stringify(manifest));

    server = await serve(requests);
    origin = `http://127.0.0.1:${server.address().port}`;
    context = await launchChromiumWithExtension(folder, path.join(TEMP, 'profile'));
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    worker = context.serviceWorkers()[0] ?? (await context.waitForEvent('serviceworker', { timeout: TIMEOUT }));
    clipboardPage = await context.newPage();
    await clipboardPage.goto(`${origin}/blank.html`);
  });

  after(async () => {
    await context?.close();
    server?.closeAllConnections();
    await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
    fs.rmSync(TEMP, { recursive: true, force: true });
  });

  // Reads the clipboard, or writes `write` to it and goes on only once the
  // clipboard gives it back: chromium resolves a write before the browser
  // has committed it.
  async function clipboard(write) {
    await clipboardPage.bringToFront();
    if (write === undefined) return clipboardPage.evaluate(() => navigator.clipboard.readText());
    const held = await clipboardPage.evaluate(
      async ({ text, timeout }) => {
        const end = Date.now() + timeout;
        let held;
        do {
          await navigator.clipboard.writeText(text);
          held = await navigator.clipboard.readText();
        } while (held !== text && Date.now() < end);
        return held;
      },
      { text: write, timeout: TIMEOUT }
    );
    assert.equal(held, write, 'the clipboard did not take the text before the run');
  }

  // Checks that the clipboard holds `text`; a long one by its length and
  // digest, which spares moving it out of the browser.
  async function expectClipboard(text) {
    if (text.length < 1000000) {
      assert.equal(await clipboard(), text);
      return;
    }
    await clipboardPage.bringToFront();
    const held = await clipboardPage.evaluate(async () => {
      const text = await navigator.clipboard.readText();
      const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
      return { length: text.length, digest: Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('') };
    });
    assert.deepEqual(held, { length: text.length, digest: crypto.createHash('sha256').update(text).digest('hex') });
  }

  // Opens `pagePath` in a tab of its own; what the tab asks for from then on
  // is in `tab.seen`.
  async function openTab(pagePath) {
    const tab = await context.newPage();
    await tab.goto(`${origin}${pagePath}`);
    tab.seen = [];
    tab.on('request', (request) => tab.seen.push(request.url()));
    requests.length = 0;
    return tab;
  }

  // The toolbar button's handler for the tab, as the browser calls it: on a
  // click in the tab's window, with the tab in front (a tab behind another
  // gets no animation frames, which playwright's clicks wait for).
  async function convert(tab) {
    await tab.bringToFront();
    return worker.evaluate(async (url) => {
      const [found] = await chrome.tabs.query({ url });
      return convertTab(found);
    }, tab.url());
  }

  // Checks each box as it opens in the run's shadow root and answers it:
  // the question with `answer`, the others with OK. Gives the boxes' notes.
  // A message box is the dialog with a text: the box with the record and
  // コピー may still be open when the box after it is looked for.
  async function answerBoxes(page, expected, answer) {
    const notes = [];
    for (const box of expected) {
      const dialog = page.locator('dialog.box[open]:has(.box-text)');
      await dialog.waitFor({ timeout: TIMEOUT });
      const handle = await dialog.elementHandle();
      assert.deepEqual(await handle.evaluate(seenBox), boxView(box));
      notes.push(await handle.evaluate((d) => d.querySelector('.box-note')?.textContent ?? null));
      const name = box.flags & 0x04 ? (answer === 'yes' ? 'はい' : 'いいえ') : 'OK';
      await dialog.getByRole('button', { name, exact: true }).click();
      await handle.waitForElementState('hidden', { timeout: TIMEOUT });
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
    const view = tab.locator(`${HOST} >> css=.game-view`);
    const gone = tab.locator(HOST).waitFor({ state: 'detached', timeout: TIMEOUT });
    if ((await Promise.race([gone.then(() => 'gone'), view.waitFor({ timeout: TIMEOUT }).then(() => 'view')])) === 'view') {
      await view.getByRole('button', { name: '閉じる', exact: true }).click();
    }
    await gone;
  }

  // After the run: the element is gone, and the one request was the page's.
  async function finish(tab, pagePath) {
    await ended(tab);
    assert.deepEqual(tab.seen, [`${origin}${pagePath}`]);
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
        await clipboard(SENTINEL);
        assert.equal(await convert(tab), 'started');
        await tab.locator('dialog.box[open]').waitFor({ timeout: TIMEOUT });
        await expectInShadowRoot(tab);
        const notes = await answerBoxes(tab, expected.boxes, answer);
        await finish(tab, pagePath);
        if (expected.record === null) {
          assert.equal(await clipboard(), SENTINEL);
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
      await clipboard(SENTINEL);
      assert.equal(await convert(tab), 'started');
      const [note] = await answerBoxes(tab, failed.boxes, 'no');
      assert.match(note, /^ページを読み込めません: .*HTTP 404.*もう一度 Fuzeki のボタンを押してください。$/);
      await finish(tab, '/gone.html');
      assert.equal(await clipboard(), SENTINEL);
    } finally {
      await tab.close();
    }
  });

  it('a second click while the run is open starts nothing', async () => {
    const expected = await nativeRun([data('with_comments.html')], 'yes');
    const tab = await openTab('/with_comments.html');
    try {
      await clipboard(SENTINEL);
      assert.equal(await convert(tab), 'started');
      await tab.locator('dialog.box[open]').waitFor({ timeout: TIMEOUT });
      assert.equal(await convert(tab), 'busy');
      await answerBoxes(tab, expected.boxes, 'yes');
      await finish(tab, '/with_comments.html');
      assert.equal(await clipboard(), expected.record);
      // Once it is over, the button works again.
      assert.equal(await convert(tab), 'started');
      await answerBoxes(tab, expected.boxes, 'yes');
      await ended(tab);
    } finally {
      await tab.close();
    }
  });

  // はい runs the module again, いいえ writes the record of the run before
  // the question.
  for (const answer of ['yes', 'no']) {
  it(`a background that lost the page and the record while the question was open (its worker was stopped) is sent the page again, answered ${answer}`, async () => {
    const expected = await nativeRun([data('with_comments.html')], answer);
    const tab = await openTab('/with_comments.html');
    try {
      await clipboard(SENTINEL);
      assert.equal(await convert(tab), 'started');
      await tab.locator('dialog.box[open]:has(.box-text)').waitFor({ timeout: TIMEOUT });
      assert.deepEqual(await worker.evaluate(() => [pages.size, records.size, pages.clear(), records.clear()].slice(0, 2)), [1, 1]);
      await answerBoxes(tab, expected.boxes, answer);
      await ended(tab);
      assert.equal(await clipboard(), expected.record);
      // The run's end lets the page go (its message may come after the
      // element has gone).
      const left = await worker.evaluate(async (timeout) => {
        for (const end = Date.now() + timeout; pages.size > 0 && Date.now() < end; ) await new Promise((resolve) => setTimeout(resolve, 20));
        return pages.size;
      }, TIMEOUT);
      assert.equal(left, 0);
    } finally {
      await tab.close();
    }
  });
  }

  it('a write the browser refuses in the background waits for コピー in the tab, then confirms', async () => {
    // A record whose comments mention moves with ▲ and △, which must line up.
    const expected = await nativeRun([data('with_comments.html')], 'yes');
    const tab = await openTab('/with_comments.html');
    // The offscreen document cannot be made: the background's write fails.
    await worker.evaluate(async () => {
      if (await chrome.offscreen.hasDocument()) await chrome.offscreen.closeDocument();
      globalThis.createDocumentForTest = chrome.offscreen.createDocument;
      chrome.offscreen.createDocument = () => Promise.reject(new Error('refused by the test'));
    });
    try {
      await clipboard(SENTINEL);
      assert.equal(await convert(tab), 'started');
      await answerBoxes(tab, expected.boxes.slice(0, 1), 'yes'); // the question
      const copy = tab.getByRole('button', { name: 'コピー', exact: true });
      await copy.waitFor({ timeout: TIMEOUT });
      const record = tab.locator('pre.record');
      assert.equal(await record.textContent(), expected.record.replaceAll('\r\n', '\n'));
      await expectMarksLineUp(record);
      assert.equal(await clipboard(), SENTINEL);
      await tab.bringToFront();
      await copy.click();
      await answerBoxes(tab, expected.boxes.slice(1), 'yes');
      await finish(tab, '/with_comments.html');
      assert.equal(await clipboard(), expected.record);
    } finally {
      await worker.evaluate(() => {
        chrome.offscreen.createDocument = globalThis.createDocumentForTest;
      });
      await tab.close();
    }
  });

  // The extension's message in the browser's language (the test's browser
  // runs in the machine's).
  const message = (name, substitutions) => worker.evaluate(([name, substitutions]) => chrome.i18n.getMessage(name, substitutions), [name, substitutions]);

  // The extension's window that `opened` promises: `box` in it, with `note`
  // under its text (null: none); the window goes with the box.
  async function expectOwnWindow(opened, box, note) {
    const window = await opened;
    await window.waitForLoadState();
    assert.match(window.url(), /^chrome-extension:\/\/[a-p]{32}\/message\.html#/);
    const dialog = window.locator('dialog.box[open]');
    await dialog.waitFor({ timeout: TIMEOUT });
    assert.deepEqual(await dialog.evaluate(seenBox), boxView(box));
    assert.equal(await dialog.evaluate((d) => d.querySelector('.box-note')?.textContent ?? null), note);
    const closed = window.waitForEvent('close', { timeout: TIMEOUT });
    await dialog.getByRole('button', { name: 'OK', exact: true }).click();
    await closed;
  }

  it('a page that says it is 1.5 GB: the failure box and why, in the browser’s language, before the page is read', async () => {
    const failed = await nativeRun([data('no_moves.html')], 'no');
    const tab = await openTab(TOO_LARGE);
    try {
      await clipboard(SENTINEL);
      assert.equal(await convert(tab), 'started');
      const [note] = await answerBoxes(tab, failed.boxes, 'no');
      assert.equal(note, `ページを読み込めません: ${await message('pageTooLarge', ['1500', '500'])}`);
      await finish(tab, TOO_LARGE);
      assert.equal(await clipboard(), SENTINEL);
    } finally {
      await tab.close();
    }
  });

  it('a page the browser has no memory for in the background: the failure box and why, in the browser’s language', async () => {
    const failed = await nativeRun([data('no_moves.html')], 'no');
    const tab = await openTab('/without_comments.html');
    // The background's run of the page's bytes meets the RangeError of a
    // refused allocation.
    await worker.evaluate(() => {
      globalThis.runModuleForTest = FuzekiPlayback.runModule;
      FuzekiPlayback.runModule = function (module, input, ...rest) {
        if (input.pages[0] instanceof Uint8Array) throw new RangeError('Array buffer allocation failed');
        return globalThis.runModuleForTest(module, input, ...rest);
      };
    });
    try {
      await clipboard(SENTINEL);
      assert.equal(await convert(tab), 'started');
      const [note] = await answerBoxes(tab, failed.boxes, 'no');
      const megabytes = String(Math.ceil(fs.statSync(data('without_comments.html')).size / 1e6));
      assert.equal(note, `ページを読み込めません: ${await message('pageNoMemory', [megabytes])}`);
      await finish(tab, '/without_comments.html');
      assert.equal(await clipboard(), SENTINEL);
    } finally {
      await worker.evaluate(() => {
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
        await clipboard(SENTINEL);
        if (c.when === 'before the click') await tab.evaluate(c.breaks);
        const opened = context.waitForEvent('page', { timeout: TIMEOUT });
        assert.equal(await convert(tab), 'started');
        if (c.when !== 'before the click') {
          await tab.locator('dialog.box[open]:has(.box-text)').waitFor({ timeout: TIMEOUT });
          await tab.evaluate(c.breaks);
        }
        if (c.when === 'confirmation') {
          // The record is on the clipboard: its confirmation moves to the window.
          await expectOwnWindow(opened, expected.boxes.at(-1), null);
          assert.equal(await clipboard(), expected.record);
          await clipboard(SENTINEL);
        } else {
          const note = await message(c.note ?? 'pageRemovedHost');
          await expectOwnWindow(opened, failed.boxes[0], `ページを読み込めません: ${note}`);
          assert.equal(await clipboard(), SENTINEL);
        }
        assert.equal(await tab.locator(HOST).count(), 0);
        // The next click: a run as on any page.
        if (c.when === 'before the click') await tab.evaluate(() => document.append(document.createElement('html')));
        assert.equal(await convert(tab), 'started');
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
    const tab = await context.newPage();
    try {
      await tab.goto('chrome://version');
      await tab.bringToFront();
      const opened = context.waitForEvent('page', { timeout: TIMEOUT });
      const outcome = await worker.evaluate(async () => {
        const [found] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
        return convertTab(found);
      });
      assert.equal(outcome, 'unreachable');
      const window = await opened;
      await window.waitForLoadState();
      assert.match(window.url(), /^chrome-extension:\/\/[a-p]{32}\/message\.html#/);
      const dialog = window.locator('dialog.box[open]');
      await dialog.waitFor({ timeout: TIMEOUT });
      assert.deepEqual(await dialog.evaluate(seenBox), boxView(failed.boxes[0]));
      assert.match(
        await dialog.locator('.box-note').textContent(),
        /^ページを読み込めません: .*対局ページのタブを開いてから、もう一度 Fuzeki のボタンを押してください。$/
      );
      // The window goes with the box.
      const closed = window.waitForEvent('close', { timeout: TIMEOUT });
      await dialog.getByRole('button', { name: 'OK', exact: true }).click();
      await closed;
    } finally {
      await tab.close();
    }
  });
});
