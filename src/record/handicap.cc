#include "record/handicap.h"

#include <algorithm>
#include <array>

namespace fuzeki {
namespace {

struct Handicap {
  std::string_view name;
  std::string_view emptied;  // the squares left empty, as file and rank digits
};

// The ten handicaps KIF names, each with the squares of gote's side that it
// leaves empty.
constexpr std::array<Handicap, 10> kHandicaps = {{
    {"\x8D\x81\x97\x8E\x82\xBF", "11"},                            // 香落ち
    {"\x89\x45\x8D\x81\x97\x8E\x82\xBF", "91"},                    // 右香落ち
    {"\x8A\x70\x97\x8E\x82\xBF", "22"},                            // 角落ち
    {"\x94\xF2\x8E\xD4\x97\x8E\x82\xBF", "82"},                    // 飛車落ち
    {"\x94\xF2\x8D\x81\x97\x8E\x82\xBF", "8211"},                  // 飛香落ち
    {"\x93\xF1\x96\x87\x97\x8E\x82\xBF", "8222"},                  // 二枚落ち
    {"\x8E\x6C\x96\x87\x97\x8E\x82\xBF", "82221191"},              // 四枚落ち
    {"\x98\x5A\x96\x87\x97\x8E\x82\xBF", "822211912181"},          // 六枚落ち
    {"\x94\xAA\x96\x87\x97\x8E\x82\xBF", "8222119121813171"},      // 八枚落ち
    {"\x8F\x5C\x96\x87\x97\x8E\x82\xBF", "82221191218131714161"},  // 十枚落ち
}};

using Occupied = std::array<bool, Position::kFiles * Position::kRanks>;

// The even start: ranks 1, 3, 7 and 9 full, rooks and bishops on 8二 2二 8八 2八.
Occupied EvenStart() {
  Occupied occupied{};
  for (int file = 1; file <= Position::kFiles; ++file) {
    for (const int rank : {1, 3, 7, 9}) occupied[Position::Index(file, rank)] = true;
  }
  for (const int file : {2, 8}) {
    for (const int rank : {2, 8}) occupied[Position::Index(file, rank)] = true;
  }
  return occupied;
}

}  // namespace

std::string_view HandicapName(const Position& start) {
  for (const auto& hand : start.hands) {
    if (std::any_of(hand.begin(), hand.end(), [](std::int32_t slot) { return slot != 0; })) {
      return {};
    }
  }
  Occupied occupied;
  std::transform(start.cells.begin(), start.cells.end(), occupied.begin(),
                 [](std::int32_t cell) { return cell != 0; });
  for (const Handicap& handicap : kHandicaps) {
    Occupied expected = EvenStart();
    for (std::size_t i = 0; i + 1 < handicap.emptied.size(); i += 2) {
      expected[Position::Index(handicap.emptied[i] - '0', handicap.emptied[i + 1] - '0')] = false;
    }
    if (occupied == expected) return handicap.name;
  }
  return {};
}

}  // namespace fuzeki
