/*
 * Generates, checks and plays shogi moves on a 9 by 9 board, and converts positions and moves to
 * and from SFEN and USI text. Movement is held as data: kMovements gives a piece's steps and
 * slides as bits over kVectors, and Oriented turns the vectors round for the second player.
 * PseudoLegalMoves lists what the tables and the placing rules allow; IsLegal then plays a
 * candidate on a copy and looks at the mover's king. Play itself checks nothing, so a move from
 * elsewhere has to pass IsLegalMove, or the pseudo-legal list and IsLegal, first.
 */
#include "support/games/rules.h"

#include <utility>

namespace fuzeki::games {
namespace {

struct Vector {
  int file;
  int rank;  // towards the other side is -1 for the first player
};
// The steps a piece can take, for the first player: the eight neighbours,
// then the two knight's jumps. A slide goes any distance along one of the
// first eight.
constexpr std::array<Vector, 10> kVectors = {
    {{0, -1}, {-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}, {-1, -2}, {1, -2}}};

// Bits 8 and 9, the knight's jumps, have a meaning in `steps` only, since slides are scanned for i
// below 8.
struct Movement {
  unsigned steps;   // bit i: the step kVectors[i]
  unsigned slides;  // bit i: the slide along kVectors[i]
};
// Bits 0 to 4 and 6: the three squares in front, both sides and straight back. Reordering kVectors
// would change the meaning of every mask here.
constexpr unsigned kGoldSteps = 0b1011111;
// Bits 1, 2, 5 and 7, the vectors in which file and rank both change; kOrthogonals has the other
// four of the first eight.
constexpr unsigned kDiagonals = 0b10100110;
constexpr unsigned kOrthogonals = 0b1011001;
// By code & 15: 1-8 the unpromoted kinds, 9-12 the promoted small pieces
// (they move as gold), 14 the horse, 15 the dragon.
constexpr std::array<Movement, 16> kMovements = {{
    {0, 0},
    {0b1, 0},                    // pawn
    {0, 0b1},                    // lance
    {0b1100000000, 0},           // knight
    {0b10100111, 0},             // silver
    {kGoldSteps, 0},             // gold
    {0, kDiagonals},             // bishop
    {0, kOrthogonals},           // rook
    {0b11111111, 0},             // king
    {kGoldSteps, 0},             // promoted pawn
    {kGoldSteps, 0},             // promoted lance
    {kGoldSteps, 0},             // promoted knight
    {kGoldSteps, 0},             // promoted silver
    {0, 0},                      // (no promoted gold)
    {kOrthogonals, kDiagonals},  // horse
    {kDiagonals, kOrthogonals},  // dragon
}};

// The vector as the side sees it: the second player's forward is +1.
constexpr Vector Oriented(int i, Side side) {
  return side == kSente ? kVectors[i] : Vector{-kVectors[i].file, -kVectors[i].rank};
}

// The square `n` steps of `v` from `square`, or -1 off the board.
constexpr int Step(int square, Vector v, int n = 1) {
  // File and rank are tested apart because the index alone would wrap: one step past rank 9 of
  // file 1 is index 9, which is rank 1 of file 2.
  const int file = FileOf(square) + v.file * n;
  const int rank = RankOf(square) + v.rank * n;
  return file < 1 || file > 9 || rank < 1 || rank > 9 ? -1 : SquareAt(file, rank);
}

// The rank as the side counts it: 1 is the other side's back rank.
constexpr int OwnRank(int square, Side side) {
  // Ranks 7 to 9 come out as 3 to 1 for the second player, so one comparison with 3 finds the
  // promotion zone of either side.
  return side == kSente ? RankOf(square) : 10 - RankOf(square);
}

// How many ranks in front of the back rank a piece of this kind needs to move
// again: pawns and lances need one, knights two.
constexpr int NeededRanks(int kind) {
  return kind == kKnight ? 2 : kind == kPawn || kind == kLance ? 1 : 0;
}

constexpr int Code(int kind, Side side) { return kind + (side == kGote ? kGoteCode : 0); }

// The squares (file, rank) a handicap leaves empty, in the order of the list:
// each handicap from 四枚落ち on takes the one before it and two more.
std::vector<std::pair<int, int>> LeftOut(Handicap handicap) {
  switch (handicap) {
    case Handicap::kNone:
      return {};
    case Handicap::kLance:
      return {{1, 1}};
    case Handicap::kRightLance:
      return {{9, 1}};
    case Handicap::kBishop:
      return {{2, 2}};
    case Handicap::kRook:
      return {{8, 2}};
    case Handicap::kRookLance:
      return {{8, 2}, {1, 1}};
    case Handicap::kTwoPieces:
      return {{8, 2}, {2, 2}};
    case Handicap::kFourPieces:
      return {{8, 2}, {2, 2}, {1, 1}, {9, 1}};
    case Handicap::kSixPieces:
      return {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1}, {8, 1}};
    case Handicap::kEightPieces:
      return {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1}, {8, 1}, {3, 1}, {7, 1}};
    case Handicap::kTenPieces:
      return {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1}, {8, 1}, {3, 1}, {7, 1}, {4, 1}, {6, 1}};
  }
  return {};
}

