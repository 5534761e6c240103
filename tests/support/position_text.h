// Builds position texts for tests: a leading byte, then 161 "|"-closed
// fields; the even start; and shows move origins in failure messages.
#pragma once

#include <array>
#include <ostream>
#include <string>

#include "common/position.h"
#include "positions/position_fields.h"

namespace fuzeki::testing {

using PositionTextFields = std::array<std::string, kPositionFields>;

// Every field given as text; field k (from 0) as the page writes it.
inline std::string PositionTextFromFields(const PositionTextFields& fields, char lead = '|') {
  std::string text(1, lead);
  for (const std::string& field : fields) text += field + "|";
  return text;
}

// The fields of `position` as the page writes them: board rank 1-9, each
// from file 9 to 1, then the hands.
inline PositionTextFields PositionFields(const Position& position) {
  PositionTextFields fields;
  for (std::size_t k = 0; k < kBoardFields; ++k) {
    const int value = position.Cell(9 - static_cast<int>(k % 9), static_cast<int>(k / 9) + 1);
    fields[k] = value == 0 ? "" : std::to_string(value);
  }
  for (std::size_t slot = 0; slot < kPositionFields - kBoardFields; ++slot) {
    const int value = position.hands[slot / 40][slot % 40];
    fields[kBoardFields + slot] = value == 0 ? "" : std::to_string(value);
  }
  return fields;
}

inline std::string PositionText(const Position& position) {
  return PositionTextFromFields(PositionFields(position));
}

// The even start with the piece codes of a page: the first player's 1-8
// (歩 香 桂 銀 金 角 飛 玉), the second player's 17-24.
inline Position EvenStart() {
  Position position;
  const int back[] = {2, 3, 4, 5, 8, 5, 4, 3, 2};
  for (int file = 1; file <= 9; ++file) {
    position.Cell(file, 9) = back[file - 1];
    position.Cell(file, 7) = 1;
    position.Cell(file, 3) = 17;
    position.Cell(file, 1) = back[file - 1] + 16;
  }
  position.Cell(8, 8) = 6;
  position.Cell(2, 8) = 7;
  position.Cell(2, 2) = 22;
  position.Cell(8, 2) = 23;
  return position;
}

}  // namespace fuzeki::testing

namespace fuzeki {

// How a test's failure message shows a MoveOrigin.
inline void PrintTo(const MoveOrigin& origin, std::ostream* out) {
  *out << (origin.fromHand ? "from a hand" : "\"" + origin.text + "\"");
}

}  // namespace fuzeki
