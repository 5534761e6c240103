// The browser edition's tables in Debian's firefox-esr (see
// browser_driver.mjs), through puppeteer-core over WebDriver BiDi (no
// geckodriver, no downloaded browser), on a private Xvfb display: headless
// Firefox keeps a clipboard of its own, while on a display the clipboard is
// X's, which xclip reads back byte for byte and writes.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';

import { POLL_MS, TIMEOUT, TabBase } from './browser_driver.mjs';
import { startDisplay } from './private_display.mjs';

export const name = 'firefox';

// Empty tabs a test can open (BiDi opens no page of the browser's own,
// about:newtab among them), and whether a script of the extension may run
// in them.
export const emptyTabs = [{ url: 'about:blank', entered: true }];
export const FIREFOX = process.env.FUZEKI_FIREFOX || '/usr/bin/firefox-esr';

// The extension's test copy runs its toolbar action on this key: BiDi can
// neither click the toolbar nor press a key that reaches an extension's
// shortcut, but a real X key press does, and runs what a click runs
// (action.onClicked, with the activeTab grant).
const ACTION_KEY = { manifest: 'Ctrl+Shift+U', xdotool: 'ctrl+shift+u' };
// The title of the extension's own window, as X sees it.
const OWN_WINDOW = '^Extension: \\(Fuzeki\\)';
// The system's font size while the extension's table runs, in percent:
// larger than most, for the extension's own window must hold its box at any.
const TEXT_SCALE = 150;

const run = promisify(execFile);

// The page function of inPage, called with the two arguments puppeteer
// passes (it takes handles only as arguments of their own).
const spread = (fn) => new Function('arg', 'element', `return (${fn})([arg, element]);`);

class Tab extends TabBase {
  run(fn, [arg, element]) {
    return this.page.evaluate(spread(fn), arg, element);
  }

  wait(fn, [arg, element]) {
    return this.page.waitForFunction(spread(fn), { timeout: TIMEOUT, polling: POLL_MS }, arg, element);
  }

  // As the real file chooser gives them (BiDi's interception of the chooser
  // loses the user activation that the page's clipboard write needs).
  async setFiles(selector, files) {
    const input = await this.page.$(selector);
    await input.uploadFile(...files);
  }
}

// Firefox on a private display of its own, with `prefs`.
async function launchFirefox(folder, prefs) {
  const display = await startDisplay();
  const env = { ...process.env, DISPLAY: display.name };
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: FIREFOX,
      headless: false,
      env,
      protocolTimeout: TIMEOUT,
      extraPrefsFirefox: prefs,
      userDataDir: fs.mkdtempSync(path.join(folder, 'firefox-')),
    });
  } catch (error) {
    await display.stop();
    throw error;
  }
  const x = (program, args, options = {}) => run(program, args, { env, timeout: TIMEOUT, ...options });
  const writers = new Set();
  const clipboard = {
    // Puts `text` on the clipboard (xclip serves it until another program
    // takes the clipboard) and goes on once the clipboard gives it back.
    async write(text) {
      const writer = spawn('xclip', ['-selection', 'clipboard', '-in', '-quiet'], { env, stdio: ['pipe', 'ignore', 'ignore'] });
      writers.add(writer);
      writer.once('exit', () => writers.delete(writer));
      writer.stdin.end(text);
      const wanted = Buffer.from(text);
      for (const end = Date.now() + TIMEOUT; ; ) {
        const held = await clipboard.read().catch(() => null);
        if (held && held.equals(wanted)) return;
        assert.ok(Date.now() < end, 'the clipboard did not take the text before the run');
        await new Promise((resolve) => setTimeout(resolve, POLL_MS));
      }
    },
    // The clipboard's text as X gives it, UTF-8.
    async read() {
      const { stdout } = await x('xclip', ['-selection', 'clipboard', '-out', '-target', 'UTF8_STRING'], {
        encoding: 'buffer',
        maxBuffer: 1 << 30,
      });
      return stdout;
    },
    async digest() {
      const bytes = await clipboard.read();
      return { length: bytes.length, digest: crypto.createHash('sha256').update(bytes).digest('hex') };
    },
  };
  const close = async () => {
    await browser.close();
    for (const writer of writers) writer.kill();
    await display.stop();
  };
  return { browser, x, clipboard, close };
}

