// The record under construction.
#pragma once

#include <cstdint>
#include <string>

namespace fuzeki {

struct GameRecord {
  std::string senteLine;
  std::string goteLine;
  std::string moveLines;
  std::int32_t nextMoveNumber = 1;
};

}  // namespace fuzeki
