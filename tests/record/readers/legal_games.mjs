// Random legal games, played out by tsshogi from the even start or one of the
// ten handicap starts, and written as the game pages the program reads: per
// move a comment line (sometimes), a move entry and the position after it,
// in CP932 with CR LF line ends. The move texts are written in the forms the
// sites write them in (the dialect), or in plain KIF.
import {
  Color,
  InitialPositionType,
  PieceType,
  Position,
  Square,
  formatMove,
  handPieceTypes,
} from 'tsshogi';

// Even games have no handicap line; the others are named as KIF names them.
export const HANDICAPS = [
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

// Deterministic: a game is known by its seed (mulberry32).
export function randomSource(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    below: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
  };
}

export function legalMoves(position) {
  const moves = [];
  const color = position.color;
  const targets = Square.all;
  for (const from of position.board.listSquaresByColor(color)) {
    for (const to of targets) {
      const move = position.createMove(from, to);
      if (!move) continue;
      if (position.isValidMove(move)) moves.push(move);
      const promoted = move.withPromote();
      if (position.isValidMove(promoted)) moves.push(promoted);
    }
  }
  for (const type of handPieceTypes) {
    if (position.hand(color).count(type) === 0) continue;
    for (const to of targets) {
      if (position.board.at(to)) continue;
      const move = position.createMove(type, to);
      if (move && position.isValidMove(move)) moves.push(move);
    }
  }
  return moves;
}

// Captures, recaptures on the last square (written 同), promotions, declined
// promotions and drops are chosen far more often than a random choice would.
function weight(move, moves, last) {
  let w = 1;
  if (move.capturedPieceType) w += 6;
  if (last && move.to.equals(last.to)) w += 8;
  if (!(move.from instanceof Square)) w += 3;
  if (move.promote) w += 6;
  else if (moves.some((other) => other !== move && other.promote && other.to.equals(move.to)
      && other.from instanceof Square && other.from.equals(move.from))) w += 4;
  return w;
}

function chooseMove(random, moves, last) {
  const weights = moves.map((move) => weight(move, moves, last));
  let at = random.next() * weights.reduce((a, b) => a + b, 0);
  for (let i = 0; i < moves.length; i++) {
    at -= weights[i];
    if (at < 0) return moves[i];
  }
  return moves[moves.length - 1];
}

// A game of up to `length` moves; it ends earlier when the side to move has
// none. Every move comes with the text formatMove writes (KI2, with marks).
export function playGame({ seed, handicap = null, length }) {
  const random = randomSource(seed);
  const position = new Position();
  position.reset(handicap ? handicap.type : InitialPositionType.STANDARD);
  const initialSFEN = position.sfen;
  const start = pageFields(position);
  const plies = [];
  let last;
  while (plies.length < length) {
    const moves = legalMoves(position);
    if (moves.length === 0) break;
    const move = chooseMove(random, moves, last);
    const ki2 = formatMove(position, move, { lastMove: last, compatible: true });
    const declinable = !move.promote && position.isValidMove(move.withPromote());
    position.doMove(move);
    plies.push({ move, ki2, declinable });
    last = move;
  }
  return { seed, handicap, initialSFEN, start, plies };
}

// The position text's codes: the unpromoted kinds 1 to 8, 8 more when
// promoted, 16 more for the second player's pieces.
const CODES = {
  [PieceType.PAWN]: 1, [PieceType.LANCE]: 2, [PieceType.KNIGHT]: 3, [PieceType.SILVER]: 4,
  [PieceType.GOLD]: 5, [PieceType.BISHOP]: 6, [PieceType.ROOK]: 7, [PieceType.KING]: 8,
  [PieceType.PROM_PAWN]: 9, [PieceType.PROM_LANCE]: 10, [PieceType.PROM_KNIGHT]: 11,
  [PieceType.PROM_SILVER]: 12, [PieceType.HORSE]: 14, [PieceType.DRAGON]: 15,
};