// The downloads go to `folder`, without asking.
const downloadPrefs = (folder) => ({
  'browser.download.dir': folder,
  'browser.download.folderList': 2,
  'browser.download.useDownloadDir': true,
  'browser.download.always_ask_before_handling_new_types': false,
  'browser.download.start_downloads_in_tmp_dir': false,
  'browser.download.alwaysOpenPanel': false,
});

// A browser for the page's table (see drive_chromium.mjs). `hostAlias` is a
// name Firefox resolves to 127.0.0.1. BiDi emulates neither a colour scheme
// nor a kind of pointer: both are the browser's settings, for all its tabs
// (a touch screen's coarse pointer, without a phone's other ways).
export async function launchForPage(page, { hostAlias, folder, colorScheme = 'light', touch = false } = {}) {
  const downloads = fs.mkdtempSync(path.join(folder, 'downloads-'));
  const prefs = downloadPrefs(downloads);
  if (hostAlias) prefs['network.dns.localDomains'] = hostAlias;
  prefs['layout.css.prefers-color-scheme.content-override'] = colorScheme === 'dark' ? 0 : 1;
  if (touch) {
    // The pointer's capabilities as bits: 1 coarse, 2 fine, 4 hover.
    prefs['ui.primaryPointerCapabilities'] = 1;
    prefs['ui.allPointerCapabilities'] = 1;
  }
  const { browser, clipboard, close } = await launchFirefox(folder, prefs);
  return {
    clipboard,
    async newTab(url, { init, initArg, viewport } = {}) {
      const context = await browser.createBrowserContext();
      const tab = new Tab(await context.newPage());
      if (viewport) await tab.page.setViewport(viewport);
      if (init) await tab.page.evaluateOnNewDocument(init, initArg);
      tab.close = () => context.close();
      // The download that `click` (a selector, or a function that clicks)
      // starts: its name and bytes, once Firefox has written it whole.
      tab.download = async (click) => {
        for (const file of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, file));
        await (typeof click === 'string' ? tab.page.click(click) : click());
        for (const end = Date.now() + TIMEOUT; ; ) {
          const files = fs.readdirSync(downloads);
          const done = files.filter((file) => !file.endsWith('.part'));
          if (done.length > 0 && done.length === files.length) {
            return { name: done[0], bytes: fs.readFileSync(path.join(downloads, done[0])) };
          }
          assert.ok(Date.now() < end, `no download finished: ${files}`);
          await new Promise((resolve) => setTimeout(resolve, POLL_MS));
        }
      };
      await tab.goto(url);
      return tab;
    },
    close,
  };
}

// A browser with a test copy of the extension built in `extension`, made in
// `folder`, whose manifest adds the action's shortcut (ACTION_KEY) and
// nothing else. Pages on localhost are ones no extension may enter.
export async function launchWithExtension(extension, folder) {
  const copy = path.join(folder, 'extension');
  fs.cpSync(extension, copy, { recursive: true });
  const manifestFile = path.join(copy, 'manifest.json');
  const manifest = JSON.parse(fs.readFileSync(manifestFile, 'utf8'));
  manifest.commands = { _execute_action: { suggested_key: { default: ACTION_KEY.manifest } } };
  fs.writeFileSync(manifestFile, JSON.stringify(manifest));
  const { browser, x, clipboard, close } = await launchFirefox(folder, {
    'extensions.webextensions.restrictedDomains': 'localhost',
    'ui.textScaleFactor': TEXT_SCALE,
  });
  await browser.installExtension(copy);
  // The key goes to the window X gives the focus to, which Firefox takes on
  // a click in it: made in a tab of its own, which has no other use.
  const focusTab = new Tab((await browser.pages())[0]);
  const [firefoxWindow] = (await x('xdotool', ['search', '--onlyvisible', '--class', 'firefox'])).stdout.trim().split('\n');
  async function takeFocus() {
    await focusTab.front();
    await x('xdotool', ['mousemove', '--window', firefoxWindow, '400', '600', 'click', '1']);
  }
  const messages = JSON.parse(fs.readFileSync(path.join(copy, '_locales/en/messages.json'), 'utf8'));
  return {
    clipboard,
    async newTab(url) {
      const tab = new Tab(await browser.newPage());
      if (url) await tab.goto(url);
      return tab;
    },
    // Presses the action's key in the tab's window with the tab in front;
    // what the handler resolves with is not to be had.
    async convert(tab) {
      await takeFocus();
      await tab.front();
      await x('xdotool', ['key', ACTION_KEY.xdotool]);
      return null;
    },
    background: null,
    // The extension's message `name` in the browser's language: Debian's
    // firefox-esr speaks English (its other languages are packages of their own).
    message(name, substitutions = []) {
      const { message, placeholders = {} } = messages[name];
      return message.replace(/\$(\w+)\$/g, (whole, placeholder) => {
        const content = placeholders[placeholder.toLowerCase()].content;
        return content.replace(/\$(\d)/, (_, index) => substitutions[Number(index) - 1]);
      });
    },
    // Firefox's background page writes the clipboard whenever it asks, with
    // clipboardWrite or without: there is no refusal to make.
    refuseBackgroundWrite: null,
    // The extension's own window, which BiDi does not see: an X window,
    // found by its title, once it opens after `start()`.
    async ownWindow(start) {
      const outcome = await start();
      const { stdout } = await x('xdotool', ['search', '--sync', '--onlyvisible', '--name', OWN_WINDOW]);
      const window = stdout.trim().split('\n')[0];
      return { outcome, window: ownWindow(x, window) };
    },
    restrictedUrl: (origin) => origin.replace('127.0.0.1', 'localhost'),
    close,
  };
}

