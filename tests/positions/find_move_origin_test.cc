/*
 * Compares a position before a move with the one after it to check which origin is reported: a
 * hand slot going from non-zero to zero means a drop, otherwise an emptied square is given as its
 * file and rank digits in brackets.
 */
#include "positions/find_move_origin.h"

#include <gtest/gtest.h>

#include <string>

#include "support/position_text.h"

namespace fuzeki {
namespace {

Position StartingRow() {
  Position position;
  for (int file = 1; file <= 9; ++file) position.Cell(file, 7) = 1;
  return position;
}

TEST(FindMoveOrigin, EmptiedSquareIsTheOrigin) {
  const Position before = StartingRow();
  Position after = before;
  after.Cell(7, 7) = 0;
  after.Cell(7, 6) = 1;
  EXPECT_EQ(FindMoveOrigin(before, after), (MoveOrigin{"(77)", false}));
}

// Square (2,2) goes from 5 to 6 and so is never empty, and the hand slot goes from 0 to 1, which
// is no drop; only (8,8) becomes zero.
TEST(FindMoveOrigin, CaptureAndNewPiecesPlayNoPart) {
  Position before = StartingRow();
  before.Cell(2, 2) = 5;
  before.Cell(8, 8) = 6;
  Position after = before;
  after.Cell(8, 8) = 0;   // the capturing piece leaves
  after.Cell(2, 2) = 6;   // and replaces the captured one
  after.hands[0][0] = 1;  // which goes to the hand
  EXPECT_EQ(FindMoveOrigin(before, after), (MoveOrigin{"(88)", false}));
}

TEST(FindMoveOrigin, DropComesFromAHandWithNoSquare) {
  Position before = StartingRow();
  before.hands[1][39] = -1;  // any non-zero value counts
  Position after = before;
  after.hands[1][39] = 0;
  after.Cell(5, 5) = 1;
  after.Cell(3, 7) = 0;  // even with a square emptied as well
  EXPECT_EQ(FindMoveOrigin(before, after), (MoveOrigin{"", true}));
}

TEST(FindMoveOrigin, LowestFileThenLowestRankWins) {
  Position before;
  before.Cell(4, 9) = 1;
  before.Cell(3, 8) = 1;
  before.Cell(3, 2) = 1;
  EXPECT_EQ(FindMoveOrigin(before, Position{}), (MoveOrigin{"(32)", false}));
  // File 1 now beats file 3 although its rank 9 is higher, since rank only decides within one
  // file.
  before.Cell(1, 9) = 2;
  EXPECT_EQ(FindMoveOrigin(before, Position{}), (MoveOrigin{"(19)", false}));
}

TEST(FindMoveOrigin, NothingEmptiedGivesNoOrigin) {
  EXPECT_EQ(FindMoveOrigin(Position{}, StartingRow()), MoveOrigin{});
  EXPECT_EQ(FindMoveOrigin(StartingRow(), StartingRow()), MoveOrigin{});
}

}  // namespace
}  // namespace fuzeki
