/*
 * Finds a move's origin by scanning for the first value that drops to zero, hands before board.
 */
#include "positions/find_move_origin.h"

namespace fuzeki {

MoveOrigin FindMoveOrigin(const Position& before, const Position& after) {
  for (std::size_t list = 0; list < before.hands.size(); ++list) {
    for (std::size_t slot = 0; slot < before.hands[list].size(); ++slot) {
      if (before.hands[list][slot] != 0 && after.hands[list][slot] == 0) return {{}, true};
    }
  }
  // File by file, so the result matches the lowest cell index MovePositions::Next picks.
  for (int file = 1; file <= Position::kFiles; ++file) {
    for (int rank = 1; rank <= Position::kRanks; ++rank) {
      if (before.Cell(file, rank) != 0 && after.Cell(file, rank) == 0) {
        return {OriginText(file, rank), false};
      }
    }
  }
  return {};
}

std::string OriginText(int file, int rank) {
  // One character each, so both must be 1-9: 7 and 6 give "(76)".
  return {'(', static_cast<char>('0' + file), static_cast<char>('0' + rank), ')'};
}

}  // namespace fuzeki
