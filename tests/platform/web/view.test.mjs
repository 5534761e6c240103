// The game view of fuzeki.html in Debian's chromium: for random legal games
// that fuzeki_make_page writes (even and handicap, in the sites' forms and
// in plain KIF, with comments) the view after OK, stepped from the start to
// the end by button, by key, by a click on each move and by a tap on the
// board, its data-sfen at every step against tsshogi's replay of the
// generator's moves; the players and the count, the comments, the
// KENTO link, the USI text on the clipboard and the two saved files; a
// record with a move that cannot be played; axe-core's rules in light and
// dark; every control reached by the keyboard. And the page around it: the
// drop area's border against the area and the page, what the area says
// without a mouse, ▲ and △ drawn alike in the record.
//
//   FUZEKI_PAGE=build/web/fuzeki.html FUZEKI_MAKE_PAGE=build/web-host/host/fuzeki_make_page \
//     node --test tests/platform/web/view.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launchChromium } from './chromium.mjs';
import { GAMES, encodeCP932, expectedKento, expectedUsi, moveLines, plainKento, writeGame, writeUnplayable } from './view_games.mjs';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const PAGE = process.env.FUZEKI_PAGE;
if (!PAGE) throw new Error('set FUZEKI_PAGE to the built fuzeki.html');
const AXE = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const TIMEOUT = 30000;
const TEMP = fs.mkdtempSync(path.join(os.tmpdir(), 'fuzeki-view-'));
after(() => fs.rmSync(TEMP, { recursive: true, force: true }));

