// Builds position texts for tests: a leading byte, then 161 "|"-closed fields.
#pragma once

#include <array>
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

}  // namespace fuzeki::testing
