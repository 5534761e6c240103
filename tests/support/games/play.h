// Games played on the rules model: random legal games from a seed, weighted
// towards the moves whose texts are worth testing (captures, recaptures on
// the last square, promotions taken and declined, drops), and games of a
// given move list, each move checked.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/games/rules.h"
#include "support/random.h"

namespace fuzeki::games {

// The KI2 words that tell the moving piece from another of its kind that
// could go to the same square: where it stands among them, then how it
// moves.
enum class Standing { kNone, kRight, kLeft, kStraight };  // 右 左 直
enum class Motion { kNone, kUp, kBack, kSideways };       // 上 引 寄

struct PlayedMove {
  Move move;
  Side side = kSente;
  int piece = 0;            // the moving piece's code before the move
  int captured = 0;         // the captured piece's code, 0 for none
  bool declined = false;    // it could have promoted and did not
  bool sameSquare = false;  // it went where the move before it went (同)
  Standing standing = Standing::kNone;
  Motion motion = Motion::kNone;
};

struct Game {
  Handicap handicap = Handicap::kNone;
  std::vector<PlayedMove> moves;
  bool noMoveLeft = false;  // it ended because the side to move had none
};

// Describes `move` on `before`, which it is legal on; `previous` is the move
// before it, if any. `pseudoLegal` is before's PseudoLegalMoves.
PlayedMove Describe(const Board& before, const Move& move, const std::vector<Move>& pseudoLegal,
                    const PlayedMove* previous);

// Plays random legal moves one at a time.
class RandomPlayer {
 public:
  RandomPlayer(std::uint64_t seed, Handicap handicap);

  const Board& board() const { return board_; }
  // The next move, played; nothing when the side to move has no legal move.
  std::optional<PlayedMove> Next();
  // Starts again from the start it was made with.
  void Restart();

 private:
  testing::Random random_;
  Handicap handicap_;
  Board board_;
  std::optional<PlayedMove> last_;
  std::vector<Move> moves_;
  std::vector<std::uint32_t> weights_;
};

// A random game of at most `length` moves.
Game PlayRandom(std::uint64_t seed, int length, Handicap handicap);

struct IllegalMove : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The game of the moves (USI) given; throws IllegalMove naming the first
// move that is not legal where it is played.
Game PlayMoves(Handicap handicap, const std::vector<std::string>& usi);

}  // namespace fuzeki::games
