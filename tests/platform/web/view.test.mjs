// The game view of fuzeki.html in Debian's chromium or firefox-esr
// (FUZEKI_BROWSER, see browser_driver.mjs): for random legal games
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
//   FUZEKI_BROWSER=chromium|firefox FUZEKI_PAGE=build/web/fuzeki.html \
//     FUZEKI_MAKE_PAGE=build/web-host/host/fuzeki_make_page node --test tests/platform/web/view.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { loadDriver } from './browser_driver.mjs';
import { GAMES, encodeCP932, expectedKento, expectedUsi, moveLines, plainKento, writeGame, writeUnplayable } from './view_games.mjs';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const PAGE = process.env.FUZEKI_PAGE;
if (!PAGE) throw new Error('set FUZEKI_PAGE to the built fuzeki.html');
const AXE = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const driver = await loadDriver();
const TEMP = fs.mkdtempSync(path.join(os.tmpdir(), 'fuzeki-view-'));

// One browser for each of the settings the cases ask for ({colorScheme,
// touch}), launched when first asked for.
const browsers = new Map();
function browserFor({ colorScheme = 'light', touch = false } = {}) {
  const key = JSON.stringify({ colorScheme, touch });
  if (!browsers.has(key)) browsers.set(key, driver.launchForPage(PAGE, { folder: TEMP, colorScheme, touch }));
  return browsers.get(key);
}
after(async () => {
  for (const launched of browsers.values()) await (await launched).close();
  fs.rmSync(TEMP, { recursive: true, force: true });
});

// Opens the page in a tab of `browser` (`width` wide); gives it once the
// page is ready.
async function openPage(browser, width = 1280) {
  const tab = await browser.newTab(pathToFileURL(PAGE).href, { viewport: { width, height: 900 } });
  await tab.element('body[data-state="ready"]');
  return tab;
}

// Converts `file` in a fresh tab: the question answered はい, the
// confirmation's OK pressed. Gives the tab, once the view is there, with
// where the parts above the view were before it came in `tab.above`.
async function convert(browser, file) {
  const tab = await openPage(browser);
  await tab.setFiles('#file', [file]);
  for (;;) {
    const dialog = await tab.element('dialog[open]');
    if (await dialog.evaluate((box) => findButton(box, 'はい') !== null)) {
      // The confirmation may open as soon as the question has gone: this
      // one box is waited for.
      await dialog.clickButton('はい');
      await dialog.gone();
      continue;
    }
    tab.above = await above(tab);
    await dialog.clickButton('OK');
    break;
  }
  await tab.element('.game-view');
  return tab;
}

// The clipboard's text; the tab is in front again after it is read.
async function clipboardText(browser, tab) {
  const text = (await browser.clipboard.read()).toString();
  await tab.front();
  return text;
}

// Where the page's parts above the view are.
const above = (tab) =>
  tab.evaluate(() =>
    ['.masthead', '#drop-area', '#status', '#reason'].map((selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return `${selector} ${box.x},${box.y} ${box.width}x${box.height}`;
    })
  );

const state = (tab) =>
  tab.evaluate(() => {
    const view = document.querySelector('.game-view');
    return { move: Number(view.dataset.move), sfen: view.dataset.sfen };
  });

async function expectAt(tab, expected, move, how) {
  assert.deepEqual(await state(tab), { move, sfen: expected.positions[move] }, `${how}, move ${move}`);
}

// Whether the view's button named `name` is disabled.
const disabled = (view, name) => view.evaluate((view, name) => findButton(view, name).disabled, name);

// Waits for the hand-offs' note to say `text`.
const noted = (tab, text) => tab.waitUntil((text) => document.querySelector('.game-view .handoff-note').textContent.includes(text), text);

