// The program's records read back by two independent KIF readers, tsshogi
// and json-kifu-format (the ones shogi programs are built on): pages of
// random legal games, from the even start and from each of the ten handicap
// starts, with their move texts in the sites' forms and in plain KIF, are
// written by fuzeki_make_page together with what their records must say,
// and converted by the real program; each record must give back every move
// of its game, in order and legal (tsshogi replays the generator's moves
// with its own rules), its start, its players and its comments.
//
//   FUZEKI_BINARY=build/ci/src/platform/linux/fuzeki FUZEKI_MAKE_PAGE=build/ci/tests/support/games/fuzeki_make_page \
//     node --test tests/record/readers/readers.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import jkf from 'json-kifu-format';
import {
  InitialPositionType,
  Move,
  Position,
  RecordMetadataKey,
  Square,
  importKIF,
  initialPositionTypeToSFEN,
} from 'tsshogi';

const { JKFPlayer } = jkf;
const BINARY = process.env.FUZEKI_BINARY;
const MAKE_PAGE = process.env.FUZEKI_MAKE_PAGE;

// tsshogi's names of the ten handicaps, as KIF names them.
const HANDICAPS = [
  { type: InitialPositionType.HANDICAP_LANCE, name: '香落ち' },
  { type: InitialPositionType.HANDICAP_RIGHT_LANCE, name: '右香落ち' },
  { type: InitialPositionType.HANDICAP_BISHOP, name: '角落ち' },
  { type: InitialPositionType.HANDICAP_ROOK, name: '飛車落ち' },
  { type: InitialPositionType.HANDICAP_ROOK_LANCE, name: '飛香落ち' },
  { type: InitialPositionType.HANDICAP_2PIECES, name: '二枚落ち' },
  { type: InitialPositionType.HANDICAP_4PIECES, name: '四枚落ち' },
  { type: InitialPositionType.HANDICAP_6PIECES, name: '六枚落ち' },
  { type: InitialPositionType.HANDICAP_8PIECES, name: '八枚落ち' },
  { type: InitialPositionType.HANDICAP_10PIECES, name: '十枚落ち' },
];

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
  assert.ok(MAKE_PAGE, 'FUZEKI_MAKE_PAGE names the page generator');
  // In the build tree when the build names a folder, so that a run stopped
  // halfway leaves nothing in /tmp.
  const work = process.env.FUZEKI_READERS_WORK ?? os.tmpdir();
  fs.mkdirSync(work, { recursive: true });
  folder = fs.mkdtempSync(path.join(work, 'fuzeki-readers-'));
  const pages = [];
  for (const entry of CASES) {
    const name = `${entry.dialect ? 'dialect' : 'plain'}-${entry.seed}`;
    const file = path.join(folder, `${name}.html`);
    const json = path.join(folder, `${name}.json`);
    const args = ['random', '--seed', String(entry.seed), '--length', String(entry.length), '--json', json];
    if (entry.handicap) args.push('--handicap', entry.handicap.name);
    if (!entry.dialect) args.push('--plain');
    const made = spawnSync(MAKE_PAGE, [...args, file], { encoding: 'utf8' });
    assert.equal(made.status, 0, `${MAKE_PAGE} ${args.join(' ')}: ${made.error ?? made.stderr}`);
    pages.push(file);
    converted.set(entry, { game: JSON.parse(fs.readFileSync(json, 'utf8')), kif: path.join(folder, `${name}.kif`) });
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

// The generator's game replayed by tsshogi's own rules, from tsshogi's own
// start of the handicap: its moves, each legal where it is played.
const replayed = new Map();
function replay(entry) {
  if (replayed.has(entry)) return replayed.get(entry);
  const { game } = converted.get(entry);
  const start = initialPositionTypeToSFEN(entry.handicap ? entry.handicap.type : InitialPositionType.STANDARD);
  assert.equal(game.start, start, 'the generator\'s start');
  assert.equal(game.handicap, entry.handicap ? entry.handicap.name : '');
  const position = Position.newBySFEN(start);
  const moves = game.moves.map(({ usi }, i) => {
    const move = position.createMoveByUSI(usi);
    assert.ok(move && position.isValidMove(move), `move ${i + 1} (${usi}) is not legal in tsshogi`);
    const declinable = !move.promote && move.from instanceof Square && position.isValidMove(move.withPromote());
    position.doMove(move);
    return { move, declinable };
  });
  const result = { start, moves };
  replayed.set(entry, result);
  return result;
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
        check('the generator\'s game is legal in tsshogi', () => {
          assert.ok(replay(entry).moves.length > 0);
        });

        check('tsshogi reads every move, from the start, the players and the comments', () => {
          const { game } = converted.get(entry);
          const { start, moves } = replay(entry);
          const text = readRecord(entry);
          const record = importKIF(text);
          assert.ok(!(record instanceof Error), `importKIF: ${record.message}`);
          assert.equal(record.initialPosition.sfen, start, 'the start');
          const nodes = record.moves.slice(1);
          const position = Position.newBySFEN(record.initialPosition.sfen);
          moves.forEach(({ move }, i) => {
            const node = nodes[i];
            const where = `move ${i + 1}: ${moveLine(text, i + 1)}`;
            assert.ok(node?.move instanceof Move, `${where}: read as ${JSON.stringify(node?.move)}`);
            assert.equal(describeMove(node.move), describeMove(move), where);
            assert.ok(position.doMove(node.move), `${where}: not legal`);
            assert.deepEqual(commentLines(node.comment), game.moves[i].comment, `${where}: its comment`);
          });
          assert.equal(nodes.length, moves.length, 'nothing after the last move');
          assert.equal(record.metadata.getStandardMetadata(RecordMetadataKey.BLACK_NAME), game.sente);
          assert.equal(record.metadata.getStandardMetadata(RecordMetadataKey.WHITE_NAME), game.gote);
        });

        check('json-kifu-format reads every move, from the start, the players and the comments', () => {
          const { game } = converted.get(entry);
          const { moves: expected } = replay(entry);
          const text = readRecord(entry);
          // The player replays every move and throws on one it cannot make.
          const player = JKFPlayer.parseKIF(text);
          const { kifu } = player;
          assert.equal(kifu.initial?.preset ?? 'HIRATE', entry.handicap ? PRESETS[entry.handicap.name] : 'HIRATE', 'the start');
          const moves = kifu.moves.slice(1);
          expected.forEach(({ move }, i) => {
            const where = `move ${i + 1}: ${moveLine(text, i + 1)}`;
            const read = moves[i]?.move;
            assert.ok(read, `${where}: read as ${JSON.stringify(moves[i])}`);
            assert.equal(describeJKF(read), expectedJKF(move), where);
            assert.deepEqual((moves[i].comments ?? []).flatMap(commentLines), game.moves[i].comment,
              `${where}: its comment`);
          });
          assert.equal(moves.length, expected.length, 'nothing after the last move');
          let played = 0;
          while (player.forward()) played++;
          assert.equal(played, expected.length, 'every move replayed');
          assert.equal(kifu.header['先手'], game.sente);
          assert.equal(kifu.header['後手'], game.gote);
        });
      });
    }
  });
}

