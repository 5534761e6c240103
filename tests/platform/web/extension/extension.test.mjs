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

import { launchChromiumWithExtension } from '../chromium.mjs';
import { EXAMPLE, boxView, data, makePages, nativeRun as nativeRunIn, seenBox } from '../native_runs.mjs';
import { expectMarksLineUp } from '../record_marks.mjs';

const EXTENSION = process.env.FUZEKI_EXTENSION;
if (!EXTENSION) throw new Error('set FUZEKI_EXTENSION, FUZEKI_NATIVE_RUN and FUZEKI_MAKE_PAGE');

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
// The 20 MB page is read whole by the run, but the tab that navigates to it
// gets a short stand-in at the same address: on a loaded test machine the
// browser takes minutes to lay out 20 MB of text, and the run never looks
// at the document.
const STAND_IN = `/${path.basename(PAGES.large)}`;

function serve(requests) {
  const server = http.createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`);
    if (request.url === STAND_IN && request.headers['sec-fetch-dest'] === 'document') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=Shift_JIS', 'Cache-Control': 'no-store' });
      response.end('<!DOCTYPE html><title>large</title>');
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
      const hosts = document.querySelectorAll('fuzeki-run');
      const root = hosts.length === 1 ? hosts[0].shadowRoot : null;
      return { hosts: hosts.length, open: root?.mode ?? null, dialog: !!root?.querySelector('dialog.box[open]') };
    });
    assert.deepEqual(where, { hosts: 1, open: 'open', dialog: true });
  }

  // After the run: the element is gone, and the one request was the page's.
  async function finish(tab, pagePath) {
    await tab.locator('fuzeki-run').waitFor({ state: 'detached', timeout: TIMEOUT });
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
          assert.equal(await clipboard(), expected.record);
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
      await tab.locator('fuzeki-run').waitFor({ state: 'detached', timeout: TIMEOUT });
    } finally {
      await tab.close();
    }
  });

  it('a write the browser refuses in the background waits for コピー in the tab, then confirms', async () => {
    const expected = await nativeRun([data('without_comments.html')], 'no');
    const tab = await openTab('/without_comments.html');
    // The offscreen document cannot be made: the background's write fails.
    await worker.evaluate(async () => {
      if (await chrome.offscreen.hasDocument()) await chrome.offscreen.closeDocument();
      globalThis.createDocumentForTest = chrome.offscreen.createDocument;
      chrome.offscreen.createDocument = () => Promise.reject(new Error('refused by the test'));
    });
    try {
      await clipboard(SENTINEL);
      assert.equal(await convert(tab), 'started');
      const copy = tab.getByRole('button', { name: 'コピー', exact: true });
      await copy.waitFor({ timeout: TIMEOUT });
      const record = tab.locator('pre.record');
      assert.equal(await record.textContent(), expected.record.replaceAll('\r\n', '\n'));
      await expectMarksLineUp(record);
      assert.equal(await clipboard(), SENTINEL);
      await tab.bringToFront();
      await copy.click();
      await answerBoxes(tab, expected.boxes, 'no');
      await finish(tab, '/without_comments.html');
      assert.equal(await clipboard(), expected.record);
    } finally {
      await worker.evaluate(() => {
        chrome.offscreen.createDocument = globalThis.createDocumentForTest;
      });
      await tab.close();
    }
  });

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
