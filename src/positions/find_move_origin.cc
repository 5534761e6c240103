#include "positions/find_move_origin.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "positions/position_fields.h"

namespace fuzeki {
namespace {

std::string OriginText(int file, int rank) {
  return {'(', static_cast<char>('0' + file), static_cast<char>('0' + rank), ')'};
}

}  // namespace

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
    if (emptied != 0) return OriginText(file, std::countr_zero(emptied) + 1);
  }
  return {};
}

std::string FindMoveOrigin(const Position& before, const Position& after,
                           std::span<const std::uint8_t> fields) {
  constexpr std::size_t kNone = Position::kFiles * Position::kRanks;
  std::size_t first = kNone;  // the first square emptied, as an index of cells
  for (const std::uint8_t field : fields) {
    const bool emptied = FieldValue(before, field) != 0 && FieldValue(after, field) == 0;
    if (!emptied) continue;
    if (field >= kBoardFields) return {};  // a piece left a hand: a drop
    first = std::min(first, FieldSquare(field));
  }
  if (first == kNone) return {};
  return OriginText(static_cast<int>(first / Position::kRanks) + 1,
                    static_cast<int>(first % Position::kRanks) + 1);
}

}  // namespace fuzeki
