/*
 * Tests the players that make games for the other tests. Random games are replayed move by move on
 * a separate Board, which judges legality and confirms what each PlayedMove says about side,
 * capture and repeated square. Given move lists must play through or throw IllegalMove with the
 * number and text of the first bad move. The last test hands Describe a position and its
 * pseudo-legal moves and checks the words that set a piece apart from others able to reach the
 * same square.
 */
#include "support/games/play.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fuzeki::games {
namespace {

// Every random game, replayed on a fresh board, is made of legal moves (the
// full check, not the one the player makes), and it stops short of its
// length only where the side to move has none.
TEST(PlayTest, RandomGamesAreLegalAndEndOnlyWhereNoMoveIsLeft) {
  // These totals run over all the games. They make sure that the checks in the loop have met
  // enough moves of each sort to mean something.
  int mates = 0;
  int captures = 0;
  int promotions = 0;
  int declined = 0;
  int drops = 0;
  int same = 0;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    // Each seed plays an even game and one with a handicap that changes with the seed, which makes
    // 60 games of at most 300 moves.
    for (const Handicap handicap : {Handicap::kNone, kHandicaps[seed % kHandicaps.size()]}) {
      const Game game = PlayRandom(seed, 300, handicap);
      Board board(handicap);
      // Null before the first move, which therefore can never count as a move to the same square.
      // Later it points into game.moves, which stays unchanged during the loop.
      const PlayedMove* previous = nullptr;
      for (const PlayedMove& played : game.moves) {
        // The test stops at an illegal move, because the boards after it would no longer tell
        // anything about the game.
        ASSERT_TRUE(board.IsLegalMove(played.move))
            << "seed " << seed << ": " << UsiText(played.move);
        EXPECT_EQ(played.side, board.ToMove());
        EXPECT_EQ(played.sameSquare, previous != nullptr && previous->move.to == played.move.to);
        // The board must be read before Play, while the piece to be taken still stands on the
        // target square. A drop takes nothing and has to say 0.
        EXPECT_EQ(played.captured, played.move.IsDrop() ? 0 : board.At(played.move.to));
        captures += played.captured != 0;
        promotions += played.move.promote;
        declined += played.declined;
        drops += played.move.IsDrop();
        same += played.sameSquare;
        board.Play(played.move);
        previous = &played;
      }
      // The flag must match the final board in both directions. A game whose 300th move happens to
      // be mate still has to set it.
      EXPECT_EQ(game.noMoveLeft, !board.HasLegalMove()) << "seed " << seed;
      EXPECT_TRUE(game.noMoveLeft || game.moves.size() == 300) << "seed " << seed;
      mates += game.noMoveLeft;
    }
  }
  // The weights make each of these common, not rare.
  EXPECT_GT(mates, 0);
  EXPECT_GT(captures, 1000);
  EXPECT_GT(promotions, 100);
  EXPECT_GT(declined, 50);
  EXPECT_GT(drops, 500);
  EXPECT_GT(same, 100);
}

TEST(PlayTest, TheSameSeedPlaysTheSameGame) {
  const Game a = PlayRandom(7, 200, Handicap::kBishop);
  const Game b = PlayRandom(7, 200, Handicap::kBishop);
  ASSERT_EQ(a.moves.size(), b.moves.size());
  for (std::size_t i = 0; i < a.moves.size(); ++i) EXPECT_EQ(a.moves[i].move, b.moves[i].move);
  const Game other = PlayRandom(8, 200, Handicap::kBishop);
  bool differs = other.moves.size() != a.moves.size();
  // Moves are compared only when both games have the same length, so the index fits both lists.
  // The loop ends at the first difference.
  for (std::size_t i = 0; !differs && i < a.moves.size(); ++i) {
    differs = a.moves[i].move != other.moves[i].move;
  }
  EXPECT_TRUE(differs);
}

