// What the record of a generated page must say, for checkers outside the
// program: the start, the players, and per move its USI text, its text on
// the page, whether it captures and the lines of its comment.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/games/page.h"
#include "support/games/play.h"
#include "support/games/rules.h"

namespace fuzeki::games {

struct Description {
  Handicap handicap = Handicap::kNone;
  std::optional<std::pair<std::string, std::string>> players;  // CP932
  struct Entry {
    std::string usi;
    std::string text;  // CP932
    bool capture = false;
    std::vector<std::string> comment;  // CP932 lines
  };
  std::vector<Entry> moves;
};

// The description of a random game's page.
Description DescribeGamePage(const Game& game, const GamePage& page);

// As JSON in UTF-8:
//   {"start": SFEN, "handicap": KIF's name or "", "sente": ..., "gote": ...,
//    "moves": [{"usi": ..., "text": ..., "capture": ..., "comment": [lines]}]}
// (the players only when known).
std::string DescriptionJson(const Description& description);

}  // namespace fuzeki::games
