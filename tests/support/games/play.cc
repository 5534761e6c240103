/*
 * Turns moves on the rules model into PlayedMove records and builds games from them. Describe
 * compares a move with the other pseudo-legal moves of the same position, and SetWords picks the
 * words when another piece with the same code could legally go there. RandomPlayer::Next draws a
 * move by weight and PlayMoves reads it from text; both describe the move on the board as it stood
 * and only then call Board::Play. The recapture flag depends on the move before, so moves have to
 * be described in order.
 */
#include "support/games/play.h"

#include <algorithm>

namespace fuzeki::games {
namespace {

// Rank and file differences as the side sees them: forward is -1, and its
// right is +1 (files count from the first player's right).
int OwnRankStep(const Move& move, Side side) {
  const int d = RankOf(move.to) - RankOf(move.from);
  return side == kSente ? d : -d;
}
// The sign is flipped for the first player so that a larger value is further right for either
// side: files 4 and 6 give that side -4 and -6, and file 4 is the right one.
int Rightness(int square, Side side) { return side == kSente ? -FileOf(square) : FileOf(square); }

Motion MotionOf(const Move& move, Side side) {
  const int d = OwnRankStep(move, side);
  return d < 0 ? Motion::kUp : d > 0 ? Motion::kBack : Motion::kSideways;
}

// Where the piece stands among `squares` (its own among them): the one
// furthest right or left, or neither.
Standing Extreme(int from, const std::vector<int>& squares, Side side) {
  // Both comparisons are strict, so another piece on the same file rules out right and left alike.
  bool right = true;
  bool left = true;
  for (const int square : squares) {
    if (square == from) continue;
    right = right && Rightness(from, side) > Rightness(square, side);
    left = left && Rightness(from, side) < Rightness(square, side);
  }
  return right ? Standing::kRight : left ? Standing::kLeft : Standing::kNone;
}

void SetWords(PlayedMove& played, const std::vector<int>& others) {
  const Move& move = played.move;
  const Side side = played.side;
  const Motion motion = MotionOf(move, side);
  std::vector<int> all = others;
  all.push_back(move.from);
  std::vector<int> sameMotion;
  for (const int from : all) {
    if (MotionOf({from, move.to}, side) == motion) sameMotion.push_back(from);
  }
  // A motion that no other candidate shares tells the piece apart without a standing.
  if (sameMotion.size() == 1) {
    played.motion = motion;
    return;
  }
  const int kind = KindOf(played.piece);
  const bool goldLike = IsPromoted(played.piece) ? kind != kBishop && kind != kRook
                                                 : kind == kGold || kind == kSilver;
  // Only one square lies directly behind the target, so this word needs no second one.
  if (goldLike && motion == Motion::kUp && FileOf(move.from) == FileOf(move.to) &&
      OwnRankStep(move, side) == -1) {
    played.standing = Standing::kStraight;
    return;
  }
  played.standing = Extreme(move.from, sameMotion, side);
  // The standing was judged among pieces with the same motion; where it fails among all
  // candidates, the motion is added. For a first player's gold going from 4i to 5h with others on
  // 6i and 4h, 4i is right of 6i but shares its file with 4h, so it gets both kRight and kUp.
  if (played.standing == Standing::kNone || Extreme(move.from, all, side) != played.standing) {
    played.motion = motion;
  }
}

}  // namespace

PlayedMove Describe(const Board& before, const Move& move, const std::vector<Move>& pseudoLegal,
                    const PlayedMove* previous) {
  PlayedMove played;
  played.move = move;
  played.side = before.ToMove();
  played.sameSquare = previous != nullptr && previous->move.to == move.to;
  if (move.IsDrop()) {
    played.piece = move.kind + (played.side == kGote ? kGoteCode : 0);
    return played;
  }
  played.piece = before.At(move.from);
  played.captured = before.At(move.to);
  std::vector<int> others;
  for (const Move& other : pseudoLegal) {
    if (other.IsDrop() || other.to != move.to) continue;
    if (other.from == move.from) {
      played.declined = played.declined || (other.promote && !move.promote);
    } else if (before.At(other.from) == played.piece &&
               std::find(others.begin(), others.end(), other.from) == others.end() &&
               before.IsLegal(other)) {
      others.push_back(other.from);
    }
  }
  if (!others.empty()) SetWords(played, others);
  return played;
}

RandomPlayer::RandomPlayer(std::uint64_t seed, Handicap handicap)
    : random_(seed), handicap_(handicap), board_(handicap) {}

void RandomPlayer::Restart() {
  // random_ keeps its state, so the next game goes on in the random sequence instead of repeating
  // the last one. last_ must be cleared, or a first move could count as a recapture.
  board_ = Board(handicap_);
  last_.reset();
}

// Captures, recaptures on the last square (written 同), promotions, declined
// promotions and drops are chosen far more often than a random choice would;
// only the chosen move is checked, and a move found illegal is not chosen
// again.
std::optional<PlayedMove> RandomPlayer::Next() {
  board_.PseudoLegalMoves(moves_);
  weights_.resize(moves_.size());
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < moves_.size(); ++i) {
    const Move& move = moves_[i];
    std::uint32_t weight = 1;
    if (move.IsDrop()) {
      weight += 3;
    } else {
      if (board_.At(move.to) != 0) weight += 6;
      // The piece that moved last stands here, so a recapture has the capture bonus too: 1 + 6 + 8
      // = 15, or 21 with a promotion.
      if (last_ && last_->move.to == move.to) weight += 8;
      if (move.promote) {
        weight += 6;
      } else if (i > 0 && moves_[i - 1].promote && moves_[i - 1].from == move.from &&
                 moves_[i - 1].to == move.to) {
        // Board::Add puts the promoting move directly before its unpromoted twin, so looking one
        // entry back is enough.
        weight += 4;
      }
    }
    weights_[i] = weight;
    total += weight;
  }
  while (total > 0) {
    // With weights 1, 4 and 7 and a draw of 5, taking off 1 and 4 leaves 0, which is below 7, so
    // the third move is chosen. Entries set to 0 are stepped over.
    std::uint32_t at = static_cast<std::uint32_t>(random_.Below(total));
    std::size_t i = 0;
    while (at >= weights_[i]) at -= weights_[i++];
    if (board_.IsLegal(moves_[i])) {
      PlayedMove played = Describe(board_, moves_[i], moves_, last_ ? &*last_ : nullptr);
      board_.Play(moves_[i]);
      last_ = played;
      return played;
    }
    // total must stay the sum of weights_, or the walk above could run past the end. When it
    // reaches 0, no legal move is left.
    total -= weights_[i];
    weights_[i] = 0;
  }
  return std::nullopt;
}