describe(`the game view in fuzeki.html in ${driver.name}`, () => {
  for (const c of GAMES) {
    it(`${c.name}: stepped by button, key, click and tap, every position as tsshogi's replay`, async () => {
      const browser = await browserFor();
      const expected = writeGame(TEMP, c);
      const last = expected.usi.length;
      const tab = await convert(browser, expected.file);
      try {
        const record = await clipboardText(browser, tab);
        const view = await tab.element('.game-view');
        await expectAt(tab, expected, last, 'as the view opens');
        assert.deepEqual(await above(tab), tab.above, 'the view moves nothing above it');
        assert.equal(await view.text('.game-players'), `先手 ${expected.sente} / 後手 ${expected.gote} ・ ${last}手`);
        assert.equal(await view.text('.game-handicap'), expected.handicap ? `手合割 ${expected.handicap}` : null);
        assert.equal(await view.evaluate((view) => view.querySelectorAll('[role="img"]').length), 1);
        assert.match(await view.attribute('[role="img"]', 'aria-label'), new RegExp(`^盤面 ${last}手目 `));

        // By button: back to the start, then forward to the end; the
        // buttons at an end do nothing, and the focus stays in the view.
        await view.clickButton('最初');
        await expectAt(tab, expected, 0, 'the first button');
        assert.equal(await disabled(view, '前の手'), true);
        for (let move = 1; move <= last; ++move) {
          await view.clickButton('次の手');
          await expectAt(tab, expected, move, 'the next button');
          const comment = expected.comments[move];
          if (comment) assert.equal(await view.text('.game-comment'), comment.join('\n'), `the comment of move ${move}`);
          else assert.equal(await tab.isVisible('.game-comment'), false, `no comment at move ${move}`);
        }
        assert.equal(await disabled(view, '次の手'), true);
        assert.equal(await tab.evaluate(() => !!document.activeElement.closest('.game-view')), true, 'the focus stays in the view');
        for (let move = last - 1; move >= 0; --move) {
          await view.clickButton('前の手');
          await expectAt(tab, expected, move, 'the previous button');
        }
        await view.clickButton('最後');
        await expectAt(tab, expected, last, 'the last button');

        // By key, with the focus on a move of the list.
        await tab.focus('.game-view .move');
        await tab.press('Home');
        await expectAt(tab, expected, 0, 'Home');
        await tab.press('ArrowLeft');
        await expectAt(tab, expected, 0, 'ArrowLeft at the start');
        for (let move = 1; move <= last; ++move) {
          await tab.press('ArrowRight');
          await expectAt(tab, expected, move, 'ArrowRight');
        }
        await tab.press('ArrowRight');
        await expectAt(tab, expected, last, 'ArrowRight at the end');
        await tab.press('ArrowLeft');
        await expectAt(tab, expected, last - 1, 'ArrowLeft');
        await tab.press('End');
        await expectAt(tab, expected, last, 'End');

        // By a click on each move of the list, named by its record line.
        const lines = moveLines(record);
        assert.equal(lines.length, last);
        for (let move = last; move >= 1; --move) {
          const line = lines[move - 1];
          await view.clickButton(`${line.number} ${line.text}`);
          await expectAt(tab, expected, move, `a click on ${line.text}`);
          assert.equal(await view.text('.move[aria-current]'), `${line.number} ${line.text}`);
        }

        // A tap on the board's right half steps forward, on its left back.
        const box = await view.evaluate((view) => {
          const { x, y, width, height } = view.querySelector('[role="img"]').getBoundingClientRect();
          return { x, y, width, height };
        });
        await tab.clickAt(box.x + box.width * 0.75, box.y + box.height / 2);
        await expectAt(tab, expected, 2, 'the board\'s right half');
        await tab.clickAt(box.x + box.width * 0.25, box.y + box.height / 2);
        await expectAt(tab, expected, 1, 'the board\'s left half');

        // The hand-offs.
        assert.equal(plainKento(await view.attribute('a.button', 'href')), expectedKento(expected.positions, expected.usi, 1));
        assert.equal(await view.text('a.button'), 'KENTO で開く');
        assert.equal(await view.attribute('a.button', 'target'), '_blank');
        await view.clickButton('USI をコピー');
        await noted(tab, 'コピーしました');
        assert.equal(await clipboardText(browser, tab), expectedUsi(expected.positions, expected.usi));
        const kif = await tab.download(() => view.clickButton('KIF を保存'));
        assert.equal(kif.name, path.basename(expected.file).replace(/\.html$/, '.kif'));
        assert.deepEqual(kif.bytes, Buffer.from(encodeCP932(record)));
        const kifu = await tab.download(() => view.clickButton('KIFU を保存'));
        assert.equal(kifu.name, path.basename(expected.file).replace(/\.html$/, '.kifu'));
        assert.equal(kifu.bytes.toString('utf8'), record);
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
      }
    });
  }

  it('a record with a move that cannot be played: the view stops before it and says so', async () => {
    const browser = await browserFor();
    const expected = writeUnplayable(TEMP);
    const tab = await convert(browser, expected.file);
    try {
      const record = await clipboardText(browser, tab);
      const line = moveLines(record)[11];
      assert.equal(line.number, 12);
      const view = await tab.element('.game-view');
      assert.equal(await view.text('[role="alert"]'), `12手目 ${line.text} は読み取れませんでした`);
      await expectAt(tab, expected, 11, 'as the view opens');
      assert.equal(await view.text('.game-players'), `先手 ${expected.sente} / 後手 ${expected.gote} ・ 11手`);
      assert.equal(await disabled(view, '次の手'), true);
      await tab.focus('.game-view .move');
      await tab.press('End');
      await tab.press('ArrowRight');
      await expectAt(tab, expected, 11, 'a step past the move that cannot be played');
      assert.equal(await view.text('.move.unread'), `12 ${line.text}`);
      assert.equal(plainKento(await view.attribute('a.button', 'href')), expectedKento(expected.positions, expected.usi.slice(0, 11), 11));
      await view.clickButton('USI をコピー');
      await noted(tab, 'コピーしました');
      assert.equal(await clipboardText(browser, tab), expectedUsi(expected.positions, expected.usi.slice(0, 11)));
    } finally {
      await tab.close();
    }
  });

  for (const colorScheme of ['light', 'dark']) {
    it(`axe-core finds no violation in the view, ${colorScheme}`, async () => {
      const browser = await browserFor({ colorScheme });
      const expected = writeGame(TEMP, GAMES[0]);
      const tab = await convert(browser, expected.file);
      try {
        assert.equal(await tab.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches), colorScheme === 'dark');
        await tab.addScript(AXE);
        // At a move with a comment, so that every part of the view is there.
        const commented = expected.comments.findIndex(Boolean);
        assert.ok(commented > 0, 'a move with a comment');
        const view = await tab.element('.game-view');
        await view.clickButton(await tab.evaluate((at) => document.querySelectorAll('.game-view .move')[at].textContent, commented));
        await expectAt(tab, expected, commented, 'the move with a comment');
        const violations = await tab.evaluate(async () => {
          const results = await window.axe.run(document.querySelector('.game-view'));
          return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
        });
        assert.deepEqual(violations, []);
      } finally {
        await tab.close();
      }
    });
  }

  it('every control of the view is reached with Tab', async () => {
    const browser = await browserFor();
    const expected = writeGame(TEMP, GAMES[2]);
    const tab = await convert(browser, expected.file);
    try {
      const view = await tab.element('.game-view');
      await view.clickButton('最初');
      const controls = await view.evaluate((view) =>
        Array.from(view.querySelectorAll('button, a[href]'))
          .filter((control) => !control.disabled)
          .map((control) => control.textContent)
      );
      const reached = new Set();
      await tab.focus('#file');
      for (let presses = 0; presses < controls.length + 40 && reached.size < controls.length; ++presses) {
        await tab.press('Tab');
        // Controls only: Firefox stops at the scrollable move list too.
        const text = await tab.evaluate(() => {
          const focused = document.activeElement;
          return focused.closest('.game-view') && focused.matches('button, a[href]') ? focused.textContent : null;
        });
        if (text !== null) reached.add(text);
      }
      assert.deepEqual(controls.filter((control) => !reached.has(control)), []);
    } finally {
      await tab.close();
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

describe(`the page around the view in ${driver.name}`, () => {
  for (const colorScheme of ['light', 'dark']) {
    it(`the drop area's dashed border stands out 3:1 from the area and the page, ${colorScheme}`, async () => {
      const tab = await openPage(await browserFor({ colorScheme }));
      try {
        assert.equal(await tab.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches), colorScheme === 'dark');
        const colours = await tab.evaluate(() => {
          const area = getComputedStyle(document.getElementById('drop-area'));
          return { border: area.borderTopColor, style: area.borderTopStyle, area: area.backgroundColor, page: getComputedStyle(document.body).backgroundColor };
        });
        assert.equal(colours.style, 'dashed');
        assert.ok(contrast(colours.border, colours.area) >= 3, JSON.stringify(colours));
        assert.ok(contrast(colours.border, colours.page) >= 3, JSON.stringify(colours));
      } finally {
        await tab.close();
      }
    });
  }

  for (const touch of [false, true]) {
    it(`the drop area says ${touch ? '選ぶ on a touch screen' : 'ここにドロップ with a mouse'}`, async () => {
      const tab = await openPage(await browserFor({ touch }), 390);
      try {
        const title = await tab.evaluate(() => document.getElementById('drop-title').innerText);
        assert.equal(title, touch ? '対局ページの HTML ファイルを選ぶ' : '対局ページの HTML ファイルをここにドロップ');
        assert.equal(await tab.isVisible('.drop-or'), !touch);
      } finally {
        await tab.close();
      }
    });
  }

  it('▲ and △ in the record are drawn, the same size, not left to the fonts', async () => {
    // A record whose comments hold both marks.
    const tab = await convert(await browserFor(), path.join(SOURCE, 'tests/e2e/data/with_comments.html'));
    try {
      const marks = await tab.evaluate(() =>
        Array.from(document.querySelectorAll('#record .record-mark'), (mark) => {
          const style = getComputedStyle(mark);
          const box = mark.getBoundingClientRect();
          // To a hundredth of a pixel: Firefox lays boxes out in sixtieths,
          // and a box's size in pixels differs in its last digits with where it is.
          const size = [box.width, box.height].map((length) => length.toFixed(2)).join('x');
          return { mark: mark.textContent, glyph: style.color, drawn: style.clipPath !== 'none', size };
        })
      );
      assert.deepEqual(new Set(marks.map((mark) => mark.mark)), new Set(['▲', '△']));
      for (const mark of marks) {
        assert.deepEqual({ glyph: mark.glyph, drawn: mark.drawn, size: mark.size }, { glyph: 'rgba(0, 0, 0, 0)', drawn: true, size: marks[0].size }, mark.mark);
      }
    } finally {
      await tab.close();
    }
  });
});