// Converts `file` in a fresh page: the question answered はい, the
// confirmation's OK pressed. Gives the page, once the view is there.
async function convert(browser, file, { colorScheme = 'light', width = 1280 } = {}) {
  const context = await browser.newContext({
    viewport: { width, height: 900 },
    colorScheme,
    permissions: ['clipboard-read', 'clipboard-write'],
    acceptDownloads: true,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.errors = errors;
  await page.goto(pathToFileURL(PAGE).href);
  await page.waitForSelector('body[data-state="ready"]', { timeout: TIMEOUT });
  await page.setInputFiles('#file', file);
  for (;;) {
    const dialog = page.locator('dialog[open]');
    await dialog.waitFor({ timeout: TIMEOUT });
    const yes = dialog.getByRole('button', { name: 'はい', exact: true });
    if (await yes.count()) {
      // The confirmation may open as soon as the question has gone: this
      // one box is waited for.
      const question = await dialog.elementHandle();
      await yes.click();
      await question.waitForElementState('hidden', { timeout: TIMEOUT });
      continue;
    }
    page.above = await above(page);
    await dialog.getByRole('button', { name: 'OK', exact: true }).click();
    break;
  }
  await page.locator('.game-view').waitFor({ timeout: TIMEOUT });
  return page;
}

// Where the page's parts above the view are.
const above = (page) =>
  page.evaluate(() =>
    ['.masthead', '#drop-area', '#status', '#reason'].map((selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return `${selector} ${box.x},${box.y} ${box.width}x${box.height}`;
    })
  );

const state = (page) =>
  page.locator('.game-view').evaluate((view) => ({ move: Number(view.dataset.move), sfen: view.dataset.sfen }));

async function expectAt(page, expected, move, how) {
  assert.deepEqual(await state(page), { move, sfen: expected.positions[move] }, `${how}, move ${move}`);
}

describe('the game view in fuzeki.html', () => {
  let browser;
  before(async () => {
    browser = await launchChromium();
  });
  after(() => browser?.close());

  for (const c of GAMES) {
    it(`${c.name}: stepped by button, key, click and tap, every position as tsshogi's replay`, async () => {
      const expected = writeGame(TEMP, c);
      const last = expected.usi.length;
      const page = await convert(browser, expected.file);
      try {
        const record = await page.evaluate(() => navigator.clipboard.readText());
        const view = page.locator('.game-view');
        await expectAt(page, expected, last, 'as the view opens');
        assert.deepEqual(await above(page), page.above, 'the view moves nothing above it');
        assert.equal(
          await view.locator('.game-players').textContent(),
          `先手 ${expected.sente} / 後手 ${expected.gote} ・ ${last}手`
        );
        assert.equal(await view.locator('.game-handicap').count(), expected.handicap ? 1 : 0);
        if (expected.handicap) assert.equal(await view.locator('.game-handicap').textContent(), `手合割 ${expected.handicap}`);
        assert.equal(await view.getByRole('img').count(), 1);
        assert.match(await view.getByRole('img').getAttribute('aria-label'), new RegExp(`^盤面 ${last}手目 `));

        // By button: back to the start, then forward to the end; the
        // buttons at an end do nothing, and the focus stays in the view.
        await view.getByRole('button', { name: '最初', exact: true }).click();
        await expectAt(page, expected, 0, 'the first button');
        assert.equal(await view.getByRole('button', { name: '前の手', exact: true }).isDisabled(), true);
        for (let move = 1; move <= last; ++move) {
          await view.getByRole('button', { name: '次の手', exact: true }).click();
          await expectAt(page, expected, move, 'the next button');
          const comment = expected.comments[move];
          const shown = view.locator('.game-comment');
          if (comment) assert.equal(await shown.textContent(), comment.join('\n'), `the comment of move ${move}`);
          else assert.equal(await shown.isVisible(), false, `no comment at move ${move}`);
        }
        assert.equal(await view.getByRole('button', { name: '次の手', exact: true }).isDisabled(), true);
        assert.equal(await page.evaluate(() => !!document.activeElement.closest('.game-view')), true, 'the focus stays in the view');
        for (let move = last - 1; move >= 0; --move) {
          await view.getByRole('button', { name: '前の手', exact: true }).click();
          await expectAt(page, expected, move, 'the previous button');
        }
        await view.getByRole('button', { name: '最後', exact: true }).click();
        await expectAt(page, expected, last, 'the last button');

        // By key, with the focus on a move of the list.
        await view.locator('.move').first().focus();
        await page.keyboard.press('Home');
        await expectAt(page, expected, 0, 'Home');
        await page.keyboard.press('ArrowLeft');
        await expectAt(page, expected, 0, 'ArrowLeft at the start');
        for (let move = 1; move <= last; ++move) {
          await page.keyboard.press('ArrowRight');
          await expectAt(page, expected, move, 'ArrowRight');
        }
        await page.keyboard.press('ArrowRight');
        await expectAt(page, expected, last, 'ArrowRight at the end');
        await page.keyboard.press('ArrowLeft');
        await expectAt(page, expected, last - 1, 'ArrowLeft');
        await page.keyboard.press('End');
        await expectAt(page, expected, last, 'End');

        // By a click on each move of the list, named by its record line.
        const lines = moveLines(record);
        assert.equal(lines.length, last);
        for (let move = last; move >= 1; --move) {
          const line = lines[move - 1];
          await view.getByRole('button', { name: `${line.number} ${line.text}`, exact: true }).click();
          await expectAt(page, expected, move, `a click on ${line.text}`);
          assert.equal(await view.locator('.move[aria-current]').textContent(), `${line.number} ${line.text}`);
        }

        // A tap on the board's right half steps forward, on its left back.
        const board = view.getByRole('img');
        const box = await board.boundingBox();
        await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2);
        await expectAt(page, expected, 2, 'the board\'s right half');
        await page.mouse.click(box.x + box.width * 0.25, box.y + box.height / 2);
        await expectAt(page, expected, 1, 'the board\'s left half');

        // The hand-offs.
        const kento = view.getByRole('link', { name: 'KENTO で開く' });
        assert.equal(plainKento(await kento.getAttribute('href')), expectedKento(expected.positions, expected.usi, 1));
        assert.equal(await kento.getAttribute('target'), '_blank');
        await view.getByRole('button', { name: 'USI をコピー', exact: true }).click();
        await view.locator('.handoff-note', { hasText: 'コピーしました' }).waitFor({ timeout: TIMEOUT });
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expectedUsi(expected.positions, expected.usi));
        const saved = async (name) => {
          const [download] = await Promise.all([page.waitForEvent('download'), view.getByRole('button', { name, exact: true }).click()]);
          return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
        };
        const kif = await saved('KIF を保存');
        assert.equal(kif.name, path.basename(expected.file).replace(/\.html$/, '.kif'));
        assert.deepEqual(kif.bytes, Buffer.from(encodeCP932(record)));
        const kifu = await saved('KIFU を保存');
        assert.equal(kifu.name, path.basename(expected.file).replace(/\.html$/, '.kifu'));
        assert.equal(kifu.bytes.toString('utf8'), record);
        assert.deepEqual(page.errors, []);
      } finally {
        await page.context().close();
      }
    });
  }

  it('a record with a move that cannot be played: the view stops before it and says so', async () => {
    const expected = writeUnplayable(TEMP);
    const page = await convert(browser, expected.file);
    try {
      const record = await page.evaluate(() => navigator.clipboard.readText());
      const line = moveLines(record)[11];
      assert.equal(line.number, 12);
      const view = page.locator('.game-view');
      assert.equal(await view.getByRole('alert').textContent(), `12手目 ${line.text} は読み取れませんでした`);
      await expectAt(page, expected, 11, 'as the view opens');
      assert.equal(await view.locator('.game-players').textContent(), `先手 ${expected.sente} / 後手 ${expected.gote} ・ 11手`);
      await view.getByRole('button', { name: '次の手', exact: true }).click({ force: true });
      await expectAt(page, expected, 11, 'a step past the move that cannot be played');
      assert.equal(await view.locator('.move.unread').textContent(), `12 ${line.text}`);
      const kento = await view.getByRole('link', { name: 'KENTO で開く' }).getAttribute('href');
      assert.equal(plainKento(kento), expectedKento(expected.positions, expected.usi.slice(0, 11), 11));
      await view.getByRole('button', { name: 'USI をコピー', exact: true }).click();
      await view.locator('.handoff-note', { hasText: 'コピーしました' }).waitFor({ timeout: TIMEOUT });
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expectedUsi(expected.positions, expected.usi.slice(0, 11)));
    } finally {
      await page.context().close();
    }
  });

  for (const colorScheme of ['light', 'dark']) {
    it(`axe-core finds no violation in the view, ${colorScheme}`, async () => {
      const expected = writeGame(TEMP, GAMES[0]);
      const page = await convert(browser, expected.file, { colorScheme });
      try {
        await page.addScriptTag({ content: AXE });
        // At a move with a comment, so that every part of the view is there.
        const commented = expected.comments.findIndex(Boolean);
        assert.ok(commented > 0, 'a move with a comment');
        await page.locator('.move').nth(commented).click();
        const violations = await page.evaluate(async () => {
          const results = await window.axe.run(document.querySelector('.game-view'));
          return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
        });
        assert.deepEqual(violations, []);
      } finally {
        await page.context().close();
      }
    });
  }

  it('every control of the view is reached with Tab', async () => {
    const expected = writeGame(TEMP, GAMES[2]);
    const page = await convert(browser, expected.file);
    try {
      await page.locator('.game-view').getByRole('button', { name: '最初', exact: true }).click();
      const controls = await page.locator('.game-view').evaluate((view) =>
        Array.from(view.querySelectorAll('button, a[href]'))
          .filter((control) => !control.disabled)
          .map((control) => control.textContent)
      );
      const reached = new Set();
      await page.locator('#file').focus();
      for (let presses = 0; presses < controls.length + 40 && reached.size < controls.length; ++presses) {
        await page.keyboard.press('Tab');
        const text = await page.evaluate(() => (document.activeElement.closest('.game-view') ? document.activeElement.textContent : null));
        if (text !== null) reached.add(text);
      }
      assert.deepEqual(controls.filter((control) => !reached.has(control)), []);
    } finally {
      await page.context().close();
    }
  });
});

