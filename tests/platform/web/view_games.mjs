// The games the game view's tests convert: random legal games played by
// tsshogi (tests/record/readers/legal_games.mjs), even and handicap, with
// and without comments, written as game pages; and for each what the view
// must show, from the generator's own replay: the position after every
// move in SFEN, the USI moves, the players and the comments.
import fs from 'node:fs';
import path from 'node:path';

import { Position } from 'tsshogi';

import { HANDICAPS, encodeCP932, makePage, playGame } from '../../record/readers/legal_games.mjs';

// The view's cases: a seed, the handicap (or none), the length.
export const GAMES = [
  { name: 'an even game with comments', seed: 11, length: 48, dialect: true },
  { name: 'an even game in plain KIF', seed: 23, length: 30, dialect: false },
  { name: '香落ち with comments', seed: 5, handicap: HANDICAPS[0], length: 40, dialect: true },
  { name: '二枚落ち', seed: 8, handicap: HANDICAPS[5], length: 36, dialect: false },
  { name: '十枚落ち', seed: 3, handicap: HANDICAPS[9], length: 24, dialect: true },
];

const EVEN = 'lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1';

// The game's page, written in `folder`, and what the view must show.
export function writeGame(folder, { name, seed, handicap = null, length, dialect }) {
  const game = playGame({ seed, handicap, length });
  const page = makePage(game, { dialect });
  const file = path.join(folder, `game-${seed}${handicap ? '-handicap' : ''}.html`);
  fs.writeFileSync(file, encodeCP932(page.page));
  const position = Position.newBySFEN(game.initialSFEN);
  const positions = [position.getSFEN(1)];
  for (const [index, { move }] of game.plies.entries()) {
    position.doMove(move);
    positions.push(position.getSFEN(index + 2));
  }
  const usi = game.plies.map(({ move }) => move.usi);
  return {
    name,
    file,
    handicap: handicap ? handicap.name : null,
    sente: page.sente,
    gote: page.gote,
    comments: page.comments,
    hasComments: page.comments.some(Boolean),
    positions,
    usi,
  };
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
