// The fields of a position text and the values of a Position they fill.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/position.h"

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

}  // namespace fuzeki