// Ranks 1 to 9, files 9 to 1, then each side's 40 hand slots. The page keeps
// a hand as slots: a captured piece takes the first free slot, a drop frees
// the first slot of its kind; so slots are carried from the position before.
function pageFields(position, before) {
  const board = [];
  for (let rank = 1; rank <= 9; rank++) {
    for (let file = 9; file >= 1; file--) {
      const piece = position.board.at(new Square(file, rank));
      board.push(piece ? CODES[piece.type] + (piece.color === Color.WHITE ? 16 : 0) : 0);
    }
  }
  const hands = [Color.BLACK, Color.WHITE].map((color, side) => {
    const slots = before ? [...before.hands[side]] : new Array(40).fill(0);
    for (const type of handPieceTypes) {
      const code = CODES[type];
      const want = position.hand(color).count(type);
      let have = slots.filter((slot) => slot === code).length;
      for (let i = 0; have > want; i++) {
        if (slots[i] === code) { slots[i] = 0; have--; }
      }
      for (let i = 0; have < want; i++) {
        if (slots[i] === 0) { slots[i] = code; have++; }
      }
    }
    return slots;
  });
  return { board, hands };
}

export function positionText(fields) {
  return `|${[...fields.board, ...fields.hands[0], ...fields.hands[1]].map((v) => `${v}|`).join('')}`;
}

// The hand slots depend on the order of captures, which pageFields sees only
// move by move: the game's positions are recomputed in order.
function pageFieldsInOrder(game) {
  const position = Position.newBySFEN(game.initialSFEN);
  let before = pageFields(position);
  return game.plies.map(({ move }) => {
    position.doMove(move, { ignoreValidation: true });
    before = pageFields(position, before);
    return before;
  });
}

const KIF_NAMES = {
  [PieceType.PAWN]: '歩', [PieceType.LANCE]: '香', [PieceType.KNIGHT]: '桂', [PieceType.SILVER]: '銀',
  [PieceType.GOLD]: '金', [PieceType.BISHOP]: '角', [PieceType.ROOK]: '飛', [PieceType.KING]: '玉',
  [PieceType.PROM_PAWN]: 'と', [PieceType.PROM_LANCE]: '成香', [PieceType.PROM_KNIGHT]: '成桂',
  [PieceType.PROM_SILVER]: '成銀', [PieceType.HORSE]: '馬', [PieceType.DRAGON]: '龍',
};
// The other names the sites use for a piece.
const OTHER_NAMES = {
  [PieceType.KING]: ['王'], [PieceType.DRAGON]: ['竜'], [PieceType.PROM_LANCE]: ['杏'],
  [PieceType.PROM_KNIGHT]: ['圭'], [PieceType.PROM_SILVER]: ['全'],
};
const FILES = '１２３４５６７８９';
const RANKS = '一二三四五六七八九';

// The move text in plain KIF: no mark, 同 with a full-width blank, KIF's
// piece names, 成 for a promotion, 打 for a drop and nothing else.
export function plainText(ply, previous) {
  const { move } = ply;
  const where = previous && previous.move.to.equals(move.to)
    ? '同　' : FILES[move.to.file - 1] + RANKS[move.to.rank - 1];
  const ending = !(move.from instanceof Square) ? '打' : move.promote ? '成' : '';
  return where + KIF_NAMES[move.pieceType] + ending;
}

// The sites' forms of a move text, each of which a page may use.
export const FORMS = ['marks', 'same', 'names', 'words', 'declined', 'drops'];

