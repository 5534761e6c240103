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
  // The move lines on which a piece moved or was put from a hand: the
  // game's moves, without the texts that are no move (投了 and the like).
  std::int32_t moves = 0;
};

// Which game a record is, as the confirmation can say it: the players as
// their lines name them, without the keys 先手： and 後手： (CP932; empty
// when the page has no such line), and the number of moves.
struct GameSummary {
  std::string sentePlayer;
  std::string gotePlayer;
  std::int32_t moves = 0;
  friend bool operator==(const GameSummary&, const GameSummary&) = default;
};

}  // namespace fuzeki
