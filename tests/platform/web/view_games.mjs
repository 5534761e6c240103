// The games the game view's tests convert: random legal games, even and
// handicap, written as game pages by fuzeki_make_page (its path in
// FUZEKI_MAKE_PAGE), in the sites' forms or in plain KIF, with comments;
// and for each what the view must show: the players, the comments and the
// USI moves from the tool's description of its page, and the position after
// every move in SFEN from tsshogi's own replay of those moves.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { Position } from 'tsshogi';

// The view's cases: a seed, the handicap as KIF names it (or none), the
// length, the move texts in the sites' forms or in plain KIF.
export const GAMES = [
  { name: 'an even game with comments', seed: 11, length: 48, dialect: true },
  { name: 'an even game in plain KIF', seed: 23, length: 30, dialect: false },
  { name: '香落ち with comments', seed: 5, handicap: '香落ち', length: 40, dialect: true },
  { name: '二枚落ち', seed: 8, handicap: '二枚落ち', length: 36, dialect: false },
  { name: '十枚落ち', seed: 3, handicap: '十枚落ち', length: 24, dialect: true },
];

const EVEN = 'lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1';

// Writes the page of a random game to `file` with fuzeki_make_page (at
// `tool`), and its description beside it; gives the description (see
// tests/support/games/description.h).
export function makeGamePage(file, { seed, handicap = null, length, dialect }, tool = process.env.FUZEKI_MAKE_PAGE) {
  if (!tool) throw new Error('set FUZEKI_MAKE_PAGE to fuzeki_make_page');
  const json = file.replace(/\.html$/, '.json');
  const args = ['random', '--seed', String(seed), '--length', String(length), '--json', json];
  if (handicap) args.push('--handicap', handicap);
  if (!dialect) args.push('--plain');
  const made = spawnSync(tool, [...args, file], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`${tool} ${args.join(' ')}: ${made.error ?? made.stderr}`);
  return JSON.parse(fs.readFileSync(json, 'utf8'));
}

// The game's page, written in `folder`, and what the view must show.
export function writeGame(folder, game, file = path.join(folder, `game-${game.seed}${game.handicap ? '-handicap' : ''}.html`)) {
  const description = makeGamePage(file, game);
  const position = Position.newBySFEN(description.start);
  if (!position) throw new Error(`tsshogi cannot read the start ${description.start}`);
  const positions = [position.getSFEN(1)];
  for (const [index, { usi }] of description.moves.entries()) {
    const move = position.createMoveByUSI(usi);
    if (!move || !position.doMove(move)) throw new Error(`${file}: move ${index + 1} ${usi} is not legal`);
    positions.push(position.getSFEN(index + 2));
  }
  return {
    name: game.name,
    file,
    handicap: description.handicap || null,
    sente: description.sente,
    gote: description.gote,
    // By move number: the comment's lines, or null.
    comments: [null, ...description.moves.map(({ comment }) => (comment.length ? comment : null))],
    positions,
    usi: description.moves.map(({ usi }) => usi),
    texts: description.moves.map(({ text }) => text),
  };
}

// A page whose twelfth move text sends its piece to the square it leaves:
// the text names another move than the page's positions make, so the
// record's twelfth move line is one no reader can play. Gives the page and
// what the view must show of the game its positions play.
export function writeUnplayable(folder) {
  const expected = writeGame(folder, { name: 'unplayable', seed: 7, length: 30, dialect: false }, path.join(folder, 'unplayable.html'));
  const [file, rank] = expected.usi[11];
  if (rank === '*') throw new Error(`move 12 of ${expected.file} is a drop`);
  const text = '１２３４５６７８９'[file - 1] + '一二三四五六七八九'['abcdefghi'.indexOf(rank)] + expected.texts[11].slice(2);
  // In bytes: no byte of a CP932 character's second half is a quote.
  const page = fs.readFileSync(expected.file, 'latin1');
  const entry = /sasite\[12\]="[^"]*"/.exec(page)[0];
  fs.writeFileSync(expected.file, page.replace(entry, `sasite[12]="${Buffer.from(encodeCP932(text)).toString('latin1')}"`), 'latin1');
  return expected;
}

// What KENTO is to open: the moves read and the move shown.
export function expectedKento(positions, usi, shown) {
  const start = positions[0];
  const query = [];
  if (start !== EVEN) query.push(`initpos=${start.replaceAll(' ', '%20')}`);
  if (usi.length) query.push(`moves=${usi.join('.')}`);
  return `https://www.kento-shogi.com/${query.length ? '?' + query.join('&') : ''}#${shown}`;
}

// KENTO's address with any percent-encoded + and * written as they are.
export const plainKento = (link) => link.replaceAll('%2B', '+').replaceAll('%2A', '*');

export function expectedUsi(positions, usi) {
  const start = positions[0] === EVEN ? 'startpos' : `sfen ${positions[0]}`;
  return `position ${start}${usi.length ? ` moves ${usi.join(' ')}` : ''}`;
}

// The move lines of a record: number and text, as the view names them.
export function moveLines(record) {
  const lines = [];
  let inMoves = false;
  for (const line of record.split('\r\n')) {
    if (line.startsWith('手数----')) inMoves = true;
    const found = inMoves && /^\s*(\d+)\s+(\S.*?)(?:\s+\(\s*[\d:/ ]+\))?\s*$/.exec(line);
    if (found) lines.push({ number: Number(found[1]), text: found[2] });
  }
  return lines;
}

// CP932 from the decoder's own table (node has no Shift_JIS encoder): for
// each character the first code that decodes to it.
let cp932Table;
export function encodeCP932(text) {
  if (!cp932Table) {
    cp932Table = new Map();
    const decoder = new TextDecoder('shift_jis', { fatal: true });
    for (let lead = 0x81; lead <= 0xfc; lead++) {
      if (lead > 0x9f && lead < 0xe0) continue;
      for (let trail = 0x40; trail <= 0xfc; trail++) {
        if (trail === 0x7f) continue;
        let ch;
        try {
          ch = decoder.decode(Uint8Array.of(lead, trail));
        } catch {
          continue;
        }
        if (!cp932Table.has(ch)) cp932Table.set(ch, [lead, trail]);
      }
    }
  }
  const bytes = [];
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code < 0x80) bytes.push(code);
    else if (cp932Table.has(ch)) bytes.push(...cp932Table.get(ch));
    else throw new Error(`no CP932 code for ${ch}`);
  }
  return Uint8Array.from(bytes);
}
