// The record under construction.
#pragma once

#include <cstdint>
#include <string>

namespace fuzeki {

struct GameRecord {
  std::string senteLine;
  std::string goteLine;
  // The KIF name of the handicap the first move starts from; empty for the
  // even start and any other.
  std::string handicap;
  std::string moveLines;
  std::int32_t nextMoveNumber = 1;
};

}  // namespace fuzeki