// Indexed by the Handicap value, and HandicapNamed casts the index back, so the order must follow
// the enum.
constexpr std::array<std::string_view, 11> kHandicapNames = {
    "",         "香落ち",   "右香落ち", "角落ち",   "飛車落ち", "飛香落ち",
    "二枚落ち", "四枚落ち", "六枚落ち", "八枚落ち", "十枚落ち"};

// The letter of a kind is at index kind - 1; the SFEN and USI code reads and writes pieces by this
// order.
constexpr std::string_view kSfenLetters = "PLNSGBRK";

}  // namespace

std::string_view HandicapName(Handicap handicap) {
  return kHandicapNames[static_cast<std::size_t>(handicap)];
}

std::optional<Handicap> HandicapNamed(std::string_view name) {
  if (name == "even" || name == "平手") return Handicap::kNone;
  // Starts at 1 because the even start is matched by its own two names above.
  for (std::size_t i = 1; i < kHandicapNames.size(); ++i) {
    if (kHandicapNames[i] == name) return static_cast<Handicap>(i);
  }
  return std::nullopt;
}

Board::Board(Handicap handicap) {
  // The row reads the same from both ends, so one index serves both sides.
  static constexpr std::array<int, 9> kBackRank = {kLance, kKnight, kSilver, kGold, kKing,
                                                   kGold,  kSilver, kKnight, kLance};
  for (int file = 1; file <= 9; ++file) {
    cells_[SquareAt(file, 9)] = static_cast<std::int8_t>(kBackRank[file - 1]);
    cells_[SquareAt(file, 7)] = kPawn;
    cells_[SquareAt(file, 3)] = kPawn + kGoteCode;
    cells_[SquareAt(file, 1)] = static_cast<std::int8_t>(kBackRank[file - 1] + kGoteCode);
  }
  cells_[SquareAt(8, 8)] = kBishop;
  cells_[SquareAt(2, 8)] = kRook;
  cells_[SquareAt(2, 2)] = kBishop + kGoteCode;
  cells_[SquareAt(8, 2)] = kRook + kGoteCode;
  for (const auto& [file, rank] : LeftOut(handicap)) cells_[SquareAt(file, rank)] = 0;
  toMove_ = handicap == Handicap::kNone ? kSente : kGote;
}