// The case list holds every move form the records are made for: each of
// these is on some page (the counts are printed with the test's output).
check('the pages hold every form of move and move text', () => {
  const counts = {
    captures: 0, '同': 0, promotions: 0, declined: 0, 'drops with 打': 0, 'drops without 打': 0,
    marks: 0, '同 with an ASCII blank': 0, '同 with no blank': 0, 'KI2 words': 0, '不成': 0, '生': 0,
    '王': 0, '竜 杏 圭 全': 0, 'moves': 0,
  };
  for (const entry of CASES) {
    const { game } = converted.get(entry);
    const { moves } = replay(entry);
    game.moves.forEach(({ usi, text, capture }, i) => {
      const plain = text.replace(/^[▲△]/, '');
      counts.moves++;
      if (capture) counts.captures++;
      if (plain.startsWith('同')) counts['同']++;
      if (usi.endsWith('+')) counts.promotions++;
      if (moves[i].declinable) counts.declined++;
      if (usi.includes('*')) counts[text.endsWith('打') ? 'drops with 打' : 'drops without 打']++;
      if (text !== plain) counts.marks++;
      if (plain.startsWith('同 ')) counts['同 with an ASCII blank']++;
      if (/^同[^ 　]/.test(plain)) counts['同 with no blank']++;
      if (/[右左直上引寄]/.test(plain)) counts['KI2 words']++;
      if (plain.endsWith('不成')) counts['不成']++;
      if (plain.endsWith('生')) counts['生']++;
      if (plain.includes('王')) counts['王']++;
      if (/[竜杏圭全]/.test(plain)) counts['竜 杏 圭 全']++;
    });
  }
  console.log(`the pages' moves: ${JSON.stringify(counts)}`);
  for (const [form, count] of Object.entries(counts)) assert.ok(count > 0, `no page has ${form}`);
});

