// The browser edition's tables in Debian's chromium (see browser_driver.mjs),
// headless, through playwright-core. Its clipboard is the browser's own,
// read and written by a page of the browser with the permission to.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { POLL_MS, TIMEOUT, TabBase } from './browser_driver.mjs';
import { launchChromium, launchChromiumWithExtension } from './chromium.mjs';

export const name = 'chromium';

// Empty tabs a test can open, and whether a script of the extension may
// run in them.
export const emptyTabs = [{ url: 'about:blank', entered: false }];

class Tab extends TabBase {
  run(fn, pair) {
    return this.page.evaluate(fn, pair);
  }

  wait(fn, pair) {
    return this.page.waitForFunction(fn, pair, { timeout: TIMEOUT, polling: POLL_MS });
  }

  setFiles(selector, files) {
    return this.page.setInputFiles(selector, files);
  }

  // Clicks `click` (a selector, or a function that clicks) and gives the
  // download it starts: its name and bytes.
  async download(click) {
    const [download] = await Promise.all([
      this.page.waitForEvent('download', { timeout: TIMEOUT }),
      typeof click === 'string' ? this.page.click(click) : click(),
    ]);
    return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
  }
}

// Reads and writes the clipboard through `page`. A write goes on only once
// the clipboard gives the text back: chromium resolves a write before the
// browser has committed it.
function clipboardOf(page) {
  return {
    async write(text) {
      await page.bringToFront();
      const held = await page.evaluate(
        async ({ text, timeout, poll }) => {
          const end = Date.now() + timeout;
          let held;
          do {
            await navigator.clipboard.writeText(text);
            held = await navigator.clipboard.readText();
            if (held === text) break;
            await new Promise((resolve) => setTimeout(resolve, poll));
          } while (Date.now() < end);
          return held;
        },
        { text, timeout: TIMEOUT, poll: POLL_MS }
      );
      assert.equal(held, text, 'the clipboard did not take the text before the run');
    },
    // The clipboard's text as UTF-8.
    async read() {
      await page.bringToFront();
      return Buffer.from(await page.evaluate(() => navigator.clipboard.readText()));
    },
    // The length and SHA-256 of a long text on the clipboard, which spares
    // moving it out of the browser.
    async digest() {
      await page.bringToFront();
      return page.evaluate(async () => {
        const bytes = new TextEncoder().encode(await navigator.clipboard.readText());
        const digest = await crypto.subtle.digest('SHA-256', bytes);
        return { length: bytes.length, digest: Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('') };
      });
    },
  };
}

// A browser for the page's table. `hostAlias` maps that name to 127.0.0.1;
// its tabs prefer `colorScheme` (light or dark) and, with `touch`, are a
// phone's, with a touch screen. A tab comes in a context of its own, with
// `init(initArg)` run in every document before the page's scripts, and
// `viewport` ({width, height}) when given.
export async function launchForPage(page, { hostAlias, colorScheme = 'light', touch = false } = {}) {
  const browser = await launchChromium(hostAlias ? [`--host-resolver-rules=MAP ${hostAlias} 127.0.0.1`] : []);
  const clipboardContext = await browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
  const clipboardPage = await clipboardContext.newPage();
  await clipboardPage.goto(pathToFileURL(page).href);
  return {
    clipboard: clipboardOf(clipboardPage),
    async newTab(url, { init, initArg, viewport } = {}) {
      const context = await browser.newContext({
        permissions: ['clipboard-read', 'clipboard-write'],
        acceptDownloads: true,
        colorScheme,
        hasTouch: touch,
        isMobile: touch,
        ...(viewport ? { viewport } : {}),
      });
      if (init) await context.addInitScript(init, initArg);
      const tab = new Tab(await context.newPage());
      tab.close = () => context.close();
      await tab.goto(url);
      return tab;
    },
    close: () => browser.close(),
  };
}

// A browser with a test copy of the extension built in `extension`, in
// `folder`: activeTab is granted only by a click on the toolbar, which a
// test cannot make, so the copy's manifest adds host permission for
// 127.0.0.1 (the built one has none), and the test calls the toolbar
// button's handler (convertTab) through the service worker; and "tabs", for
// the click's grant shows the handler the tab's address too, which it tells
// the user (an empty tab, a page of the browser's own). `origin` is the
// test's server, whose `blankPath` the clipboard is read with.
export async function launchWithExtension(extension, folder, { origin, blankPath }) {
  const copy = path.join(folder, 'extension');
  fs.cpSync(extension, copy, { recursive: true });
  const manifestFile = path.join(copy, 'manifest.json');
  const manifest = JSON.parse(fs.readFileSync(manifestFile, 'utf8'));
  assert.equal(manifest.host_permissions, undefined);
  manifest.host_permissions = ['http://127.0.0.1/*'];
  manifest.permissions.push('tabs');
  fs.writeFileSync(manifestFile, JSON.stringify(manifest));

  const context = await launchChromiumWithExtension(copy, path.join(folder, 'profile'));
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  const worker = context.serviceWorkers()[0] ?? (await context.waitForEvent('serviceworker', { timeout: TIMEOUT }));
  const clipboardPage = await context.newPage();
  await clipboardPage.goto(`${origin}${blankPath}`);
  const background = (fn, arg) => worker.evaluate(fn, arg);
  return {
    clipboard: clipboardOf(clipboardPage),
    async newTab(url) {
      const tab = new Tab(await context.newPage());
      if (url) await tab.goto(url);
      return tab;
    },
    // The toolbar button's handler for the tab, as the browser calls it: on
    // a click in the tab's window, with the tab in front (a tab behind
    // another gets no animation frames). Gives what it resolves with.
    async convert(tab) {
      await tab.front();
      return background(async (url) => {
        const [found] = url ? await chrome.tabs.query({ url }) : await chrome.tabs.query({ active: true, lastFocusedWindow: true });
        return convertTab(found);
      }, tab.url().startsWith('http') ? tab.url() : null);
    },
    // Runs `fn(arg)` in the background, where the driver can.
    background,
    // The extension's message `name` in the browser's language.
    message: (name, substitutions) => background(([name, substitutions]) => chrome.i18n.getMessage(name, substitutions), [name, substitutions]),
    // Has the background's clipboard write refused until the function it
    // gives is called: the offscreen document cannot be made.
    async refuseBackgroundWrite() {
      await background(async () => {
        if (await chrome.offscreen.hasDocument()) await chrome.offscreen.closeDocument();
        globalThis.createDocumentForTest = chrome.offscreen.createDocument;
        chrome.offscreen.createDocument = () => Promise.reject(new Error('refused by the test'));
      });
      return () =>
        background(() => {
          chrome.offscreen.createDocument = globalThis.createDocumentForTest;
        });
    },
    // The extension's own window, once it opens after `start()`: a tab of
    // its own here.
    async ownWindow(start) {
      const opened = context.waitForEvent('page', { timeout: TIMEOUT });
      const outcome = await start();
      const page = await opened;
      await page.waitForLoadState();
      assert.match(page.url(), /^chrome-extension:\/\/[a-p]{32}\/message\.html#/);
      const tab = new Tab(page);
      tab.closed = () => page.waitForEvent('close', { timeout: TIMEOUT });
      return { outcome, window: tab };
    },
    // The address of a tab no script of an extension can enter.
    restrictedUrl: () => 'chrome://version',
    close: () => context.close(),
  };
}
