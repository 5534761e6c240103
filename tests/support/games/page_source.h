// Pages written from a page source: a page in UTF-8 whose lines are written
// as they are (in CP932), except the directives, which play a given game:
//   @# TEXT              a note, not written
//   @newline LF          every line ends with LF (CR LF otherwise)
//   @start [HANDICAP]    the start-marker entry of the even start or of the
//                        handicap KIF names HANDICAP (香落ち ...)
//   @move USI [TEXT]     a move, checked: its entry, with TEXT or else its
//                        plain KIF text behind the side's mark, and the
//                        position after it (empty squares "0")
//   @comment TEXT        the next move's comment line, TEXT as the page escapes it
//   @players SENTE|GOTE  the players' lines
// The example pages and the end-to-end tests' pages are written this way.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "support/games/description.h"

namespace fuzeki::games {

struct SourcePage {
  std::string bytes;  // CP932
  Description description;
};

// Throws std::runtime_error naming the line (from 1) of a directive it
// cannot follow: an unknown one, a move before @start or a move that is not
// legal where it is played.
SourcePage WriteSourcePage(std::string_view source, bool comments = true);

}  // namespace fuzeki::games
