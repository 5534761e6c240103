// Builds position texts for tests: a leading byte, then 161 "|"-closed fields.
#pragma once

#include <array>
#include <string>

#include "common/position.h"

namespace fuzeki::testing {

inline constexpr int kBoardFields = 81;
inline constexpr int kHandFields = 80;
inline constexpr int kAllFields = kBoardFields + kHandFields;

// Every field given as text; field k (from 0) as the page writes it.
inline std::string PositionTextFromFields(const std::array<std::string, kAllFields>& fields,
                                          char lead = '|') {
  std::string text(1, lead);
  for (const std::string& field : fields) text += field + "|";
  return text;
}

// The fields of `position` as the page writes them: board rank 1-9, each
// from file 9 to 1, then the hands.
inline std::array<std::string, kAllFields> PositionFields(const Position& position) {
  std::array<std::string, kAllFields> fields;
  for (int k = 0; k < kBoardFields; ++k) {
    const int value = position.Cell(9 - k % 9, k / 9 + 1);
    fields[k] = value == 0 ? "" : std::to_string(value);
  }
  for (int slot = 0; slot < kHandFields; ++slot) {
    const int value = position.hands[slot / 40][slot % 40];
    fields[kBoardFields + slot] = value == 0 ? "" : std::to_string(value);
  }
  return fields;
}

inline std::string PositionText(const Position& position) {
  return PositionTextFromFields(PositionFields(position));
}

}  // namespace fuzeki::testing