// The WCAG contrast of two CSS colours in rgb() form.
function contrast(a, b) {
  const luminance = (color) => {
    const [r, g, b] = color.match(/[\d.]+/g).slice(0, 3).map((value) => {
      const c = Number(value) / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

describe('the page around the view', () => {
  let browser;
  before(async () => {
    browser = await launchChromium();
  });
  after(() => browser?.close());

  for (const colorScheme of ['light', 'dark']) {
    it(`the drop area's dashed border stands out 3:1 from the area and the page, ${colorScheme}`, async () => {
      const context = await browser.newContext({ colorScheme });
      try {
        const page = await context.newPage();
        await page.goto(pathToFileURL(PAGE).href);
        const colours = await page.evaluate(() => {
          const area = getComputedStyle(document.getElementById('drop-area'));
          return { border: area.borderTopColor, style: area.borderTopStyle, area: area.backgroundColor, page: getComputedStyle(document.body).backgroundColor };
        });
        assert.equal(colours.style, 'dashed');
        assert.ok(contrast(colours.border, colours.area) >= 3, JSON.stringify(colours));
        assert.ok(contrast(colours.border, colours.page) >= 3, JSON.stringify(colours));
      } finally {
        await context.close();
      }
    });
  }

  for (const touch of [false, true]) {
    it(`the drop area says ${touch ? '選ぶ on a touch screen' : 'ここにドロップ with a mouse'}`, async () => {
      const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: touch, isMobile: touch });
      try {
        const page = await context.newPage();
        await page.goto(pathToFileURL(PAGE).href);
        const title = await page.locator('#drop-title').innerText();
        assert.equal(title, touch ? '対局ページの HTML ファイルを選ぶ' : '対局ページの HTML ファイルをここにドロップ');
        assert.equal(await page.locator('.drop-or').isVisible(), !touch);
      } finally {
        await context.close();
      }
    });
  }

  it('▲ and △ in the record are drawn, the same size, not left to the fonts', async () => {
    // A record whose comments hold both marks.
    const page = await convert(browser, path.join(SOURCE, 'tests/e2e/data/with_comments.html'));
    try {
      const marks = await page.locator('#record .record-mark').evaluateAll((found) =>
        found.map((mark) => {
          const style = getComputedStyle(mark);
          const box = mark.getBoundingClientRect();
          return { mark: mark.textContent, glyph: style.color, drawn: style.clipPath !== 'none', size: `${box.width}x${box.height}` };
        })
      );
      assert.deepEqual(new Set(marks.map((mark) => mark.mark)), new Set(['▲', '△']));
      for (const mark of marks) {
        assert.deepEqual({ glyph: mark.glyph, drawn: mark.drawn, size: mark.size }, { glyph: 'rgba(0, 0, 0, 0)', drawn: true, size: marks[0].size }, mark.mark);
      }
    } finally {
      await page.context().close();
    }
  });
});
