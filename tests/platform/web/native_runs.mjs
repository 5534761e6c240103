// What the browser edition's tests (the page's and the extension's) compare
// with: the native program's run of a page, and the pages the tests make.
//
//   FUZEKI_NATIVE_RUN=.../fuzeki_native_run FUZEKI_MAKE_PAGE=.../fuzeki_make_page
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const SOURCE = path.resolve(HERE, '../../..');
export const DATA = path.join(SOURCE, 'tests/e2e/data');
export const EXAMPLE = path.join(SOURCE, 'examples/game.html');
export const data = (name) => path.join(DATA, name);

const NATIVE_RUN = process.env.FUZEKI_NATIVE_RUN;
const MAKE_PAGE = process.env.FUZEKI_MAKE_PAGE;
if (!NATIVE_RUN || !MAKE_PAGE) throw new Error('set FUZEKI_NATIVE_RUN and FUZEKI_MAKE_PAGE');

// Pages made in `folder`: an empty one; one that ends right after a move
// entry, so that its position text is missing (the question comes first, a
// comment line precedes, then the failure); one larger than the module's
// first 16 MB of memory, with comments on many moves; the example page as
// an editor saves it in UTF-8, with a byte-order mark and its charset
// declaration left as it was; a page whose player's name holds a byte 0x80
// on its own (no character) and as the second byte of 81 80 (÷); the same
// name saved as UTF-8, where U+0080 has no CP932 code, with a wave dash.
export async function makePages(folder) {
  const pages = {
    empty: path.join(folder, 'empty.html'),
    cutShort: path.join(folder, 'cut_short.html'),
    large: path.join(folder, 'large.html'),
    exampleUtf8: path.join(folder, 'game-utf8.html'),
    byte80: path.join(folder, 'byte80.html'),
    byte80Utf8: path.join(folder, 'byte80-utf8.html'),
  };
  fs.writeFileSync(pages.empty, '');
  const bytes = fs.readFileSync(data('with_comments.html'));
  const start = bytes.indexOf(Buffer.from(' sasite[2]='));
  fs.writeFileSync(pages.cutShort, bytes.subarray(0, bytes.indexOf(0x0a, start) + 1));
  await promisify(execFile)(MAKE_PAGE, ['mixed', String(20 * 1000 * 1000), pages.large]);
  const { stdout } = await promisify(execFile)('iconv', ['-f', 'CP932', '-t', 'UTF-8', EXAMPLE], {
    encoding: 'buffer',
    maxBuffer: 64 << 20,
  });
  fs.writeFileSync(pages.exampleUtf8, Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), stdout]));
  const withName = (name, encoding) => {
    const page = fs.readFileSync(data('without_comments.html'), 'latin1');
    const utf8Page = Buffer.from(new TextDecoder('shift_jis').decode(Buffer.from(page, 'latin1')));
    const base = encoding === 'utf8' ? utf8Page.toString('latin1') : page;
    const shown = encoding === 'utf8' ? Buffer.from('片側 だけ').toString('latin1') : '\x95\xd0\x91\xa4 \x82\xbe\x82\xaf';
    assert(base.includes(shown));
    return Buffer.from(base.replace(shown, name), 'latin1');
  };
  // 片 0x80 側 81 80: the name reads 片\uFFFD側÷.
  fs.writeFileSync(pages.byte80, withName('\x95\xd0\x80\x91\xa4\x81\x80', 'cp932'));
  // 片 U+0080 側 U+00F7 U+301C in UTF-8, after a byte-order mark: the wave
  // dash has no CP932 code either, but is written as the fullwidth tilde.
  fs.writeFileSync(
    pages.byte80Utf8,
    Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), withName(Buffer.from('片\u0080側÷〜').toString('latin1'), 'utf8')])
  );
  return pages;
}

// The native program's run: its boxes, its record as text and as bytes.
export async function nativeRun(files, answer, folder) {
  const recordFile = path.join(folder, `record-${process.hrtime.bigint()}.kif`);
  const { stdout } = await promisify(execFile)(NATIVE_RUN, ['--answer', answer, '--record', recordFile, ...files], {
    maxBuffer: 1 << 30,
  });
  const run = JSON.parse(stdout);
  run.recordBytes = fs.readFileSync(recordFile);
  fs.rmSync(recordFile);
  return run;
}

// What a box with these flags must look like.
export function boxView(box) {
  const icons = { 0x20: 'question', 0x30: 'warning', 0x40: 'information' };
  return {
    caption: 'Fuzeki',
    text: box.text,
    icon: icons[box.flags & 0xf0] ?? null,
    buttons: box.flags & 0x04 ? ['はい', 'いいえ'] : ['OK'],
    modal: true,
  };
}

// How a dialog shows itself, to compare with boxView.
export function seenBox(dialog) {
  return {
    caption: dialog.querySelector('.box-title').textContent,
    text: dialog.querySelector('.box-text').textContent,
    icon: dialog.querySelector('.box-icon')?.classList.item(1) ?? null,
    buttons: Array.from(dialog.querySelectorAll('button'), (b) => b.textContent),
    modal: dialog.matches(':modal'),
  };
}