// The example records are what the program makes of the example pages (the
// e2e tests compare them byte for byte); each reads as the page's 42 moves,
// the moves of the page's source, with its players and, in game.kif, its
// comments.
describe('the example records', () => {
  const examples = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../examples');
  for (const [name, options] of [['game.kif', []], ['game_no_comments.kif', ['--no-comments']]]) {
    check(`${name} reads as its 42 moves in both readers`, () => {
      const json = path.join(folder, `example-${name}.json`);
      const made = spawnSync(MAKE_PAGE, ['page', ...options, '--json', json,
        path.join(examples, 'game.html.in'), path.join(folder, `example-${name}.html`)], { encoding: 'utf8' });
      assert.equal(made.status, 0, `${MAKE_PAGE}: ${made.error ?? made.stderr}`);
      const game = JSON.parse(fs.readFileSync(json, 'utf8'));
      assert.equal(game.moves.length, 42);
      const text = new TextDecoder('shift_jis', { fatal: true }).decode(
        fs.readFileSync(path.join(examples, name)));
      const record = importKIF(text);
      assert.ok(!(record instanceof Error), `importKIF: ${record.message}`);
      assert.equal(record.initialPosition.sfen, game.start);
      const position = Position.newBySFEN(record.initialPosition.sfen);
      const nodes = record.moves.slice(1);
      assert.equal(nodes.length, 42);
      nodes.forEach(({ move, comment }, i) => {
        assert.ok(move instanceof Move, `move ${i + 1}: read as ${JSON.stringify(move)}`);
        const expected = position.createMoveByUSI(game.moves[i].usi);
        assert.equal(describeMove(move), describeMove(expected), `move ${i + 1}`);
        assert.ok(position.doMove(move), `move ${i + 1}: not legal`);
        assert.deepEqual(commentLines(comment), game.moves[i].comment.flatMap(commentLines), `move ${i + 1}: its comment`);
      });
      assert.equal(record.metadata.getStandardMetadata(RecordMetadataKey.BLACK_NAME), game.sente);
      assert.equal(record.metadata.getStandardMetadata(RecordMetadataKey.WHITE_NAME), game.gote);
      const player = JKFPlayer.parseKIF(text);
      let played = 0;
      while (player.forward()) played++;
      assert.equal(player.kifu.moves.slice(1).filter((entry) => entry.move).length, 42);
      assert.equal(played, 42);
    });
  }
  check('game.kif has the comments of its page', () => {
    const text = new TextDecoder('shift_jis', { fatal: true }).decode(fs.readFileSync(path.join(examples, 'game.kif')));
    assert.ok(importKIF(text).moves.some((node) => node.comment !== ''));
  });
});
