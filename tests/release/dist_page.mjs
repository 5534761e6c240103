// The release's browser page as a user opens it: straight from disk
// (file://) in Debian's chromium. Checks the version line at its foot, gives
// it a game page through the file chooser, answers the comment question with
// はい and the confirmation with OK, and compares the clipboard with the
// record the native program wrote for the same page.
//
//   node tests/release/dist_page.mjs DIST_PAGE VERSION GAME_PAGE RECORD_UTF8
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { pathToFileURL } from 'node:url';

import { launchChromium } from '../platform/web/chromium.mjs';

const [distPage, version, gamePage, recordFile] = process.argv.slice(2);
if (!recordFile) throw new Error('usage: dist_page.mjs DIST_PAGE VERSION GAME_PAGE RECORD_UTF8');
const TIMEOUT = 30000;

const browser = await launchChromium();
try {
  const context = await browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(pathToFileURL(distPage).href);
  await page.waitForSelector('body[data-state="ready"]', { timeout: TIMEOUT });
  assert.equal((await page.locator('#version').textContent()).trim(), `Fuzeki ${version}`);

  await page.evaluate(() => navigator.clipboard.writeText('before the run'));
  await page.setInputFiles('#file', gamePage);
  for (const button of ['はい', 'OK']) {
    const dialog = page.locator('dialog[open]');
    await dialog.waitFor({ timeout: TIMEOUT });
    const handle = await dialog.elementHandle();
    await dialog.getByRole('button', { name: button, exact: true }).click();
    await handle.waitForElementState('hidden', { timeout: TIMEOUT });
  }
  await page.waitForSelector('body[data-state="ready"]', { timeout: TIMEOUT });
  const clipboard = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(clipboard, fs.readFileSync(recordFile, 'utf8'));
  assert.deepEqual(errors, []);
  console.log(`the browser page ${version} from file:// put the record of ${gamePage} on the clipboard`);
} finally {
  await browser.close();
}