// Reads the fields from left to right and gives up at the first that does not parse. Only the form
// is checked, not whether the position could arise, and what follows the hands, such as a move
// number, is not read.
std::optional<Board> Board::FromSfen(std::string_view sfen) {
  Board board;
  board.cells_ = {};
  // The next file to fill, running down from 9; 0 means that the rank is complete. In "4k4" it
  // goes 9, 5, 4, 0.
  int file = 9;
  int rank = 1;
  std::size_t i = 0;
  // Returns 0 for no such piece: an unknown letter, or a promoted gold or king. "+p" gives 0 + 1 +
  // 8 + 16 = 25.
  const auto code = [](char c, bool promoted) -> int {
    const bool gote = c >= 'a' && c <= 'z';
    const std::size_t kind = kSfenLetters.find(gote ? static_cast<char>(c - 'a' + 'A') : c);
    if (kind == std::string_view::npos || (promoted && (kind == kGold - 1 || kind == kKing - 1))) {
      return 0;
    }
    return static_cast<int>(kind) + 1 + (promoted ? kPromoted : 0) + (gote ? kGoteCode : 0);
  };
  for (; i < sfen.size() && sfen[i] != ' '; ++i) {
    const char c = sfen[i];
    if (c == '/') {
      if (file != 0 || ++rank > 9) return std::nullopt;
      file = 9;
    } else if (c >= '1' && c <= '9') {
      file -= c - '0';
      if (file < 0) return std::nullopt;
    } else {
      const bool promoted = c == '+';
      if (promoted && ++i == sfen.size()) return std::nullopt;
      const int piece = code(sfen[i], promoted);
      if (piece == 0 || file < 1) return std::nullopt;
      board.cells_[SquareAt(file--, rank)] = static_cast<std::int8_t>(piece);
    }
  }
  // At the end of the input substr returns a shorter text, so a position cut off here fails the
  // comparison and sfen[i + 1] below is known to exist.
  if (file != 0 || rank != 9 || (sfen.substr(i, 3) != " b " && sfen.substr(i, 3) != " w ")) {
    return std::nullopt;
  }
  board.toMove_ = sfen[i + 1] == 'b' ? kSente : kGote;
  int count = 0;
  for (i += 3; i < sfen.size() && sfen[i] != ' ' && sfen[i] != '-'; ++i) {
    if (sfen[i] >= '0' && sfen[i] <= '9') {
      count = count * 10 + sfen[i] - '0';
      continue;
    }
    const int piece = code(sfen[i], false);
    if (piece == 0 || KindOf(piece) == kKing) return std::nullopt;
    // A letter without a count means one piece: "2Pb" gives the first player two pawns and the
    // second a bishop. The count is then reset so that it does not carry over to the next letter.
    board.hands_[SideOf(piece)][KindOf(piece)] = static_cast<std::int8_t>(count == 0 ? 1 : count);
    count = 0;
  }
  return board;
}

// Searches backwards from the square: a piece attacks it along vector i if it stands one such
// vector back and has bit i. For 5d and the first player's vector 0, (0, -1), the step back is 5e,
// where a pawn would attack.
bool Board::Attacked(int square, Side by) const {
  for (int i = 0; i < 10; ++i) {
    const int from = Step(square, Oriented(i, by), -1);
    if (from < 0) continue;
    const int code = cells_[from];
    if (code != 0 && SideOf(code) == by && (kMovements[code & 15].steps >> i & 1)) return true;
  }
  // The first piece met on a line ends it, whichever side owns it, since it blocks all that stand
  // behind.
  for (int i = 0; i < 8; ++i) {
    const Vector v = Oriented(i, by);
    for (int n = 1;; ++n) {
      const int from = Step(square, v, -n);
      if (from < 0) break;
      const int code = cells_[from];
      if (code == 0) continue;
      if (SideOf(code) == by && (kMovements[code & 15].slides >> i & 1)) return true;
      break;
    }
  }
  return false;
}

bool Board::InCheck(Side side) const {
  const int king = Code(kKing, side);
  for (int square = 0; square < 81; ++square) {
    if (cells_[square] == king) return Attacked(square, side == kSente ? kGote : kSente);
  }
  return false;  // no king: nothing to defend
}

// Ranks are counted for toMove_, so the piece must belong to the side to move. The promoting move
// has to go in first: RandomPlayer::Next recognises a declined promotion by that order.
void Board::Add(std::vector<Move>& moves, int from, int to, int code) const {
  const int kind = KindOf(code);
  // Starting in the last three ranks counts as much as ending there, so a piece leaving the zone
  // may promote too.
  const bool canPromote = !IsPromoted(code) && kind != kGold && kind != kKing &&
                          (OwnRank(from, toMove_) <= 3 || OwnRank(to, toMove_) <= 3);
  if (canPromote) moves.push_back({from, to, 0, true});
  // A promoted piece passes kind 0 and needs no rank ahead. For a knight arriving on its own rank
  // 2 the test is 2 > 2, which fails, so only the promoting move is listed.
  if (OwnRank(to, toMove_) > NeededRanks(IsPromoted(code) ? 0 : kind)) {
    moves.push_back({from, to, 0, false});
  }
}

