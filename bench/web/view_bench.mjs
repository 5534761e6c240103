// The game view's speed in fuzeki.html, in headless chromium: the time from
// the click on the confirmation's OK to the view of a 300-move game being
// shown (its root in the page with its position, and the frame after it
// drawn), measured in the page, for a game with comments and one without.
// Target: within 100 ms. Also the page's size, which the game view's reader
// (tsshogi) adds to.
//
//   FUZEKI_MAKE_PAGE=build/web-host/host/fuzeki_make_page node bench/web/view_bench.mjs [BUILD_DIR]
//
// BUILD_DIR is a build of the web preset (default build/web); FUZEKI_MAKE_PAGE
// names the program that writes the game pages (default: the one the web
// build's tests use, in build/web-host/host). The pages are written to a temporary
// folder and removed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launchChromium } from '../../tests/platform/web/chromium.mjs';
import { makeGamePage } from '../../tests/platform/web/view_games.mjs';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BUILD = path.resolve(process.argv[2] || path.join(SOURCE, 'build/web'));
const PAGE = path.join(BUILD, 'fuzeki.html');
const MAKE_PAGE = process.env.FUZEKI_MAKE_PAGE || path.join(SOURCE, 'build/web-host/host/fuzeki_make_page');
const TARGET_MS = 100;
const RUNS = 15;
const MOVES = 300;

// The seed of a legal game of MOVES moves: the first whose random game
// lasts that long (most end in mate before), its page written in `folder`.
function longGame(folder) {
  for (let seed = 1; ; ++seed) {
    if (makeGamePage(path.join(folder, 'long.html'), { seed, length: MOVES, dialect: true }, MAKE_PAGE).moves.length === MOVES) return seed;
  }
}

// Milliseconds from OK to the view, once per run, on the page `file`.
async function measure(browser, file) {
  const times = [];
  const context = await browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
  const page = await context.newPage();
  await page.goto(pathToFileURL(PAGE).href);
  for (let run = 0; run < RUNS; ++run) {
    await page.waitForSelector('body[data-state="ready"]');
    await page.setInputFiles('#file', file);
    for (;;) {
      const dialog = page.locator('dialog[open]');
      await dialog.waitFor();
      const yes = dialog.getByRole('button', { name: 'はい', exact: true });
      if ((await yes.count()) === 0) break;
      const question = await dialog.elementHandle();
      await yes.click();
      await question.waitForElementState('hidden');
    }
    await page.evaluate(() => {
      window.viewTime = new Promise(function (resolve) {
        let start = null;
        document.addEventListener(
          'click',
          (event) => {
            if (event.target.closest('dialog') && start === null) start = performance.now();
          },
          { capture: true, once: true }
        );
        new MutationObserver(function (changes, observer) {
          if (start === null || !document.querySelector('.game-view[data-sfen]')) return;
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
        }).observe(document.body, { childList: true, subtree: true, attributes: true });
      });
    });
    await page.locator('dialog[open]').getByRole('button', { name: 'OK', exact: true }).click();
    times.push(await page.evaluate(() => window.viewTime));
    const moves = await page.locator('.game-view').getAttribute('data-move');
    if (Number(moves) !== MOVES) throw new Error(`the view shows move ${moves}, not ${MOVES}`);
  }
  await context.close();
  return times.sort((a, b) => a - b);
}

const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'fuzeki-view-bench-'));
const browser = await launchChromium();
try {
  const seed = longGame(temp);
  console.log(`fuzeki.html: ${fs.statSync(PAGE).size} bytes`);
  let worst = 0;
  // The game's page in the sites' forms, and in plain KIF without its
  // comment lines (in bytes: no byte of a CP932 character's second half is
  // a line end).
  for (const [name, dialect] of [['with comments', true], ['without comments', false]]) {
    const file = path.join(temp, `${name.replaceAll(' ', '-')}.html`);
    makeGamePage(file, { seed, length: MOVES, dialect }, MAKE_PAGE);
    if (!dialect) fs.writeFileSync(file, fs.readFileSync(file, 'latin1').replace(/^ comment\[\d+\]=.*\r\n/gm, ''), 'latin1');
    const times = await measure(browser, file);
    const median = times[times.length >> 1];
    worst = Math.max(worst, median);
    console.log(
      `${MOVES}-move game ${name}, OK to the view in chromium (${times.length} runs): ` +
        `median ${median.toFixed(1)} ms, fastest ${times[0].toFixed(1)} ms, slowest ${times.at(-1).toFixed(1)} ms`
    );
  }
  console.log(`target: within ${TARGET_MS} ms: ${worst <= TARGET_MS ? 'met' : 'NOT met'}`);
} finally {
  await browser.close();
  fs.rmSync(temp, { recursive: true, force: true });
}
