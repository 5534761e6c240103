#include "positions/find_move_origin.h"

#include <bit>
#include <cstdint>

namespace fuzeki {

// Whether a square or slot is occupied is a coin toss for the branch
// predictor, so every test below is arithmetic; the only branches are the
// rarely taken ones that end the search.
std::string FindMoveOrigin(const Position& before, const Position& after) {
  unsigned dropped = 0;
  for (std::size_t list = 0; list < before.hands.size(); ++list) {
    for (std::size_t slot = 0; slot < before.hands[list].size(); ++slot) {
      dropped |= static_cast<unsigned>(before.hands[list][slot] != 0) &
                 static_cast<unsigned>(after.hands[list][slot] == 0);
    }
  }
  if (dropped != 0) return {};
  for (int file = 1; file <= Position::kFiles; ++file) {
    std::uint32_t emptied = 0;  // bit rank - 1
    for (int rank = 1; rank <= Position::kRanks; ++rank) {
      const auto occupied = static_cast<std::uint32_t>(before.Cell(file, rank) != 0);
      const auto emptiedNow = static_cast<std::uint32_t>(after.Cell(file, rank) == 0);
      emptied |= (occupied & emptiedNow) << (rank - 1);
    }
    if (emptied != 0) {
      const int rank = std::countr_zero(emptied) + 1;
      return {'(', static_cast<char>('0' + file), static_cast<char>('0' + rank), ')'};
    }
  }
  return {};
}

}  // namespace fuzeki
