// The state of the game after a move: 81 squares and two hands of 40 slots.
// Only zero against non-zero matters; the values are never interpreted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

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

// Where the piece of a move came from, found by comparing the positions
// before and after it: a square, or a hand, or neither when nothing was
// emptied. The record writes the square and names a piece put from a hand.
struct MoveOrigin {
  std::string text;       // "(" file rank ")" of the square; empty for a hand or neither
  bool fromHand = false;  // a hand slot went from occupied to empty

  friend bool operator==(const MoveOrigin&, const MoveOrigin&) = default;
};

}  // namespace fuzeki
