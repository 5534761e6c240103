// The fields of a position text and the values of a Position they fill.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/position.h"

namespace fuzeki {

inline constexpr std::size_t kBoardFields = Position::kFiles * Position::kRanks;
inline constexpr std::size_t kPositionFields = kBoardFields + 2 * Position::kHandSlots;

// The value that field k (from 0) of a position text fills: the board rank
// by rank, each rank from file 9 down to file 1, then the two hands. For a
// Position and a const Position alike.
template <typename AnyPosition>
auto& FieldValue(AnyPosition& position, std::size_t k) {
  if (k < kBoardFields) {
    const int file = Position::kFiles - static_cast<int>(k % Position::kFiles);
    const int rank = static_cast<int>(k / Position::kFiles) + 1;
    return position.cells[Position::Index(file, rank)];
  }
  const std::size_t slot = k - kBoardFields;
  return position.hands[slot / Position::kHandSlots][slot % Position::kHandSlots];
}

}  // namespace fuzeki
