// The program's records read back by two independent KIF readers, tsshogi
// and json-kifu-format (the ones shogi programs are built on): pages of
// random legal games, from the even start and from each of the ten handicap
// starts, with their move texts in the sites' forms and in plain KIF, are
// converted by the real program; each record must give back every move of
// its game, in order and legal, its start, its players and its comments.
//
//   FUZEKI_BINARY=build/ci/src/platform/linux/fuzeki node --test tests/record/readers/readers.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import jkf from 'json-kifu-format';
import { Move, Position, RecordMetadataKey, Square, importKIF } from 'tsshogi';

import { HANDICAPS, encodeCP932, makePage, playGame } from './legal_games.mjs';

const { JKFPlayer } = jkf;
const BINARY = process.env.FUZEKI_BINARY;

// A fixed list, so that every run converts the same pages: lengths from a
// short game to a few long ones (most random games end in mate before
// their length), every handicap twice.
const LENGTHS = [30, 60, 90, 120, 160, 200, 260, 320];
const CASES = [];
for (let seed = 1; seed <= 40; seed++) {
  CASES.push({ seed, handicap: null, length: seed % 10 === 0 ? 700 : LENGTHS[seed % LENGTHS.length], dialect: true });
}
for (let seed = 41; seed <= 48; seed++) {
  CASES.push({ seed, handicap: null, length: LENGTHS[seed % LENGTHS.length], dialect: false });
}
HANDICAPS.forEach((handicap, i) => {
  CASES.push({ seed: 100 + i, handicap, length: 150, dialect: true });
  CASES.push({ seed: 200 + i, handicap, length: 150, dialect: false });
});

// json-kifu-format's names of the handicaps (its preset).
const PRESETS = {
  香落ち: 'KY', 右香落ち: 'KY_R', 角落ち: 'KA', 飛車落ち: 'HI', 飛香落ち: 'HIKY',
  二枚落ち: '2', 四枚落ち: '4', 六枚落ち: '6', 八枚落ち: '8', 十枚落ち: '10',
};
const CSA_KINDS = {
  pawn: 'FU', lance: 'KY', knight: 'KE', silver: 'GI', gold: 'KI', bishop: 'KA', rook: 'HI', king: 'OU',
  promPawn: 'TO', promLance: 'NY', promKnight: 'NK', promSilver: 'NG', horse: 'UM', dragon: 'RY',
};

function caseName({ seed, handicap, dialect }) {
  return `${handicap ? handicap.name : '平手'} seed ${seed} ${dialect ? 'dialect' : 'plain'}`;
}

// A move as both readers are compared with: side, origin (or the dropped
// piece), destination, piece and whether it promotes.
function describeMove(move) {
  const from = move.from instanceof Square ? `${move.from.file}${move.from.rank}` : `drop`;
  return `${move.color} ${from}-${move.to.file}${move.to.rank} ${move.pieceType}${move.promote ? '+' : ''}`;
}
function describeJKF(move) {
  const from = move.from ? `${move.from.x}${move.from.y}` : 'drop';
  return `${move.color === 0 ? 'black' : 'white'} ${from}-${move.to.x}${move.to.y} ${move.piece}${move.promote ? '+' : ''}`;
}
function expectedJKF(move) {
  const from = move.from instanceof Square ? `${move.from.file}${move.from.rank}` : 'drop';
  return `${move.color} ${from}-${move.to.file}${move.to.rank} ${CSA_KINDS[move.pieceType]}${move.promote ? '+' : ''}`;
}

function commentLines(text) {
  return text.split('\n').map((line) => line.trim()).filter((line) => line !== '');
}

// The record's move line of ply n (1-based), for the failure messages.
function moveLine(record, n) {
  const pattern = new RegExp(`^ *${n} `);
  return record.split('\r\n').find((line) => pattern.test(line)) ?? '(no line)';
}

let folder;
const converted = new Map();

before(() => {
  assert.ok(BINARY, 'FUZEKI_BINARY names the program');
  // In the build tree when the build names a folder, so that a run stopped
  // halfway leaves nothing in /tmp.
  const work = process.env.FUZEKI_READERS_WORK ?? os.tmpdir();
  fs.mkdirSync(work, { recursive: true });
  folder = fs.mkdtempSync(path.join(work, 'fuzeki-readers-'));
  const pages = [];
  for (const entry of CASES) {
    const game = playGame(entry);
    const page = makePage(game, { dialect: entry.dialect });
    const name = `${entry.dialect ? 'dialect' : 'plain'}-${entry.seed}`;
    const file = path.join(folder, `${name}.html`);
    fs.writeFileSync(file, encodeCP932(page.page));
    pages.push(file);
    converted.set(entry, { game, page, kif: path.join(folder, `${name}.kif`) });
  }
  // One run for every page; a page that fails is named on standard error
  // and has no record, which its case reports.
  const run = spawnSync(BINARY, ['-c', '-o', `${folder}/`, ...pages], { encoding: 'utf8' });
  assert.equal(run.error, undefined, `${BINARY}: ${run.error}`);
  converted.stderr = run.stderr;
  converted.status = run.status;
});

