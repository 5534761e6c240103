// The game view: the game of the record that was copied, as tsshogi reads it
// (game.js), on a board to step through, with the record's move list and
// comments and the hand-offs to other programs (KENTO, an engine's GUI, a
// file). The browser page shows it under its drop area, the extension in
// the tab's shadow root. Its root carries the state for scripts and
// assistive technology: data-move (the move shown, 0 for the start) and
// data-sfen (that position).
import { element } from './boxes.js';
import { writeInClick } from './clipboard.js';
import { readGame } from './game.js';
import { recordName } from './record_text.js';

const FILES = '１２３４５６７８９';
const RANKS = '一二三四五六七八九';
// The pieces by their SFEN letters; promoted, one kanji on the board and
// KIF's names in words.
const NAMES = { P: '歩', L: '香', N: '桂', S: '銀', G: '金', B: '角', R: '飛', K: '玉' };
const PROMOTED = { P: 'と', L: '杏', N: '圭', S: '全', B: '馬', R: '龍' };
const PROMOTED_NAMES = { P: 'と', L: '成香', N: '成桂', S: '成銀', B: '馬', R: '龍' };
const HAND_ORDER = 'RBGSNLP';
const NUMBERS = ['', '', '二', '三', '四', '五', '六', '七', '八', '九', '十', '十一', '十二', '十三', '十四', '十五', '十六', '十七', '十八'];

// A position in SFEN as squares (board[rank - 1][9 - file]: {piece, gote,
// promoted} or null), the side to move ('b' or 'w') and the hands
// ({b: {R: 1, ...}, w: {...}}).
export function parseSFEN(sfen) {
  const [placement, side, hands] = sfen.split(' ');
  const board = placement.split('/').map(function (row) {
    const squares = [];
    let promoted = false;
    for (const c of row) {
      if (c === '+') {
        promoted = true;
      } else if (c >= '1' && c <= '9') {
        for (let i = 0; i < Number(c); ++i) squares.push(null);
      } else {
        squares.push({ piece: c.toUpperCase(), gote: c === c.toLowerCase(), promoted });
        promoted = false;
      }
    }
    return squares;
  });
  const inHand = { b: {}, w: {} };
  if (hands && hands !== '-') {
    for (const [, count, c] of hands.matchAll(/(\d*)([A-Za-z])/g)) {
      inHand[c === c.toUpperCase() ? 'b' : 'w'][c.toUpperCase()] = count ? Number(count) : 1;
    }
  }
  return { board, side, hands: inHand };
}

function handText(hand) {
  const parts = HAND_ORDER.split('')
    .filter((piece) => hand[piece])
    .map((piece) => NAMES[piece] + NUMBERS[hand[piece]]);
  return parts.length ? parts.join(' ') : 'なし';
}

// The position in words, for the board's accessible description.
function describe(parsed, caption) {
  const side = (gote) => {
    const pieces = [];
    parsed.board.forEach((row, rank) =>
      row.forEach((square, column) => {
        if (square && square.gote === gote) {
          pieces.push(FILES[8 - column] + RANKS[rank] + (square.promoted ? PROMOTED_NAMES[square.piece] : NAMES[square.piece]));
        }
      })
    );
    return pieces.join(' ');
  };
  return (
    `${caption}。${parsed.side === 'b' ? '先手' : '後手'}の手番。` +
    `先手: ${side(false)}、持駒 ${handText(parsed.hands.b)}。後手: ${side(true)}、持駒 ${handText(parsed.hands.w)}。`
  );
}

// What KENTO opens: the whole game and the move shown.
export function kentoLink(game, shown) {
  const moves = game.moves.map((move) => move.usi).join('.');
  const start = game.positions[0];
  const query = [];
  if (!start.startsWith('lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - ')) {
    query.push(`initpos=${start.replaceAll(' ', '%20').replaceAll('+', '%2B')}`);
  }
  if (moves) query.push(`moves=${moves.replaceAll('+', '%2B').replaceAll('*', '%2A')}`);
  return `https://www.kento-shogi.com/${query.length ? '?' + query.join('&') : ''}#${shown}`;
}

// The game for an engine's GUI: position startpos|sfen ... moves ....
export function usiText(game) {
  const start = game.positions[0];
  const even = start === 'lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1';
  const moves = game.moves.map((move) => move.usi);
  return `position ${even ? 'startpos' : `sfen ${start}`}${moves.length ? ` moves ${moves.join(' ')}` : ''}`;
}