Game PlayRandom(std::uint64_t seed, int length, Handicap handicap) {
  RandomPlayer player(seed, handicap);
  Game game{handicap, {}, false};
  while (static_cast<int>(game.moves.size()) < length) {
    std::optional<PlayedMove> move = player.Next();
    if (!move) {
      game.noMoveLeft = true;
      break;
    }
    game.moves.push_back(*move);
  }
  return game;
}

Game PlayMoves(Handicap handicap, const std::vector<std::string>& usi) {
  Board board(handicap);
  Game game{handicap, {}, false};
  std::vector<Move> pseudoLegal;
  for (const std::string& text : usi) {
    const std::string where = "move " + std::to_string(game.moves.size() + 1) + " (" + text + ")";
    const std::optional<Move> move = ParseUsi(text);
    if (!move) throw IllegalMove(where + ": not a USI move");
    board.PseudoLegalMoves(pseudoLegal);
    // IsLegal plays the move unchecked, so the move has to be found in the pseudo-legal list
    // first.
    if (std::find(pseudoLegal.begin(), pseudoLegal.end(), *move) == pseudoLegal.end() ||
        !board.IsLegal(*move)) {
      throw IllegalMove(where + ": not legal here");
    }
    game.moves.push_back(
        Describe(board, *move, pseudoLegal, game.moves.empty() ? nullptr : &game.moves.back()));
    board.Play(*move);
  }
  game.noMoveLeft = !board.HasLegalMove();
  return game;
}

}  // namespace fuzeki::games