check('the program converts every page, with nothing to say', () => {
  assert.equal(converted.stderr, '');
  assert.equal(converted.status, 0);
});

// The pages and records stay for a look when a case failed.
let failed = false;
after(() => {
  if (!folder) return;
  if (failed) console.log(`The pages and their records: ${folder}`);
  else fs.rmSync(folder, { recursive: true, force: true });
});

function check(name, body) {
  it(name, () => {
    try {
      body();
    } catch (error) {
      failed = true;
      throw error;
    }
  });
}

function readRecord(entry) {
  const { kif } = converted.get(entry);
  assert.ok(fs.existsSync(kif), `no record: ${converted.stderr}`);
  return new TextDecoder('shift_jis', { fatal: true }).decode(fs.readFileSync(kif));
}

for (const [group, filter] of [
  ['even games, the sites\' move texts', (c) => !c.handicap && c.dialect],
  ['even games, plain KIF move texts', (c) => !c.handicap && !c.dialect],
  ['handicap games, the sites\' move texts', (c) => c.handicap && c.dialect],
  ['handicap games, plain KIF move texts', (c) => c.handicap && !c.dialect],
]) {
  describe(group, () => {
    for (const entry of CASES.filter(filter)) {
      describe(caseName(entry), () => {
        check('tsshogi reads every move, from the start, the players and the comments', () => {
          const { game, page } = converted.get(entry);
          const text = readRecord(entry);
          const record = importKIF(text);
          assert.ok(!(record instanceof Error), `importKIF: ${record.message}`);
          assert.equal(record.initialPosition.sfen, game.initialSFEN, 'the start');
          const nodes = record.moves.slice(1);
          const position = Position.newBySFEN(record.initialPosition.sfen);
          game.plies.forEach((ply, i) => {
            const node = nodes[i];
            const where = `move ${i + 1}: ${moveLine(text, i + 1)}`;
            assert.ok(node?.move instanceof Move, `${where}: read as ${JSON.stringify(node?.move)}`);
            assert.equal(describeMove(node.move), describeMove(ply.move), where);
            assert.ok(position.doMove(node.move), `${where}: not legal`);
            const comment = page.comments[i + 1] ?? [];
            assert.deepEqual(commentLines(node.comment), comment, `${where}: its comment`);
          });
          assert.equal(nodes.length, game.plies.length, 'nothing after the last move');
          assert.equal(record.metadata.getStandardMetadata(RecordMetadataKey.BLACK_NAME), page.sente);
          assert.equal(record.metadata.getStandardMetadata(RecordMetadataKey.WHITE_NAME), page.gote);
        });

        check('json-kifu-format reads every move, from the start, the players and the comments', () => {
          const { game, page } = converted.get(entry);
          const text = readRecord(entry);
          // The player replays every move and throws on one it cannot make.
          const player = JKFPlayer.parseKIF(text);
          const { kifu } = player;
          assert.equal(kifu.initial?.preset ?? 'HIRATE', entry.handicap ? PRESETS[entry.handicap.name] : 'HIRATE', 'the start');
          const moves = kifu.moves.slice(1);
          game.plies.forEach((ply, i) => {
            const where = `move ${i + 1}: ${moveLine(text, i + 1)}`;
            const read = moves[i]?.move;
            assert.ok(read, `${where}: read as ${JSON.stringify(moves[i])}`);
            assert.equal(describeJKF(read), expectedJKF(ply.move), where);
            const comment = page.comments[i + 1] ?? [];
            assert.deepEqual((moves[i].comments ?? []).flatMap(commentLines), comment, `${where}: its comment`);
          });
          assert.equal(moves.length, game.plies.length, 'nothing after the last move');
          let played = 0;
          while (player.forward()) played++;
          assert.equal(played, game.plies.length, 'every move replayed');
          assert.equal(kifu.header['先手'], page.sente);
          assert.equal(kifu.header['後手'], page.gote);
        });
      });
    }
  });
}

// The example records are what the program makes of the example pages (the
// e2e tests compare them byte for byte); each reads as the page's 42 moves.
describe('the example records', () => {
  const examples = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../examples');
  for (const name of ['game.kif', 'game_no_comments.kif']) {
    check(`${name} reads as its 42 moves in both readers`, () => {
      const text = new TextDecoder('shift_jis', { fatal: true }).decode(
        fs.readFileSync(path.join(examples, name)));
      const record = importKIF(text);
      assert.ok(!(record instanceof Error), `importKIF: ${record.message}`);
      const position = Position.newBySFEN(record.initialPosition.sfen);
      const moves = record.moves.slice(1).map((node) => node.move);
      assert.equal(moves.length, 42);
      moves.forEach((move, i) => {
        assert.ok(move instanceof Move, `move ${i + 1}: read as ${JSON.stringify(move)}`);
        assert.ok(position.doMove(move), `move ${i + 1}: not legal`);
      });
      const player = JKFPlayer.parseKIF(text);
      let played = 0;
      while (player.forward()) played++;
      assert.equal(player.kifu.moves.slice(1).filter((entry) => entry.move).length, 42);
      assert.equal(played, 42);
    });
  }
});