function save(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = element('a', { href: url, download: name });
  link.style.display = 'none';
  (document.body || document.documentElement).append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function button(text, label, className = 'button') {
  const made = element('button', { type: 'button', className }, text);
  if (label) made.setAttribute('aria-label', label);
  return made;
}

// Shows the game of `record` ({text, pageName}) in `parent`. `options`:
//   recordBytes()  promises the record's CP932 bytes (for 「KIF を保存」);
//   onClose        when given, the view has 「閉じる」 and Escape, which
//                  call it.
// Gives the view's root.
export function showGame(parent, record, { recordBytes, onClose = null } = {}) {
  const game = readGame(record.text);
  const last = game.moves.length;
  let shown = -1;

  const root = element('section', { className: 'game-view', tabIndex: -1 });
  root.setAttribute('aria-label', '対局');
  root.setAttribute('role', 'region');

  const head = element('div', { className: 'game-head' });
  const players = element('p', { className: 'game-players' }, `先手 ${game.sente || '—'} / 後手 ${game.gote || '—'}`);
  // The count stays on one line with its dot.
  players.append(element('span', { className: 'game-count' }, ` ・ ${last}手`));
  head.append(players);
  if (game.handicap) head.append(element('p', { className: 'game-handicap' }, `手合割 ${game.handicap}`));
  if (onClose) {
    const close = button('閉じる', null, 'button game-close');
    close.addEventListener('click', onClose);
    head.append(close);
  }
  root.append(head);
  if (game.problem) {
    root.append(element('p', { className: 'game-problem', role: 'alert' }, `${game.problem.number}手目 ${game.problem.line} は読み取れませんでした`));
  }

  // The board: coordinates as KIF readers show them, ９…１ along the top
  // and 一…九 down the right.
  const board = element('div', { className: 'board' });
  board.setAttribute('role', 'img');
  const description = element('p', { className: 'visually-hidden', id: 'game-board-description' });
  board.setAttribute('aria-describedby', 'game-board-description');
  const squares = [];
  for (let column = 0; column < 9; ++column) board.append(element('span', { className: 'board-file' }, FILES[8 - column]));
  board.append(element('span', { className: 'board-corner' }));
  for (let rank = 0; rank < 9; ++rank) {
    for (let column = 0; column < 9; ++column) {
      const square = element('span', { className: 'square' });
      squares.push(square);
      board.append(square);
    }
    board.append(element('span', { className: 'board-rank' }, RANKS[rank]));
  }
  const goteHand = element('p', { className: 'hand gote' });
  const senteHand = element('p', { className: 'hand sente' });
  const boardArea = element('div', { className: 'board-area' });
  boardArea.append(goteHand, board, senteHand, description);

  const steps = element('div', { className: 'steps' });
  const first = button('|◀', '最初');
  const previous = button('◀', '前の手');
  const next = button('▶', '次の手');
  const lastButton = button('▶|', '最後');
  for (const made of [first, previous, next, lastButton]) made.classList.add('step');
  steps.append(first, previous, next, lastButton);
  const caption = element('p', { className: 'game-caption' });
  caption.setAttribute('aria-live', 'polite');

  // The move list: the record's move lines, each a button; the closing line
  // (投了 and the like) goes to the last position, and an unread line is
  // marked and goes nowhere.
  const list = element('ol', { className: 'move-list' });
  list.setAttribute('aria-label', '指し手');
  const startItem = button('開始局面', null, 'move');
  const items = [startItem];
  const addItem = (made) => {
    const item = element('li');
    item.append(made);
    list.append(item);
  };
  addItem(startItem);
  game.moves.forEach((move, index) => {
    const made = button(`${index + 1} ${move.line}`, null, 'move');
    items.push(made);
    addItem(made);
  });
  if (game.end) {
    const made = button(`${last + 1} ${game.end.line}`, null, 'move end');
    made.dataset.goes = String(last);
    addItem(made);
  }
  if (game.problem) {
    const made = element('span', { className: 'move unread' }, `${game.problem.number} ${game.problem.line}`);
    addItem(made);
  }
  list.addEventListener('click', function (event) {
    const made = event.target.closest('button.move');
    if (!made) return;
    go(made.dataset.goes !== undefined ? Number(made.dataset.goes) : items.indexOf(made));
  });

  const comment = element('p', { className: 'game-comment' });
  const side = element('div', { className: 'game-side' });
  side.append(list, comment);

  const main = element('div', { className: 'game-main' });
  const left = element('div', { className: 'game-left' });
  left.append(boardArea, steps, caption);
  main.append(left, side);
  root.append(main);

  // The hand-offs: nothing leaves the page until one is pressed.
  const handoffs = element('div', { className: 'handoffs' });
  const kento = element('a', { className: 'button', target: '_blank', rel: 'noopener noreferrer' }, 'KENTO で開く');
  const usi = button('USI をコピー');
  const kif = button('KIF を保存');
  const kifu = button('KIFU を保存');
  const said = element('p', { className: 'handoff-note', role: 'status' });
  handoffs.append(kento, usi, kif, kifu, said);
  root.append(handoffs);
  usi.addEventListener('click', function () {
    writeInClick(usiText(game)).then(function (problem) {
      said.textContent = problem === null ? 'USI をコピーしました。' : problem;
    });
  });
  kif.addEventListener('click', async function () {
    save(recordName(record.pageName, '.kif'), await recordBytes(), 'text/plain;charset=shift_jis');
  });
  kifu.addEventListener('click', function () {
    save(recordName(record.pageName, '.kifu'), new TextEncoder().encode(record.text), 'text/plain;charset=utf-8');
  });

  function render() {
    const sfen = game.positions[shown];
    const parsed = parseSFEN(sfen);
    const move = shown > 0 ? game.moves[shown - 1] : null;
    const target = move ? (move.to.rank - 1) * 9 + (9 - move.to.file) : -1;
    parsed.board.forEach((row, rank) =>
      row.forEach((square, column) => {
        const cell = squares[rank * 9 + column];
        // The piece in a box of its own, turned round for gote: the
        // square's lines stay where they are.
        cell.replaceChildren();
        if (square) {
          cell.append(
            element('span', { className: `piece${square.gote ? ' gote' : ''}${square.promoted ? ' promoted' : ''}` }, square.promoted ? PROMOTED[square.piece] : NAMES[square.piece])
          );
        }
        cell.className = rank * 9 + column === target ? 'square last' : 'square';
      })
    );
    goteHand.textContent = `☖ 後手 持駒 ${handText(parsed.hands.w)}`;
    senteHand.textContent = `☗ 先手 持駒 ${handText(parsed.hands.b)}`;
    const where = move ? `${shown}手目 ${move.line}まで` : '開始局面';
    caption.textContent = where;
    board.setAttribute('aria-label', `盤面 ${where}`);
    description.textContent = describe(parsed, where);
    let text = shown === 0 ? game.startComment : move.comment;
    if (shown === last && game.end && game.end.comment) text = text ? `${text}\n${game.end.comment}` : game.end.comment;
    comment.textContent = text;
    comment.hidden = !text;
    items.forEach((made, index) => {
      if (index === shown) made.setAttribute('aria-current', 'step');
      else made.removeAttribute('aria-current');
    });
    first.disabled = previous.disabled = shown === 0;
    next.disabled = lastButton.disabled = shown === last;
    kento.href = kentoLink(game, shown);
    root.dataset.move = String(shown);
    root.dataset.sfen = sfen;
  }

  function keepInView(made) {
    const top = made.offsetTop; // the list is the buttons' offset parent
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + made.offsetHeight > list.scrollTop + list.clientHeight) list.scrollTop = top + made.offsetHeight - list.clientHeight;
  }

  // Goes to the position after `move` moves; at an end a step does nothing.
  function go(move) {
    const to = Math.max(0, Math.min(last, move));
    if (to === shown) return;
    shown = to;
    render();
    keepInView(items[shown]);
    // A step button that an end disabled would drop the focus out of the
    // view, and the keys with it.
    const active = root.getRootNode().activeElement;
    if (active && active.disabled) root.focus();
  }

  first.addEventListener('click', () => go(0));
  previous.addEventListener('click', () => go(shown - 1));
  next.addEventListener('click', () => go(shown + 1));
  lastButton.addEventListener('click', () => go(last));
  // A tap or click on the board's right half steps forward, on its left
  // half back.
  board.addEventListener('click', function (event) {
    const box = board.getBoundingClientRect();
    go(event.clientX >= box.left + box.width / 2 ? shown + 1 : shown - 1);
  });
  root.addEventListener('keydown', function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const steps = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
    if (event.key in steps) go(shown + steps[event.key]);
    else if (event.key === 'Home') go(0);
    else if (event.key === 'End') go(last);
    else if (event.key === 'Escape' && onClose) onClose();
    else return;
    event.preventDefault();
    event.stopPropagation();
  });

  parent.append(root);
  go(last);
  return root;
}
