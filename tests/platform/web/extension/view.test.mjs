// The extension's game view in Debian's chromium or firefox-esr
// (FUZEKI_BROWSER, see browser_driver.mjs), on game pages served by a
// server of the test's own on 127.0.0.1: after OK, in the open shadow root
// of the run's element, not modal; stepped by button and by key, its
// data-sfen at every step against tsshogi's replay of the moves of the
// games fuzeki_make_page writes;
// the players and the count, the KENTO link, the USI text; a record with a
// move that cannot be played; closed with 閉じる and with Escape, and the
// element goes with it. (The run before the view, its boxes and the
// clipboard: extension.test.mjs.)
//
//   FUZEKI_BROWSER=chromium|firefox FUZEKI_EXTENSION=build/web/extension/chromium|firefox \
//     FUZEKI_MAKE_PAGE=build/web-host/host/fuzeki_make_page node --test tests/platform/web/extension/view.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { loadDriver } from '../browser_driver.mjs';
import { GAMES, expectedKento, expectedUsi, moveLines, plainKento, writeGame, writeUnplayable } from '../view_games.mjs';

const EXTENSION = process.env.FUZEKI_EXTENSION;
if (!EXTENSION) throw new Error('set FUZEKI_EXTENSION to the built extension/chromium or extension/firefox');
const driver = await loadDriver();
const TEMP = fs.mkdtempSync(path.join(os.tmpdir(), 'fuzeki-extension-view-'));

// The games' pages, by their path, and a record whose twelfth move line
// cannot be played.
const expectedGames = GAMES.slice(0, 3).map((c) => writeGame(TEMP, c));
const unplayable = writeUnplayable(TEMP);
const SERVED = new Map([...expectedGames, unplayable].map(({ file }) => [`/${path.basename(file)}`, file]));

function serve() {
  const server = http.createServer((request, response) => {
    const file = SERVED.get(request.url);
    response.writeHead(file || request.url === '/blank.html' ? 200 : 404, { 'Content-Type': 'text/html; charset=Shift_JIS' });
    response.end(file ? fs.readFileSync(file) : '<!DOCTYPE html><title>blank</title>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The run's element (fuzeki-run- and a name of its own) is gone, in the page.
const noHost = () => !Array.from(document.querySelectorAll('*')).some((found) => found.localName.startsWith('fuzeki-run-'));

describe(`the extension’s game view in ${driver.name}`, () => {
  let browser;
  let server;
  let origin;

  before(async () => {
    server = await serve();
    origin = `http://127.0.0.1:${server.address().port}`;
    browser = await driver.launchWithExtension(EXTENSION, TEMP, { origin, blankPath: '/blank.html' });
  });

  after(async () => {
    await browser?.close();
    server?.closeAllConnections();
    await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
    fs.rmSync(TEMP, { recursive: true, force: true });
  });

  // Runs the extension on `file`'s page in a new tab: the question answered
  // はい, the confirmation's OK pressed. Gives the tab once the view is there.
  async function convert(file) {
    const tab = await browser.newTab(`${origin}/${path.basename(file)}`);
    const outcome = await browser.convert(tab);
    if (outcome !== null) assert.equal(outcome, 'started');
    for (;;) {
      const dialog = await tab.element('dialog.box[open]:has(.box-text)');
      const question = await dialog.evaluate((box) => findButton(box, 'はい') !== null);
      // The next box may open as soon as this one has gone: this one is
      // waited for.
      await dialog.clickButton(question ? 'はい' : 'OK');
      await dialog.gone();
      if (!question) break;
    }
    await tab.element('.game-view');
    return tab;
  }

  // The clipboard's text; the tab is in front again after it is read.
  async function clipboardText(tab) {
    const text = (await browser.clipboard.read()).toString();
    await tab.front();
    return text;
  }

  // The view's state, from its root inside the shadow root.
  const state = (tab) =>
    tab.evaluate((host) => {
      const found = Array.from(document.querySelectorAll('*')).find((element) => element.localName.startsWith(host));
      const view = found.shadowRoot.querySelector('.game-view');
      return { move: Number(view.dataset.move), sfen: view.dataset.sfen, modal: !!found.shadowRoot.querySelector('dialog[open]') };
    }, 'fuzeki-run-');

  async function expectAt(tab, expected, move, how) {
    assert.deepEqual(await state(tab), { move, sfen: expected.positions[move], modal: false }, `${how}, move ${move}`);
  }

  // Waits for the hand-offs' note to say `text`.
  const noted = (tab, text) => tab.waitUntil((text) => deepFind('.game-view .handoff-note').textContent.includes(text), text);

  for (const [index, expected] of expectedGames.entries()) {
    it(`${GAMES[index].name}: stepped by button and key, every position as tsshogi's replay; closed with ${index % 2 ? 'Escape' : '閉じる'}`, async () => {
      const last = expected.usi.length;
      const tab = await convert(expected.file);
      try {
        const view = await tab.element('.game-view');
        await expectAt(tab, expected, last, 'as the view opens');
        assert.equal(await view.text('.game-players'), `先手 ${expected.sente} / 後手 ${expected.gote} ・ ${last}手`);
        if (expected.handicap) assert.equal(await view.text('.game-handicap'), `手合割 ${expected.handicap}`);
        await view.clickButton('最初');
        await expectAt(tab, expected, 0, 'the first button');
        for (let move = 1; move <= last; ++move) {
          await view.clickButton('次の手');
          await expectAt(tab, expected, move, 'the next button');
        }
        await tab.press('Home');
        await expectAt(tab, expected, 0, 'Home');
        for (let move = 1; move <= last; ++move) {
          await tab.press('ArrowRight');
          await expectAt(tab, expected, move, 'ArrowRight');
        }
        const line = moveLines(await clipboardText(tab))[0];
        await view.clickButton(`${line.number} ${line.text}`);
        await expectAt(tab, expected, 1, `a click on ${line.text}`);
        assert.equal(plainKento(await view.attribute('a.button', 'href')), expectedKento(expected.positions, expected.usi, 1));
        assert.equal(await view.text('a.button'), 'KENTO で開く');
        await view.clickButton('USI をコピー');
        await noted(tab, 'コピーしました');
        assert.equal(await clipboardText(tab), expectedUsi(expected.positions, expected.usi));
        if (index % 2) {
          await tab.press('Escape');
        } else {
          await view.clickButton('閉じる');
        }
        await tab.waitUntil(noHost);
      } finally {
        await tab.close();
      }
    });
  }

  it('a record with a move that cannot be played: the view stops before it and says so', async () => {
    const expected = unplayable;
    const tab = await convert(expected.file);
    try {
      const view = await tab.element('.game-view');
      const line = moveLines(await clipboardText(tab))[11];
      assert.equal(await view.text('[role="alert"]'), `12手目 ${line.text} は読み取れませんでした`);
      await expectAt(tab, expected, 11, 'as the view opens');
      await tab.press('End');
      await tab.press('ArrowRight');
      await expectAt(tab, expected, 11, 'a step past the move that cannot be played');
      assert.equal(plainKento(await view.attribute('a.button', 'href')), expectedKento(expected.positions, expected.usi.slice(0, 11), 11));
      await view.clickButton('閉じる');
      await tab.waitUntil(noHost);
    } finally {
      await tab.close();
    }
  });
});
