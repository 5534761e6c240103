// The state of the game after a move: 81 squares and two hands of 40 slots.
// Only zero against non-zero matters; the values are never interpreted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fuzeki {

struct Position {
  static constexpr int kFiles = 9;
  static constexpr int kRanks = 9;
  static constexpr int kHandSlots = 40;

  // File by file, each from rank 1 to rank 9: Cell(file, rank) is
  // cells[(file - 1) * kRanks + rank - 1], file and rank counted from 1.
  std::array<std::int32_t, kFiles * kRanks> cells{};
  // hands[list][slot - 1].
  std::array<std::array<std::int32_t, kHandSlots>, 2> hands{};

  std::int32_t& Cell(int file, int rank) { return cells[Index(file, rank)]; }
  std::int32_t Cell(int file, int rank) const { return cells[Index(file, rank)]; }
  static constexpr std::size_t Index(int file, int rank) {
    return static_cast<std::size_t>((file - 1) * kRanks + rank - 1);
  }

  friend bool operator==(const Position&, const Position&) = default;
};

}  // namespace fuzeki
