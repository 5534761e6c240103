// The extension's game view in Debian's chromium, on game pages served by a
// server of the test's own on 127.0.0.1: after OK, in the open shadow root
// of the run's element, not modal; stepped by button and by key, its
// data-sfen at every step against tsshogi's replay of the moves of the
// games fuzeki_make_page writes;
// the players and the count, the KENTO link, the USI text; a record with a
// move that cannot be played; closed with 閉じる and with Escape, and the
// element goes with it. (The run before the view, its boxes and the
// clipboard: extension.test.mjs.)
//
//   FUZEKI_EXTENSION=build/web/extension/chromium FUZEKI_MAKE_PAGE=build/web-host/host/fuzeki_make_page \
//     node --test tests/platform/web/extension/view.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchChromiumWithExtension } from '../chromium.mjs';
import { GAMES, expectedKento, expectedUsi, moveLines, plainKento, writeGame, writeUnplayable } from '../view_games.mjs';

const EXTENSION = process.env.FUZEKI_EXTENSION;
if (!EXTENSION) throw new Error('set FUZEKI_EXTENSION to the built extension/chromium');
const HOST = 'xpath=//*[starts-with(local-name(), "fuzeki-run-")]';
const TIMEOUT = 30000;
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

describe('the extension’s game view in chromium', () => {
  let context;
  let worker;
  let server;
  let origin;

  before(async () => {
    const folder = path.join(TEMP, 'extension');
    fs.cpSync(EXTENSION, folder, { recursive: true });
    const manifestFile = path.join(folder, 'manifest.json');
    const manifest = JSON.parse(fs.readFileSync(manifestFile, 'utf8'));
    manifest.host_permissions = ['http://127.0.0.1/*'];
    fs.writeFileSync(manifestFile, JSON.stringify(manifest));
    server = await serve();
    origin = `http://127.0.0.1:${server.address().port}`;
    context = await launchChromiumWithExtension(folder, path.join(TEMP, 'profile'));
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    worker = context.serviceWorkers()[0] ?? (await context.waitForEvent('serviceworker', { timeout: TIMEOUT }));
  });

  after(async () => {
    await context?.close();
    server?.closeAllConnections();
    await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
    fs.rmSync(TEMP, { recursive: true, force: true });
  });

  // Runs the extension on `file`'s page in a new tab: the question answered
  // はい, the confirmation's OK pressed. Gives the tab once the view is there.
  async function convert(file) {
    const tab = await context.newPage();
    await tab.goto(`${origin}/${path.basename(file)}`);
    await tab.bringToFront();
    const outcome = await worker.evaluate(async (url) => {
      const [found] = await chrome.tabs.query({ url });
      return convertTab(found);
    }, tab.url());
    assert.equal(outcome, 'started');
    for (;;) {
      const dialog = tab.locator('dialog.box[open]:has(.box-text)');
      await dialog.waitFor({ timeout: TIMEOUT });
      const yes = dialog.getByRole('button', { name: 'はい', exact: true });
      const question = (await yes.count()) > 0;
      // The next box may open as soon as this one has gone: this one is
      // waited for.
      const box = await dialog.elementHandle();
      await (question ? yes : dialog.getByRole('button', { name: 'OK', exact: true })).click();
      await box.waitForElementState('hidden', { timeout: TIMEOUT });
      if (!question) break;
    }
    await tab.locator(`${HOST} >> css=.game-view`).waitFor({ timeout: TIMEOUT });
    return tab;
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

  for (const [index, expected] of expectedGames.entries()) {
    it(`${GAMES[index].name}: stepped by button and key, every position as tsshogi's replay; closed with ${index % 2 ? 'Escape' : '閉じる'}`, async () => {
      const last = expected.usi.length;
      const tab = await convert(expected.file);
      try {
        const view = tab.locator(`${HOST} >> css=.game-view`);
        await expectAt(tab, expected, last, 'as the view opens');
        assert.equal(await view.locator('.game-players').textContent(), `先手 ${expected.sente} / 後手 ${expected.gote} ・ ${last}手`);
        if (expected.handicap) assert.equal(await view.locator('.game-handicap').textContent(), `手合割 ${expected.handicap}`);
        await view.getByRole('button', { name: '最初', exact: true }).click();
        await expectAt(tab, expected, 0, 'the first button');
        for (let move = 1; move <= last; ++move) {
          await view.getByRole('button', { name: '次の手', exact: true }).click();
          await expectAt(tab, expected, move, 'the next button');
        }
        await tab.keyboard.press('Home');
        await expectAt(tab, expected, 0, 'Home');
        for (let move = 1; move <= last; ++move) {
          await tab.keyboard.press('ArrowRight');
          await expectAt(tab, expected, move, 'ArrowRight');
        }
        const line = moveLines(await tab.evaluate(() => navigator.clipboard.readText()))[0];
        await view.getByRole('button', { name: `${line.number} ${line.text}`, exact: true }).click();
        await expectAt(tab, expected, 1, `a click on ${line.text}`);
        const kento = await view.getByRole('link', { name: 'KENTO で開く' }).getAttribute('href');
        assert.equal(plainKento(kento), expectedKento(expected.positions, expected.usi, 1));
        await view.getByRole('button', { name: 'USI をコピー', exact: true }).click();
        await view.locator('.handoff-note', { hasText: 'コピーしました' }).waitFor({ timeout: TIMEOUT });
        assert.equal(await tab.evaluate(() => navigator.clipboard.readText()), expectedUsi(expected.positions, expected.usi));
        if (index % 2) {
          await tab.keyboard.press('Escape');
        } else {
          await view.getByRole('button', { name: '閉じる', exact: true }).click();
        }
        await tab.locator(HOST).waitFor({ state: 'detached', timeout: TIMEOUT });
      } finally {
        await tab.close();
      }
    });
  }

  it('a record with a move that cannot be played: the view stops before it and says so', async () => {
    const expected = unplayable;
    const tab = await convert(expected.file);
    try {
      const view = tab.locator(`${HOST} >> css=.game-view`);
      const line = moveLines(await tab.evaluate(() => navigator.clipboard.readText()))[11];
      assert.equal(await view.getByRole('alert').textContent(), `12手目 ${line.text} は読み取れませんでした`);
      await expectAt(tab, expected, 11, 'as the view opens');
      await tab.keyboard.press('End');
      await tab.keyboard.press('ArrowRight');
      await expectAt(tab, expected, 11, 'a step past the move that cannot be played');
      const kento = await view.getByRole('link', { name: 'KENTO で開く' }).getAttribute('href');
      assert.equal(plainKento(kento), expectedKento(expected.positions, expected.usi.slice(0, 11), 11));
      await view.getByRole('button', { name: '閉じる', exact: true }).click();
      await tab.locator(HOST).waitFor({ state: 'detached', timeout: TIMEOUT });
    } finally {
      await tab.close();
    }
  });
});