void Board::PseudoLegalMoves(std::vector<Move>& moves) const {
  moves.clear();
  const Side side = toMove_;
  // Filled by the board scan and read by the drops, so the scan must be finished first. A promoted
  // pawn has another code and does not block its file.
  std::array<bool, 10> pawnOnFile{};
  for (int from = 0; from < 81; ++from) {
    const int code = cells_[from];
    if (code == 0 || SideOf(code) != side) continue;
    if (code == Code(kPawn, side)) pawnOnFile[FileOf(from)] = true;
    const Movement& movement = kMovements[code & 15];
    for (int i = 0; i < 10; ++i) {
      if (!(movement.steps >> i & 1)) continue;
      const int to = Step(from, Oriented(i, side));
      if (to < 0 || (cells_[to] != 0 && SideOf(cells_[to]) == side)) continue;
      Add(moves, from, to, code);
    }
    for (int i = 0; i < 8; ++i) {
      if (!(movement.slides >> i & 1)) continue;
      const Vector v = Oriented(i, side);
      for (int n = 1;; ++n) {
        const int to = Step(from, v, n);
        // A slide stops before an own piece but on an enemy one, which the move captures.
        if (to < 0 || (cells_[to] != 0 && SideOf(cells_[to]) == side)) break;
        Add(moves, from, to, code);
        if (cells_[to] != 0) break;
      }
    }
  }
  for (int kind = kPawn; kind <= kRook; ++kind) {
    if (hands_[side][kind] == 0) continue;
    for (int to = 0; to < 81; ++to) {
      if (cells_[to] != 0 || OwnRank(to, side) <= NeededRanks(kind)) continue;
      if (kind == kPawn && pawnOnFile[FileOf(to)]) continue;
      moves.push_back({-1, to, kind, false});
    }
  }
}

// Passes the turn and keeps nothing to undo the move with, so IsLegal and GivesPawnDropMate try
// moves on a copy.
int Board::Play(const Move& move) {
  const Side side = toMove_;
  int captured = 0;
  if (move.IsDrop()) {
    --hands_[side][move.kind];
    cells_[move.to] = static_cast<std::int8_t>(Code(move.kind, side));
  } else {
    captured = cells_[move.to];
    // KindOf drops side and promotion: a promoted pawn of the second player, code 25, goes to the
    // hand as kind 1.
    if (captured != 0) ++hands_[side][KindOf(captured)];
    cells_[move.to] = static_cast<std::int8_t>(cells_[move.from] + (move.promote ? kPromoted : 0));
    cells_[move.from] = 0;
  }
  toMove_ = side == kSente ? kGote : kSente;
  return captured;
}

// A dropped pawn attacks only the square ahead of it, so unless the enemy king is there the drop
// gives no check and the search for replies is not needed.
bool Board::GivesPawnDropMate(const Move& move) const {
  const Side other = toMove_ == kSente ? kGote : kSente;
  const int ahead = Step(move.to, Oriented(0, toMove_));
  if (ahead < 0 || cells_[ahead] != Code(kKing, other)) return false;
  Board after = *this;
  after.Play(move);
  // The replies go through IsLegal as well, but this does not nest further: no drop can take the
  // pawn beside the king, so a pawn drop in reply fails the check test before it would get here.
  return !after.HasLegalMove();
}

bool Board::IsLegal(const Move& move) const {
  Board after = *this;
  after.Play(move);
  // Play has passed the turn in `after`, so the mover is read from this board.
  if (after.InCheck(toMove_)) return false;
  return !(move.IsDrop() && move.kind == kPawn && GivesPawnDropMate(move));
}