// The move text in the sites' forms (of `forms`, all by default), chosen
// move by move: a mark or none ("marks"); 同 with a full-width blank, an
// ASCII blank or none ("same"); 王 竜 杏 圭 全 beside KIF's names ("names");
// the KI2 words that tell two pieces apart ("words"); 不成, 生 or nothing
// for a declined promotion ("declined"); a drop with 打 or without
// ("drops"). Without a form, the text is as plain KIF writes it.
export function dialectText(ply, previous, random, marks, forms = FORMS) {
  const { move, ki2 } = ply;
  const uses = (form) => forms.includes(form);
  const mark = marks && uses('marks') && random.chance(0.9)
    ? (move.color === Color.BLACK ? '▲' : '△') : '';
  const same = previous && previous.move.to.equals(move.to);
  const where = same ? (uses('same') ? random.pick(['同　', '同', '同 ']) : '同　')
    : FILES[move.to.file - 1] + RANKS[move.to.rank - 1];
  const name = uses('names') && random.chance(0.5) && OTHER_NAMES[move.pieceType]
    ? random.pick(OTHER_NAMES[move.pieceType]) : KIF_NAMES[move.pieceType];
  // formatMove's text: mark, destination, name, words, then 成/不成 (or 打
  // among the words, when a piece on the board could go there too).
  const words = ki2.slice(1).replace(/^(..|同　)/, '').replace(KIF_NAMES[move.pieceType], '')
    .replace(/(不成|成)$/, '').replace(/打$/, '');
  const keptWords = uses('words') && random.chance(0.8) ? words : '';
  let ending = '';
  if (!(move.from instanceof Square)) ending = uses('drops') && random.chance(0.5) ? '' : '打';
  else if (move.promote) ending = '成';
  else if (ply.declinable && uses('declined')) ending = random.pick(['不成', '生', '']);
  return mark + where + name + keptWords + ending;
}

// The seed's comments: some moves get one, of one or more lines, with the
// page's escapes; a comment attaches only to moves 1 to 300.
function commentFor(random, number) {
  if (number > 300 || !random.chance(0.15)) return null;
  const lines = [];
  const count = 1 + random.below(3);
  for (let i = 0; i < count; i++) {
    lines.push(random.pick(['好手', '疑問手', '控室の検討では', '形勢互角', '攻めの形を作る', '受けに回る'])
      + `${number}手目の${i + 1}行目。`);
  }
  // The escapes as the page writes them: \n between lines, \" and \\ inside.
  const quoted = random.chance(0.3) ? '「\\"勝負手\\"」' : '';
  const text = lines.join('\\n') + quoted + (random.chance(0.7) ? '\\n' : '');
  const expected = lines.slice();
  if (quoted) expected[expected.length - 1] += '「"勝負手"」';
  return { text, expected };
}

// The page of a game, as UTF-8 text (encode it with cp932), and what its
// record must say: the moves, the players and each move's comment lines.
export function makePage(game, { dialect, forms = FORMS }) {
  const random = randomSource(game.seed ^ 0x5bd1e995);
  const marks = dialect && random.chance(0.75);
  const sente = random.pick(['朝比奈 蒼', '久遠寺 灯', '東雲 湊', '白鳥 凛']) + ' 六段';
  const gote = random.pick(['鷹司 晴', '霧島 透', '宵宮 蓮']) + ' 五段';
  const fields = pageFieldsInOrder(game);
  const script = [' sasite[0]="開始盤面";', ` kyokumen[0]="${positionText(game.start)}";`];
  const comments = [];
  game.plies.forEach((ply, i) => {
    const number = i + 1;
    const previous = i > 0 ? game.plies[i - 1] : null;
    const comment = commentFor(random, number);
    if (comment) {
      script.push(` comment[${number}]="${comment.text}";`);
      comments[number] = comment.expected;
    }
    const text = dialect ? dialectText(ply, previous, random, marks, forms) : plainText(ply, previous);
    script.push(` sasite[${number}]="${text}";`);
    script.push(` kyokumen[${number}]="${positionText(fields[i])}";`);
  });
  const page = [
    '<HTML>',
    '<HEAD>',
    '<META http-equiv="Content-Type" content="text/html; charset=Shift_JIS">',
    '<TITLE>翠嶺杯争奪戦 棋譜中継</TITLE>',
    '<SCRIPT type="text/javascript">',
    '<!--',
    'var sasite = new Array();',
    'var kyokumen = new Array();',
    'var comment = new Array();',
    ...script,
    '//-->',
    '</SCRIPT>',
    '</HEAD>',
    '<BODY>',
    '<TABLE>',
    `<TR><TD><B>先手：${sente}</B></TD></TR>`,
    `<TR><TD><B>後手：${gote}</B></TD></TR>`,
    '</TABLE>',
    '</BODY>',
    '</HTML>',
    '',
  ].join('\r\n');
  return { page, sente, gote, comments };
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
