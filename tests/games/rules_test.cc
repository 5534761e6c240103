/*
 * Tests the shogi rules that the game makers rely on. Positions come from SFEN text, from a
 * handicap or from playing USI moves, and the legal moves found there are counted, searched for
 * single moves or followed as a tree. Since LegalMoves, HasLegalMove and IsLegalMove answer
 * related questions, they are checked against the same positions and must agree. The remaining
 * tests cover check, the handicap starts, captures and hands, and the reading and writing of both
 * notations.
 */
#include "support/games/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fuzeki::games {
namespace {

// Text that cannot be read is recorded as a failure, and the even start is returned in its place,
// so the test can go on to its other cases without reading an empty optional.
Board FromSfen(const std::string& sfen) {
  const std::optional<Board> board = Board::FromSfen(sfen);
  EXPECT_TRUE(board.has_value()) << sfen;
  return board.value_or(Board());
}

// Uses EXPECT, since gtest's ASSERT macros only work in functions that return void. A move that
// does not parse is reported and skipped, so the board returned may then lack it.
Board AfterMoves(Handicap handicap, const std::vector<std::string>& usi) {
  Board board(handicap);
  for (const std::string& text : usi) {
    const std::optional<Move> move = ParseUsi(text);
    EXPECT_TRUE(move && board.IsLegalMove(*move)) << text;
    if (move) board.Play(*move);
  }
  return board;
}

// Looks the move up in the generated list. Promotion is part of a move's identity, so 5b5a and
// 5b5a+ are searched for separately. The USI text must be well formed, as value() throws
// otherwise.
bool Allows(const Board& board, const std::string& usi) {
  const std::vector<Move> moves = board.LegalMoves();
  return std::find(moves.begin(), moves.end(), ParseUsi(usi).value()) != moves.end();
}

// Counts of legal moves, the even start's 30 and the others worked out by
// hand or read from tsshogi's move generator on the same positions.
struct CountCase {
  const char* name;
  Board board;
  std::size_t legalMoves;
};

TEST(RulesTest, CountsTheLegalMovesOfKnownPositions) {
  // Some counts are easy to redo. With a king on 5i, a pawn on 5g and one in hand there are 5 king
  // moves, 1 pawn move and 8 files times 8 ranks of drops: 70. With the knight on 3c and the lance
  // on 9g there are 5 king moves, 2 forced knight promotions, 3 plain lance moves, 4 on ranks 3
  // and 2 with and without promotion, and 1 forced promotion on rank 1: 15.
  const CountCase cases[] = {
      {"the even start", Board(), 30},
      {"香落ち: the bishop may go to 1一", Board(Handicap::kLance), 30},
      {"右香落ち", Board(Handicap::kRightLance), 29},
      {"角落ち: the rook and a silver reach 2二", Board(Handicap::kBishop), 33},
      {"飛車落ち", Board(Handicap::kRook), 25},
      {"飛香落ち", Board(Handicap::kRookLance), 25},
      {"二枚落ち", Board(Handicap::kTwoPieces), 26},
      {"四枚落ち", Board(Handicap::kFourPieces), 24},
      {"六枚落ち", Board(Handicap::kSixPieces), 24},
      {"八枚落ち", Board(Handicap::kEightPieces), 20},
      {"十枚落ち", Board(Handicap::kTenPieces), 14},
      {"after 7g7f 3c3d", AfterMoves(Handicap::kNone, {"7g7f", "3c3d"}), 39},
      {"bishops exchanged: a bishop in hand",
       AfterMoves(Handicap::kNone, {"7g7f", "3c3d", "8h2b+", "3a2b"}), 77},
      {"the second player after a bishop drop",
       AfterMoves(Handicap::kNone, {"7g7f", "3c3d", "8h2b+", "3a2b", "B*4e"}), 74},
      {"rooks exchanged on 8筋 and a pawn dropped: rook, bishop and pawns",
       AfterMoves(Handicap::kNone, {"2g2f", "8c8d", "2f2e", "8d8e", "2e2d", "2c2d", "2h2d", "8e8f",
                                    "8g8f", "8b8f", "P*8g"}),
       46},
      {"a pawn in hand: no drop on its pawn's file, none on rank 1",
       FromSfen("4k4/9/9/9/9/9/4P4/9/4K4 b P 1"), 70},
      {"a pawn on rank 2 must promote", FromSfen("k8/4P4/9/9/9/9/9/9/4K4 b - 1"), 6},
      {"a knight and a lance near the last ranks", FromSfen("8k/9/6N2/9/9/9/L8/9/4K4 b - 1"), 15},
      {"in check by a rook: the king steps aside or takes it",
       FromSfen("4k4/9/9/9/9/9/9/4r4/4K4 b - 1"), 3},
      {"mate: nothing to move", FromSfen("4k4/4G4/4P4/9/9/9/9/9/4K4 w - 1"), 0},
      {"a pawn drop would mate: it is not among the moves",
       FromSfen("3pkp3/9/4G4/9/9/9/9/9/4K4 b LP 1"), 150},
      {"a gold and a pawn in hand", FromSfen("3pkp3/9/9/9/9/9/9/9/4K4 b GP 1"), 153},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(c.board.LegalMoves().size(), c.legalMoves) << c.name;
    // HasLegalMove has to agree with the full list, also at mate, where the count is 0.
    EXPECT_EQ(c.board.HasLegalMove(), c.legalMoves > 0) << c.name;
  }
}

// The leaves of the game tree `depth` moves deep.
std::size_t Perft(const Board& board, int depth) {
  // At depth 0 the position itself is the one leaf, so depth 1 gives the number of legal moves.
  // Positions reached by different move orders are counted once for each order.
  if (depth == 0) return 1;
  std::size_t leaves = 0;
  for (const Move& move : board.LegalMoves()) {
    // Play changes the board, so each move is made on a copy and its siblings start from the same
    // position.
    Board after = board;
    after.Play(move);
    leaves += Perft(after, depth - 1);
  }
  return leaves;
}

// The published counts of the even start's game tree.
TEST(RulesTest, CountsTheEvenStartsGameTreeFourMovesDeep) {
  EXPECT_EQ(Perft(Board(), 1), 30u);
  EXPECT_EQ(Perft(Board(), 2), 900u);
  EXPECT_EQ(Perft(Board(), 3), 25470u);
  EXPECT_EQ(Perft(Board(), 4), 719731u);  // the first captures and promotions
}

// Several cases share a position and differ in one point, so that a failure shows which rule
// broke. On the first board the gold on 5c guards 5b, 4b and 6b, and the king's own pawns fill 4a
// and 6a, so anything dropped on 5b that attacks 5a is mate. The rule forbids this for a pawn
// only, and the lance on the same square is allowed.
TEST(RulesTest, RefusesTheMovesTheRulesForbid) {
  const struct {
    const char* name;
    const char* sfen;
    const char* usi;
    bool allowed;
  } cases[] = {
      {"a pawn dropped to mate", "3pkp3/9/4G4/9/9/9/9/9/4K4 b LP 1", "P*5b", false},
      {"a lance dropped to mate", "3pkp3/9/4G4/9/9/9/9/9/4K4 b LP 1", "L*5b", true},
      {"a pawn dropped to check, not mate", "3pkp3/9/9/9/9/9/9/9/4K4 b GP 1", "P*5b", true},
      {"a second pawn on a file", "4k4/9/9/9/9/9/4P4/9/4K4 b P 1", "P*5e", false},
      {"a pawn on another file", "4k4/9/9/9/9/9/4P4/9/4K4 b P 1", "P*4e", true},
      {"a pawn dropped on the last rank", "4k4/9/9/9/9/9/4P4/9/4K4 b P 1", "P*4a", false},
      {"a pawn dropped beside a promoted pawn", "4k4/9/9/9/9/9/4+P4/9/4K4 b P 1", "P*5e", true},
      {"a pawn to the last rank unpromoted", "k8/4P4/9/9/9/9/9/9/4K4 b - 1", "5b5a", false},
      {"a pawn to the last rank promoted", "k8/4P4/9/9/9/9/9/9/4K4 b - 1", "5b5a+", true},
      {"a knight to rank 1 unpromoted", "8k/9/6N2/9/9/9/L8/9/4K4 b - 1", "3c2a", false},
      {"a knight to rank 1 promoted", "8k/9/6N2/9/9/9/L8/9/4K4 b - 1", "3c2a+", true},
      {"a lance to rank 2 unpromoted", "8k/9/6N2/9/9/9/L8/9/4K4 b - 1", "9g9b", true},
      {"a lance to rank 1 unpromoted", "8k/9/6N2/9/9/9/L8/9/4K4 b - 1", "9g9a", false},
      {"a promotion outside the zone", "8k/9/6N2/9/9/9/L8/9/4K4 b - 1", "9g9d+", false},
      {"a move that leaves the king in check", "4k4/9/9/9/9/9/9/4r4/4K4 b - 1", "5i4h", false},
      {"the king into the rook's line", "4k4/9/9/9/9/9/9/4r4/4K4 b - 1", "5i6h", false},
      {"the king out of check", "4k4/9/9/9/9/9/9/4r4/4K4 b - 1", "5i6i", true},
      {"a pinned gold", "4k4/9/9/9/9/9/4r4/4G4/4K4 b - 1", "5h4h", false},
      {"a pinned gold along the pin", "4k4/9/9/9/9/9/4r4/4G4/4K4 b - 1", "5h5g", true},
      {"the second player's pawn promotes on rank 7", "4k4/9/9/9/9/4p4/9/9/K8 w - 1", "5f5g+",
       true},
      {"the second player's pawn to rank 9 unpromoted", "4k4/9/9/9/9/9/9/4p4/K8 w - 1", "5h5i",
       false},
      {"a gold never promotes", "4k4/9/4G4/9/9/9/9/9/4K4 b - 1", "5c5b+", false},
  };
  for (const auto& c : cases) {
    const Board board = FromSfen(c.sfen);
    EXPECT_EQ(Allows(board, c.usi), c.allowed) << c.name;
    // Asks the single-move check directly, besides the search in the list. It must also refuse
    // moves that the generator would never produce, such as a gold promoting.
    EXPECT_EQ(board.IsLegalMove(ParseUsi(c.usi).value()), c.allowed) << c.name;
  }
}

TEST(RulesTest, TellsCheckAndMate) {
  EXPECT_FALSE(Board().InCheck(kSente));
  EXPECT_TRUE(FromSfen("4k4/9/9/9/9/9/9/4r4/4K4 b - 1").InCheck(kSente));
  // The gold on 5b attacks the king and covers 4a, 6a, 4b and 6b, and the pawn on 5c guards the
  // gold, so the king can neither step away nor take it.
  const Board mate = FromSfen("4k4/4G4/4P4/9/9/9/9/9/4K4 w - 1");
  EXPECT_TRUE(mate.InCheck(kGote));
  EXPECT_FALSE(mate.HasLegalMove());
  // A knight's check cannot be blocked, a lance's can.
  EXPECT_TRUE(FromSfen("4k4/9/3N5/9/9/9/9/9/4K4 w - 1").InCheck(kGote));
  // The second player's own pawn on 5b stands between the lance and the king. The next line has
  // the lance on the same file with nothing between.
  EXPECT_FALSE(FromSfen("4k4/4p4/4L4/9/9/9/9/9/4K4 w - 1").InCheck(kGote));
  EXPECT_TRUE(FromSfen("4k4/9/9/9/4L4/9/9/9/4K4 w - 1").InCheck(kGote));
}

TEST(RulesTest, StartsEveryHandicapWithItsSquaresEmptyAndTheSecondPlayerToMove) {
  // SFEN writes a rank from file 9 to file 1, so 香落ち lacks the last letter of the first rank, on
  // 1一, and 右香落ち the first, on 9一. The side to move is w for each handicap and b only for the even
  // start.
  const struct {
    Handicap handicap;
    const char* name;
    const char* sfen;
  } cases[] = {
      {Handicap::kNone, "", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"},
      {Handicap::kLance, "香落ち",
       "lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
      {Handicap::kRightLance, "右香落ち",
       "1nsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
      {Handicap::kBishop, "角落ち",
       "lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
      {Handicap::kRook, "飛車落ち",
       "lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
      {Handicap::kRookLance, "飛香落ち",
       "lnsgkgsn1/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
      {Handicap::kTwoPieces, "二枚落ち",
       "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
      {Handicap::kFourPieces, "四枚落ち",
       "1nsgkgsn1/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
      {Handicap::kSixPieces, "六枚落ち",
       "2sgkgs2/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
      {Handicap::kEightPieces, "八枚落ち",
       "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
      {Handicap::kTenPieces, "十枚落ち", "4k4/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Board(c.handicap).Sfen(), c.sfen) << c.name;
    EXPECT_EQ(HandicapName(c.handicap), c.name);
    // The even start has an empty name, so it is looked up as "even" instead. A few lines below,
    // 平手 has to find it too.
    EXPECT_EQ(HandicapNamed(*c.name == '\0' ? "even" : c.name), c.handicap) << c.name;
    // Reading a position and writing it again must give the same text, character for character.
    EXPECT_EQ(Board::FromSfen(c.sfen).value().Sfen(), c.sfen);
  }
  EXPECT_EQ(HandicapNamed("平手"), Handicap::kNone);
  EXPECT_EQ(HandicapNamed("三枚落ち"), std::nullopt);
}

TEST(RulesTest, PlaysMovesAndKeepsTheHands) {
  Board board;
  // Play returns the code of the piece it takes, or 0 when the target square was empty.
  EXPECT_EQ(board.Play(ParseUsi("7g7f").value()), 0);
  board.Play(ParseUsi("3c3d").value());
  EXPECT_EQ(board.Play(ParseUsi("8h2b+").value()), kBishop + kGoteCode);
  EXPECT_EQ(board.At(SquareAt(2, 2)), kBishop + kPromoted);
  // The horse is returned with its promotion, but it enters the hand as a plain bishop, which the
  // two counts below show: after the exchange each side holds one.
  EXPECT_EQ(board.Play(ParseUsi("3a2b").value()), kBishop + kPromoted);
  EXPECT_EQ(board.InHand(kSente, kBishop), 1);
  EXPECT_EQ(board.InHand(kGote, kBishop), 1);
  board.Play(ParseUsi("B*4e").value());
  EXPECT_EQ(board.InHand(kSente, kBishop), 0);
  EXPECT_EQ(board.At(SquareAt(4, 5)), kBishop);
  // The small b after the side to move is the bishop in the second player's hand. The last field
  // is 1 although five moves have been played.
  EXPECT_EQ(board.Sfen(), "lnsgkg1nl/1r5s1/pppppp1pp/6p2/5B3/2P6/PP1PPPPPP/7R1/LNSGKGSNL w b 1");
}

TEST(RulesTest, ReadsAndWritesUsiMoves) {
  for (const char* text : {"7g7f", "8h2b+", "P*5e", "R*1a", "1i9a"}) {
    const std::optional<Move> move = ParseUsi(text);
    ASSERT_TRUE(move.has_value()) << text;
    EXPECT_EQ(UsiText(*move), text);
  }
  EXPECT_EQ(ParseUsi("P*5e")->kind, kPawn);
  EXPECT_TRUE(ParseUsi("P*5e")->IsDrop());
  EXPECT_EQ(ParseUsi("7g7f")->from, SquareAt(7, 7));
  EXPECT_EQ(ParseUsi("7g7f")->to, SquareAt(7, 6));
  // Each text breaks one point of the form, such as a missing or extra character, a rank past i, a
  // file of 0, a king drop or a drop of a promoted piece. The whole text has to match, not just
  // its beginning.
  for (const char* text : {"", "7g7", "7g7j", "0g7f", "K*5e", "P*5", "7g7f=", "+P*5e", "7g7f++"}) {
    EXPECT_EQ(ParseUsi(text), std::nullopt) << text;
  }
  // Refused are positions with too few ranks, an unknown side to move, a rank of eight or ten
  // squares, and a promoted gold, which does not exist.
  for (const char* text : {"", "9/9/9 b - 1", "lnsgkgsnl/1r5b1 b - 1",
                           "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL x - 1",
                           "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN b - 1",
                           "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNLL b - 1",
                           "+G8/9/9/9/9/9/9/9/9 b - 1"}) {
    EXPECT_EQ(Board::FromSfen(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace fuzeki::games
