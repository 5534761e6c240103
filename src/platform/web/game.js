// The game a record holds, as an independent reader reads it: tsshogi imports
// the record's text and replays every move with its own legality check from
// the start position the record names (平手, or its 手合割 line). What it
// reads is what the view shows, and the first line it cannot read or play
// is where the view stops.
import { InitialPositionType, Move, Position, RecordMetadataKey, importKIF } from 'tsshogi';

// A move line of the record: its number, the move, and its time in
// brackets when it has one.
const MOVE_LINE = /^\s*(\d+)\s+(.*?)(?:\s+\(\s*[\d:/ ]+\))?\s*$/;
const HANDICAP_LINE = /^手合割：(.*)$/;

// A comment's lines (tsshogi ends each with a line feed).
const commentText = (node) => (node.comment || '').replace(/\n+$/, '');

// The record's lines, with where its move section starts and each move
// line's index, number and text as written.
function recordLines(text) {
  const lines = text.split(/\r?\n/);
  let start = lines.findIndex((line) => line.startsWith('手数----'));
  if (start === -1) start = lines.findIndex((line) => MOVE_LINE.test(line));
  const moves = [];
  if (start !== -1) {
    for (let index = start; index < lines.length; ++index) {
      const found = MOVE_LINE.exec(lines[index]);
      if (found && !lines[index].startsWith('*')) moves.push({ index, number: Number(found[1]), text: found[2] });
    }
  }
  return { lines, moves };
}

// tsshogi's record of the lines before move line `count` (every move line
// when count is the number of them), or its error.
function importPart({ lines, moves }, count) {
  const end = count < moves.length ? moves[count].index : lines.length;
  return importKIF(lines.slice(0, end).join('\n'));
}

// The record of the longest part tsshogi reads, and the move line where it
// stops (or null): a line is read or not on its own, so the parts that are
// read are all those before the first line that is not.
function importReadable(parsed) {
  const whole = importPart(parsed, parsed.moves.length);
  if (!(whole instanceof Error)) return { record: whole, unread: null };
  let read = 0; // the parts of this many move lines are read...
  let unread = parsed.moves.length; // ...and those of this many are not
  while (unread - read > 1) {
    const middle = (read + unread) >> 1;
    if (importPart(parsed, middle) instanceof Error) unread = middle;
    else read = middle;
  }
  const record = importPart(parsed, read);
  return { record: record instanceof Error ? null : record, unread: parsed.moves[read] };
}

// The game: the players, the handicap line (or null), the positions from the
// start in SFEN (positions[k] after k moves, its move number k + 1), the
// moves (line: the record's move text; usi; to: the destination's
// {file, rank}; comment), the comment before the first move, the line that
// ends the game (投了 and the like, with its comment) or null, and the move
// line that could not be read or played ({number, line}) or null.
export function readGame(text) {
  const parsed = recordLines(text);
  const { record, unread } = importReadable(parsed);
  const game = {
    sente: '',
    gote: '',
    handicap: null,
    positions: [],
    moves: [],
    startComment: '',
    end: null,
    problem: null,
  };
  for (const line of parsed.lines) {
    const found = HANDICAP_LINE.exec(line);
    if (found) game.handicap = found[1];
  }
  const position = new Position();
  if (record) position.resetBySFEN(record.initialPosition.sfen);
  else position.reset(InitialPositionType.STANDARD);
  if (record) {
    game.sente = record.metadata.getStandardMetadata(RecordMetadataKey.BLACK_NAME) || '';
    game.gote = record.metadata.getStandardMetadata(RecordMetadataKey.WHITE_NAME) || '';
    game.startComment = commentText(record.first);
  }
  game.positions.push(position.getSFEN(1));
  // One node for each move line read, in order.
  const nodes = record ? record.moves.slice(1) : [];
  for (const [index, node] of nodes.entries()) {
    const line = parsed.moves[index];
    if (!(node.move instanceof Move)) {
      game.end = { line: line ? line.text : '', comment: commentText(node) };
      break;
    }
    if (!position.isValidMove(node.move) || !position.doMove(node.move)) {
      game.problem = { number: line ? line.number : node.ply, line: line ? line.text : '' };
      break;
    }
    game.moves.push({
      line: line ? line.text : '',
      usi: node.move.usi,
      to: { file: node.move.to.file, rank: node.move.to.rank },
      comment: commentText(node),
    });
    game.positions.push(position.getSFEN(game.moves.length + 1));
  }
  if (!game.problem && !game.end && unread) game.problem = { number: unread.number, line: unread.text };
  return game;
}
