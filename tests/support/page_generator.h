// Game pages for the benchmarks, generated in memory: realistic games of a
// few hundred moves repeated, long comments with escapes and double-byte
// text, and the pathological shapes a page can take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fuzeki::bench {

enum class Shape {
  Mixed,          // players, HTML, games with comments on many moves
  PositionHeavy,  // move entries only
  MixedEmpty,     // move entries only, empty squares written "0" and "" by turns, line by line
  OtherLines,     // lines that are neither move entries nor comments
  CommentHeavy,   // mostly long comments, a move entry now and then
  OneLongLine,    // one line of `scale` bytes, then a short game
  PlusBarLine,    // one position text holding `scale` "+|"
  CommentLines,   // `scale` short comment lines, then a short game
  Moves,          // `scale` move entries in one long run of games
};

std::string_view ShapeName(Shape shape);

struct GeneratedPage {
  std::string bytes;         // the page, CP932 with CR LF line ends
  std::string commentTexts;  // every comment text of the page, as written there
};

// For Mixed, PositionHeavy, MixedEmpty, OtherLines, CommentHeavy and OneLongLine `scale`
// is the page's size in bytes (reached to within one block); for the others
// it is the count named above. Every page converts successfully.
GeneratedPage GeneratePage(Shape shape, std::size_t scale);

}  // namespace fuzeki::bench
