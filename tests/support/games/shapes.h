// Game pages for the benchmarks, generated in memory: random legal games
// one after the other, long comments with escapes and double-byte text, and
// the pathological shapes a page can take. The move texts carry the side's
// mark, empty squares are empty fields (but in MixedEmpty) and promoted
// pieces are marked "+|", as some sites write them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace fuzeki::bench {

enum class Shape {
  Mixed,          // players, HTML, games with comments on many moves
  PositionHeavy,  // move entries only
  OtherLines,     // lines that are neither move entries nor comments
  CommentHeavy,   // mostly long comments, a move entry now and then
  OneLongLine,    // one line of `scale` bytes, then a short game
  PlusBarLine,    // one position text holding `scale` "+|"
  CommentLines,   // `scale` short comment lines, then a short game
  Moves,          // `scale` move entries in one long run of games
  MixedEmpty,     // as PositionHeavy, empty squares "0" on one line and empty on the next
};

inline constexpr std::array<Shape, 9> kShapes = {
    Shape::Mixed,        Shape::PositionHeavy, Shape::OtherLines,
    Shape::CommentHeavy, Shape::OneLongLine,   Shape::PlusBarLine,
    Shape::CommentLines, Shape::Moves,         Shape::MixedEmpty};

std::string_view ShapeName(Shape shape);

struct GeneratedPage {
  std::string bytes;         // the page, CP932 with CR LF line ends
  std::string commentTexts;  // every comment text of the page, as written there
};

// For Mixed, PositionHeavy, OtherLines, CommentHeavy, OneLongLine and
// MixedEmpty `scale` is the page's size in bytes (reached to within one
// block); for the others it is the count named above. Every page converts
// successfully.
GeneratedPage GeneratePage(Shape shape, std::size_t scale);

}  // namespace fuzeki::bench