TEST(PlayTest, PlaysAGivenMoveListAndNamesTheFirstIllegalMove) {
  const Game game = PlayMoves(Handicap::kNone, {"7g7f", "3c3d", "8h2b+", "3a2b", "B*4e"});
  ASSERT_EQ(game.moves.size(), 5u);
  EXPECT_TRUE(game.moves[2].move.promote);
  // The captured code is that of the piece as it stood on the board: a horse, still marked
  // promoted. It carries no kGoteCode, as it belonged to the first player.
  EXPECT_EQ(game.moves[3].captured, kBishop + kPromoted);
  EXPECT_TRUE(game.moves[3].sameSquare);
  EXPECT_TRUE(game.moves[4].move.IsDrop());
  EXPECT_FALSE(game.noMoveLeft);

  // Moves are numbered from 1. The refused ones are a pawn going two squares, a drop with an empty
  // hand, a rook blocked by its own pawn, a promotion outside the zone and the wrong side
  // starting. Text that cannot be parsed gets a message of its own.
  const struct {
    Handicap handicap;
    std::vector<std::string> moves;
    const char* message;
  } cases[] = {
      {Handicap::kNone, {"7g7e"}, "move 1 (7g7e): not legal here"},
      {Handicap::kNone, {"7g7f", "P*5e"}, "move 2 (P*5e): not legal here"},
      {Handicap::kNone, {"7g7f", "3c3d", "2h2c"}, "move 3 (2h2c): not legal here"},
      {Handicap::kNone, {"7g7f", "3c3d", "7f7e+"}, "move 3 (7f7e+): not legal here"},
      {Handicap::kBishop,
       {"7g7f"},
       "move 1 (7g7f): not legal here"},  // the second player moves first
      {Handicap::kNone, {"7g7f", "x"}, "move 2 (x): not a USI move"},
  };
  for (const auto& c : cases) {
    try {
      PlayMoves(c.handicap, c.moves);
      // Reached only when PlayMoves returns without throwing, which would otherwise pass
      // unnoticed.
      ADD_FAILURE() << c.message << ": played";
    } catch (const IllegalMove& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// The KI2 words of a move on a known position: Standing, then Motion.
TEST(PlayTest, FindsTheWordsThatTellTwoPiecesApart) {
  // Motion is tried where it settles the matter, and Standing is added when pieces still share it.
  // With golds on 6i, 4i and 4h, the move 4i5h goes up, which rules out 4h but not 6i, so it needs
  // 右 as well as 上. Left and right are seen from the mover, so for the second player the gold on
  // file 4 is left of the one on file 6.
  const struct {
    const char* name;
    const char* sfen;
    const char* usi;
    Standing standing;
    Motion motion;
  } cases[] = {
      {"the only piece that goes there",
       "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "7g7f", Standing::kNone,
       Motion::kNone},
      {"two golds up to 5八: the left one",
       "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "6i5h", Standing::kLeft,
       Motion::kNone},
      {"two golds up to 5八: the right one",
       "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "4i5h", Standing::kRight,
       Motion::kNone},
      {"the second player's left is towards file 1", "3gkg3/9/9/9/9/9/9/9/4K4 w - 1", "4a5b",
       Standing::kLeft, Motion::kNone},
      {"one gold up, one sideways: 上", "4k4/9/9/9/9/9/9/3G5/4KG3 b - 1", "4i5h", Standing::kNone,
       Motion::kUp},
      {"one gold up, one sideways: 寄", "4k4/9/9/9/9/9/9/3G5/4KG3 b - 1", "6h5h", Standing::kNone,
       Motion::kSideways},
      {"a silver straight up beside one from the side: 直", "4k4/9/9/9/9/9/9/9/3SS4 b - 1", "5i5h",
       Standing::kStraight, Motion::kNone},
      {"a silver back: 引", "4k4/9/9/9/9/3S5/9/4S4/8K b - 1", "6f5g", Standing::kNone,
       Motion::kBack},
      {"three golds, the right one of two going up: 右上", "4k4/9/9/9/9/9/9/5G3/3G1G2K b - 1",
       "4i5h", Standing::kRight, Motion::kUp},
      {"two dragons, the other one blocked", "4k4/9/9/9/9/9/9/9/+R3K3+R b - 1", "9i8i",
       Standing::kNone, Motion::kNone},
      {"two dragons on one rank", "4k4/9/9/+R7+R/9/9/9/9/4K4 b - 1", "9d8d", Standing::kLeft,
       Motion::kNone},
  };
  for (const auto& c : cases) {
    const Board board = Board::FromSfen(c.sfen).value();
    std::vector<Move> moves;
    // Describe looks for rival pieces in this list. A piece that is blocked has no move to the
    // square there, so it calls for no extra word: the king on 5i keeps the dragon on 1i from
    // reaching 8i.
    board.PseudoLegalMoves(moves);
    // The null pointer stands for no previous move; these cases are about the words alone.
    const PlayedMove played = Describe(board, ParseUsi(c.usi).value(), moves, nullptr);
    EXPECT_EQ(played.standing, c.standing) << c.name;
    EXPECT_EQ(played.motion, c.motion) << c.name;
  }
}

}  // namespace
}  // namespace fuzeki::games