// Colours of the boxes' light scheme (boxes.css): the primary button's, and
// the warning icon's.
const ACCENT = [0x8a, 0x3b, 0x12];
const WARNING = [0xb2, 0x6a, 0x00];

// The extension's own window `id` on the display `x` runs programs on.
function ownWindow(x, id) {
  // Its picture (xwd's 32-bit ZPixmap): width, height, and by colour of
  // `colours` the box of its pixels, or null when there are none.
  async function picture(colours) {
    const { stdout } = await x('xwd', ['-silent', '-id', id], { encoding: 'buffer', maxBuffer: 1 << 28 });
    const field = (index) => stdout.readUInt32BE(index * 4);
    const [headerSize, width, height, byteOrder, bitsPerPixel, bytesPerLine, colourCount] = [0, 4, 5, 7, 11, 12, 19].map(field);
    assert.equal(bitsPerPixel, 32);
    const start = headerSize + colourCount * 12;
    const found = colours.map(() => null);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const at = start + y * bytesPerLine + x * 4;
        const value = byteOrder === 0 ? stdout.readUInt32LE(at) : stdout.readUInt32BE(at);
        const rgb = [(value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff];
        colours.forEach((colour, index) => {
          if (rgb.some((channel, at) => Math.abs(channel - colour[at]) > 6)) return;
          const box = (found[index] ??= { left: x, top: y, right: x, bottom: y });
          box.left = Math.min(box.left, x);
          box.right = Math.max(box.right, x);
          box.bottom = y;
        });
      }
    }
    return { width, height, found };
  }
  return {
    // Waits until the box's OK button shows whole: drawn in the primary
    // button's colour, with the rest of the box (1.1rem under the button,
    // its border) and the browser's margin (1em and 3px) below it, at the
    // window's scale (it is made 480 pixels wide). Gives the button's box,
    // and whether the box has the warning icon.
    async okButtonWhole() {
      for (const end = Date.now() + TIMEOUT; ; ) {
        const seen = await picture([ACCENT, WARNING]);
        const [button, warning] = seen.found;
        const scale = seen.width / 480;
        if (button && seen.height - 1 - button.bottom >= (1.1 * 16 + 1 + 16 + 3) * scale - 2) return { button, warning: warning !== null };
        assert.ok(Date.now() < end, `the OK button is cut off: ${JSON.stringify(button)} in ${seen.width}x${seen.height}`);
        await new Promise((resolve) => setTimeout(resolve, POLL_MS));
      }
    },
    // Clicks OK as a user does.
    async ok() {
      const { button } = await this.okButtonWhole();
      const [cx, cy] = [Math.round((button.left + button.right) / 2), Math.round((button.top + button.bottom) / 2)];
      await x('xdotool', ['mousemove', '--window', id, String(cx), String(cy), 'click', '1']);
    },
    // Resolves once the window is gone.
    async closed() {
      for (const end = Date.now() + TIMEOUT; ; ) {
        const { stdout } = await x('xdotool', ['search', '--onlyvisible', '--name', OWN_WINDOW]).catch(() => ({ stdout: '' }));
        if (!stdout.split('\n').includes(id)) return;
        assert.ok(Date.now() < end, 'the extension’s window stays open');
        await new Promise((resolve) => setTimeout(resolve, POLL_MS));
      }
    },
  };
}
