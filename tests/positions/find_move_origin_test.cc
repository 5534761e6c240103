#include "positions/find_move_origin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
  EXPECT_EQ(FindMoveOrigin(before, after), "(77)");
}

TEST(FindMoveOrigin, CaptureAndNewPiecesPlayNoPart) {
  Position before = StartingRow();
  before.Cell(2, 2) = 5;
  before.Cell(8, 8) = 6;
  Position after = before;
  after.Cell(8, 8) = 0;   // the capturing piece leaves
  after.Cell(2, 2) = 6;   // and replaces the captured one
  after.hands[0][0] = 1;  // which goes to the hand
  EXPECT_EQ(FindMoveOrigin(before, after), "(88)");
}

TEST(FindMoveOrigin, DropFromAHandHasNoOrigin) {
  Position before = StartingRow();
  before.hands[1][39] = -1;  // any non-zero value counts
  Position after = before;
  after.hands[1][39] = 0;
  after.Cell(5, 5) = 1;
  after.Cell(3, 7) = 0;  // even with a square emptied as well
  EXPECT_EQ(FindMoveOrigin(before, after), "");
}

TEST(FindMoveOrigin, LowestFileThenLowestRankWins) {
  Position before;
  before.Cell(4, 9) = 1;
  before.Cell(3, 8) = 1;
  before.Cell(3, 2) = 1;
  EXPECT_EQ(FindMoveOrigin(before, Position{}), "(32)");
  before.Cell(1, 9) = 2;
  EXPECT_EQ(FindMoveOrigin(before, Position{}), "(19)");
}

TEST(FindMoveOrigin, NothingEmptiedGivesNoOrigin) {
  EXPECT_EQ(FindMoveOrigin(Position{}, StartingRow()), "");
  EXPECT_EQ(FindMoveOrigin(StartingRow(), StartingRow()), "");
}

// Given the fields where the positions may differ, only those are looked at,
// with the same result as looking at all. Field k is rank k / 9 + 1 of file
// 9 - k % 9; fields from 81 on are hand slots.
TEST(FindMoveOrigin, AmongListedFieldsAsAmongAll) {
  struct Case {
    std::vector<std::uint8_t> fields;
    std::vector<std::pair<int, int>> emptied;  // squares occupied before, empty after
    int slotEmptied;                           // hand slot (from 0) emptied, or -1
    std::string origin;
  };
  const std::vector<Case> cases = {
      {{}, {}, -1, ""},
      {{60, 51}, {{3, 7}}, -1, "(37)"},
      {{0, 5}, {{9, 1}, {4, 1}}, -1, "(41)"},        // lower file first, whatever the field order
      {{80, 72}, {{1, 9}, {9, 9}}, -1, "(19)"},      // the last field of the board
      {{31, 13, 40}, {{5, 2}, {5, 4}}, -1, "(52)"},  // same file: lower rank
      {{20, 81 + 45}, {{7, 3}}, 45, ""},             // a drop wins over an emptied square
      {{160, 20}, {{7, 3}}, 79, ""},                 // the last hand slot
      {{81, 82}, {}, -1, ""},                        // hand slots filled, none emptied
  };
  for (const Case& c : cases) {
    Position before = StartingRow();
    before.hands[0][0] = 0;
    for (const auto& [file, rank] : c.emptied) before.Cell(file, rank) = 3;
    if (c.slotEmptied >= 0) before.hands[c.slotEmptied / 40][c.slotEmptied % 40] = 2;
    Position after = before;
    for (const auto& [file, rank] : c.emptied) after.Cell(file, rank) = 0;
    if (c.slotEmptied >= 0) after.hands[c.slotEmptied / 40][c.slotEmptied % 40] = 0;
    for (const std::uint8_t field : c.fields) {
      if (field >= 81 && after.hands[(field - 81) / 40][(field - 81) % 40] == 0 &&
          before.hands[(field - 81) / 40][(field - 81) % 40] == 0) {
        after.hands[(field - 81) / 40][(field - 81) % 40] = 1;  // filled by the move
      }
    }
    EXPECT_EQ(FindMoveOrigin(before, after, c.fields), c.origin) << c.origin;
    EXPECT_EQ(FindMoveOrigin(before, after), c.origin) << c.origin;
  }
}

}  // namespace
}  // namespace fuzeki
