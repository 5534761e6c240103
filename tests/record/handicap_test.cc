/*
 * Checks that a position gets a handicap name when its occupied squares are those of the even
 * start less a known set, and an empty string in the other starts tried. Positions are made by
 * emptying squares of EvenStart(), and the names, written here in UTF-8, are compared as CP932
 * bytes.
 */
#include "record/handicap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/cp932_text.h"
#include "support/position_text.h"

namespace fuzeki {
namespace {

using testing::Cp932;
using testing::EvenStart;
using Squares = std::vector<std::pair<int, int>>;  // file, rank

// Works on its own copy, so the caller's position keeps its pieces. A pair is file, then rank: {8,
// 2} empties file 8 on rank 2.
Position Without(Position position, const Squares& squares) {
  for (const auto& [file, rank] : squares) position.Cell(file, rank) = 0;
  return position;
}

struct Row {
  const char* name;
  Squares emptied;
};

TEST(HandicapName, EachHandicapKifNames) {
  // Each list is the one before it plus two squares that mirror each other about file 5. With all
  // ten squares emptied, file 5 holds the last piece on rank 1.
  const Squares twoPieces = {{8, 2}, {2, 2}};
  const Squares fourPieces = {{8, 2}, {2, 2}, {1, 1}, {9, 1}};
  const Squares sixPieces = {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1}, {8, 1}};
  const Squares eightPieces = {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1}, {8, 1}, {3, 1}, {7, 1}};
  const Squares tenPieces = {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1},
                             {8, 1}, {3, 1}, {7, 1}, {4, 1}, {6, 1}};
  const std::vector<Row> rows = {
      {"香落ち", {{1, 1}}},     {"右香落ち", {{9, 1}}},         {"角落ち", {{2, 2}}},
      {"飛車落ち", {{8, 2}}},   {"飛香落ち", {{8, 2}, {1, 1}}}, {"二枚落ち", twoPieces},
      {"四枚落ち", fourPieces}, {"六枚落ち", sixPieces},        {"八枚落ち", eightPieces},
      {"十枚落ち", tenPieces},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(HandicapName(Without(EvenStart(), row.emptied)), Cp932(row.name)) << row.name;
  }
}

// Only which squares are occupied counts: other values, the first player's
// pieces where the second player's stood, give the same name.
TEST(HandicapName, AnyValuesOnTheSquares) {
  Position position = Without(EvenStart(), {{2, 2}});
  for (std::int32_t& cell : position.cells) {
    if (cell != 0) cell = -3;
  }
  EXPECT_EQ(HandicapName(position), Cp932("角落ち"));
}

TEST(HandicapName, OtherStartsHaveNone) {
  struct Case {
    const char* name;
    Position position;
  };
  // The board alone would be named 角落ち or 飛車落ち. The values sit in hands[0][0] and hands[1][39],
  // the two ends of the hands, so a check that skips either end fails here.
  Position inHand = Without(EvenStart(), {{2, 2}});
  inHand.hands[0][0] = 6;
  Position inLastSlot = Without(EvenStart(), {{8, 2}});
  inLastSlot.hands[1][39] = -1;
  Position oneMore = Without(EvenStart(), {{2, 2}});
  oneMore.Cell(5, 5) = 1;
  // As many squares are occupied as in 角落ち, because the pawn only went from rank 7 to rank 6.
  // Counting the pieces cannot tell the two apart.
  Position moved = Without(EvenStart(), {{2, 2}, {7, 7}});  // 角落ち after ▲７六歩
  moved.Cell(7, 6) = 1;
  const std::vector<Case> cases = {
      {"Even", EvenStart()},
      {"NothingSet", Position{}},
      {"HandicapWithAPieceInHand", inHand},
      {"HandicapWithTheLastSlotSet", inLastSlot},
      {"HandicapWithOneMoreSquare", oneMore},
      {"HandicapWithOneFewerSquare", Without(EvenStart(), {{2, 2}, {5, 9}})},
      {"HandicapAfterAMove", moved},
      {"ThreePieces", Without(EvenStart(), {{8, 2}, {2, 2}, {1, 1}})},
      {"FivePieces", Without(EvenStart(), {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1}})},
      {"LanceOnTheOtherSideMissing", Without(EvenStart(), {{1, 9}})},
      {"BishopAndLance", Without(EvenStart(), {{2, 2}, {1, 1}})},
      {"EveryPieceButOneSidesPawns",
       Without(EvenStart(),
               {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}})},
  };
  for (const Case& c : cases) EXPECT_EQ(HandicapName(c.position), "") << c.name;
}

}  // namespace
}  // namespace fuzeki
