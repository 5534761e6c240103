// Screenshots of fuzeki.html in headless chromium, at a phone's and a
// desktop's width, light and dark: the page as it opens (and on a phone with
// a touch screen), the question, the record and the game view after a
// success (its moves, ▲ and △ lined up), and a failure with its reason (two
// files dropped at once).
//   node scripts/web-screenshots.mjs [PAGE] [FOLDER]
// (defaults: build/web/fuzeki.html, build/web/screenshots). Japanese text
// needs a Japanese font on the machine (fonts-noto-cjk; web-screenshots.sh
// installs it).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launchChromium } from '../tests/platform/web/chromium.mjs';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const PAGE = path.resolve(process.argv[2] || path.join(SOURCE, 'build/web/fuzeki.html'));
const FOLDER = path.resolve(process.argv[3] || path.join(SOURCE, 'build/web/screenshots'));
const EXAMPLE = path.join(SOURCE, 'examples/game.html');
const NO_MOVES = path.join(SOURCE, 'tests/e2e/data/no_moves.html');

// Drops `files` on the page as a desktop would.
async function drop(page, files) {
  const given = files.map((file) => ({ name: path.basename(file), bytes: fs.readFileSync(file).toString('base64') }));
  await page.evaluate((given) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of given) {
      transfer.items.add(new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], name, { type: 'text/html' }));
    }
    for (const type of ['dragenter', 'dragover', 'drop']) {
      document.body.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, given);
}

const SIZES = [
  { name: 'phone', viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
  { name: 'desktop', viewport: { width: 1280, height: 860 }, deviceScaleFactor: 1 },
];

fs.mkdirSync(FOLDER, { recursive: true });
const browser = await launchChromium();
try {
  for (const size of SIZES) {
    for (const colorScheme of ['light', 'dark']) {
      const context = await browser.newContext({
        viewport: size.viewport,
        deviceScaleFactor: size.deviceScaleFactor,
        hasTouch: !!size.hasTouch,
        isMobile: !!size.isMobile,
        colorScheme,
        permissions: ['clipboard-read', 'clipboard-write'],
      });
      const page = await context.newPage();
      const shot = (what, fullPage = false) =>
        page.screenshot({ path: path.join(FOLDER, `${size.name}-${colorScheme}-${what}.png`), fullPage });
      await page.goto(pathToFileURL(PAGE).href);
      await page.waitForSelector('body[data-state="ready"]');
      await shot('start', !size.hasTouch); // a full-page shot drops the touch screen's emulation
      await page.setInputFiles('#file', EXAMPLE);
      await page.locator('dialog[open]').waitFor();
      await shot('question');
      await page.locator('dialog[open]').getByRole('button', { name: 'はい' }).click();
      await page.locator('dialog[open]').getByRole('button', { name: 'OK' }).waitFor();
      await shot('copied');
      await page.locator('dialog[open]').getByRole('button', { name: 'OK' }).click();
      await page.waitForSelector('body[data-state="ready"]');
      await shot('record', true);
      await page.locator('.game-view').screenshot({ path: path.join(FOLDER, `${size.name}-${colorScheme}-view.png`) });
      await page.locator('#record').screenshot({ path: path.join(FOLDER, `${size.name}-${colorScheme}-moves.png`) });
      await drop(page, [EXAMPLE, NO_MOVES]);
      await page.locator('dialog[open]').getByRole('button', { name: 'OK' }).waitFor();
      await shot('two-files');
      await page.locator('dialog[open]').getByRole('button', { name: 'OK' }).click();
      await page.waitForSelector('body[data-state="ready"]');
      await shot('two-files-reason');
      await context.close();
    }
  }
  // Without a clipboard (a page from plain http): the warning line, and the
  // record waiting for コピー.
  for (const colorScheme of ['light', 'dark']) {
    const context = await browser.newContext({ viewport: SIZES[0].viewport, deviceScaleFactor: 2, colorScheme });
    await context.addInitScript(() =>
      Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined, configurable: true })
    );
    const page = await context.newPage();
    await page.goto(pathToFileURL(PAGE).href);
    await page.waitForSelector('body[data-state="ready"]');
    await page.setInputFiles('#file', EXAMPLE);
    await page.locator('dialog[open]').getByRole('button', { name: 'はい' }).click();
    await page.waitForSelector('body[data-state="waiting"]');
    await page.screenshot({ path: path.join(FOLDER, `phone-${colorScheme}-no-clipboard.png`) });
    await context.close();
  }
} finally {
  await browser.close();
}
console.log(`screenshots in ${FOLDER}`);