bool Board::IsLegalMove(const Move& move) const {
  std::vector<Move> moves;
  PseudoLegalMoves(moves);
  for (const Move& candidate : moves) {
    if (candidate == move) return IsLegal(move);
  }
  return false;
}

std::vector<Move> Board::LegalMoves() const {
  std::vector<Move> moves;
  PseudoLegalMoves(moves);
  std::erase_if(moves, [this](const Move& move) { return !IsLegal(move); });
  return moves;
}

// Stops at the first legal move, where LegalMoves would test each candidate.
bool Board::HasLegalMove() const {
  std::vector<Move> moves;
  PseudoLegalMoves(moves);
  for (const Move& move : moves) {
    if (IsLegal(move)) return true;
  }
  return false;
}

std::string Board::Sfen(int moveNumber) const {
  std::string sfen;
  for (int rank = 1; rank <= 9; ++rank) {
    int empty = 0;
    // SFEN writes a rank from file 9 down to file 1: the second rank of the even start becomes
    // "1r5b1".
    for (int file = 9; file >= 1; --file) {
      const int code = cells_[SquareAt(file, rank)];
      if (code == 0) {
        ++empty;
        continue;
      }
      if (empty > 0) sfen += static_cast<char>('0' + empty);
      empty = 0;
      if (IsPromoted(code)) sfen += '+';
      const char letter = kSfenLetters[KindOf(code) - 1];
      sfen += SideOf(code) == kSente ? letter : static_cast<char>(letter - 'A' + 'a');
    }
    // Empty squares at the end of a rank have no piece after them to write out their count.
    if (empty > 0) sfen += static_cast<char>('0' + empty);
    if (rank < 9) sfen += '/';
  }
  sfen += toMove_ == kSente ? " b " : " w ";
  std::string hands;
  for (const Side side : {kSente, kGote}) {
    for (const int kind : {kRook, kBishop, kGold, kSilver, kKnight, kLance, kPawn}) {
      const int count = hands_[side][kind];
      if (count == 0) continue;
      if (count > 1) hands += std::to_string(count);
      const char letter = kSfenLetters[kind - 1];
      hands += side == kSente ? letter : static_cast<char>(letter - 'A' + 'a');
    }
  }
  sfen += hands.empty() ? "-" : hands;
  return sfen + " " + std::to_string(moveNumber);
}

std::string UsiText(const Move& move) {
  const auto square = [](int s) {
    return std::string{static_cast<char>('0' + FileOf(s)), static_cast<char>('a' + RankOf(s) - 1)};
  };
  // The letter is a capital for either side, as the text does not say who moves.
  if (move.IsDrop()) return std::string{kSfenLetters[move.kind - 1], '*'} + square(move.to);
  return square(move.from) + square(move.to) + (move.promote ? "+" : "");
}

// Checks the form only; whether the move fits a position is left to the caller. "8h2b+" becomes
// from 70, to 10, with promote set.
std::optional<Move> ParseUsi(std::string_view text) {
  const auto square = [](std::string_view s) -> int {
    if (s.size() != 2 || s[0] < '1' || s[0] > '9' || s[1] < 'a' || s[1] > 'i') return -1;
    return SquareAt(s[0] - '0', s[1] - 'a' + 1);
  };
  Move move;
  if (text.size() == 4 && text[1] == '*') {
    const std::size_t kind = kSfenLetters.find(text[0]);
    // The king is the last letter, at index 7, and is never in a hand to be dropped.
    if (kind == std::string_view::npos || kind >= kKing - 1) return std::nullopt;
    move.kind = static_cast<int>(kind) + 1;
    move.to = square(text.substr(2));
    return move.to < 0 ? std::nullopt : std::optional<Move>(move);
  }
  if (text.size() == 5 && text[4] == '+') {
    move.promote = true;
    // Without the plus sign both forms of a board move have four characters and share the code
    // below.
    text.remove_suffix(1);
  }
  if (text.size() != 4) return std::nullopt;
  move.from = square(text.substr(0, 2));
  move.to = square(text.substr(2));
  if (move.from < 0 || move.to < 0) return std::nullopt;
  return move;
}

}  // namespace fuzeki::games
