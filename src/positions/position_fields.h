// The fields of a position text, the values of a Position they fill, and
// what a field is worth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/position.h"
#include "common/read_integer.h"

namespace fuzeki {

inline constexpr std::size_t kBoardFields = Position::kFiles * Position::kRanks;
inline constexpr std::size_t kPositionFields = kBoardFields + 2 * Position::kHandSlots;

// Where board field k (from 0) lies in Position::cells: the board is written
// rank by rank, each rank from file 9 down to file 1.
constexpr std::size_t FieldSquare(std::size_t k) {
  const int file = Position::kFiles - static_cast<int>(k % Position::kFiles);
  const int rank = static_cast<int>(k / Position::kFiles) + 1;
  return Position::Index(file, rank);
}

// The value that field k of a position text fills: a board cell, or after
// the board the two hands. For a Position and a const Position alike.
template <typename AnyPosition>
auto& FieldValue(AnyPosition& position, std::size_t k) {
  if (k < kBoardFields) return position.cells[FieldSquare(k)];
  const std::size_t slot = k - kBoardFields;
  return position.hands[slot / Position::kHandSlots][slot % Position::kHandSlots];
}

// A board field (its "+|" removed or not) is worth the number its digit
// bytes spell, read with ReadInteger; no digit gives 0. Leading zeros change
// nothing, and eleven digits are out of range already, so that is all that
// is kept of a field however long.
inline std::int32_t BoardFieldValue(std::string_view field) {
  std::string digits;
  for (const char byte : field) {
    if (byte < '0' || byte > '9' || (digits.empty() && byte == '0')) continue;
    if (digits.size() <= 10) digits.push_back(byte);
  }
  return digits.empty() ? 0 : ReadInteger(digits);
}

// A hand field, its "+|" removed, is read whole; empty gives 0.
inline std::int32_t HandFieldValue(std::string_view field) {
  return field.empty() ? 0 : ReadInteger(field);
}

}  // namespace fuzeki
