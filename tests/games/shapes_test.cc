/*
 * Runs the whole program on a generated page of each shape and checks the record it leaves on the
 * clipboard. GeneratePage supplies the bytes, the fake platform serves them with a prepared
 * answer, and RunMain does the conversion. The move entries counted in the page must then match
 * the move lines counted in the record.
 */
#include "support/games/shapes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "common/message_box.h"
#include "run/run_main.h"
#include "support/fake_platform.h"

namespace fuzeki::bench {
namespace {

constexpr std::string_view kStartMarker = "\x8A\x4A\x8E\x6E\x94\xD5\x96\xCA";  // 開始盤面
constexpr std::string_view kDrop = "\x91\xC5";                                 // 打

// Counts matches that do not overlap. The searched text must not be empty, because the search
// moves on by its length.
std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

// Every shape's page converts, and its record has a line for each move
// entry that is not a start marker, each with the square its piece came from
// or, for a piece put from a hand, 打: the positions follow legal moves.
TEST(ShapesTest, EveryPageConvertsWithAnOriginForEachMove) {
  for (const Shape shape : kShapes) {
    // The scale does not mean the same for every shape. For Shape::Moves it is the number of
    // moves, which is checked below.
    const std::size_t scale = shape == Shape::PlusBarLine    ? 1000
                              : shape == Shape::CommentLines ? 500
                              : shape == Shape::Moves        ? 2000
                                                             : 300'000;
    const GeneratedPage page = GeneratePage(shape, scale);
    testing::FakePlatform platform;
    platform.page = page.bytes;
    platform.answers = {kIdYes};
    ASSERT_EQ(RunMain(platform), 0) << ShapeName(shape);
    // Start markers are entries too but give no line in the record, so they are taken off. The
    // closing quote and semicolon belong to the search, so the marker counts only at the end of an
    // entry.
    const std::size_t moves =
        Count(page.bytes, " sasite[") - Count(page.bytes, std::string(kStartMarker) + "\";");
    if (shape == Shape::Moves) {
      EXPECT_EQ(moves, scale);
    }
    std::size_t lines = 0;
    std::size_t fromHand = 0;
    std::string_view record = platform.clipboard;
    while (!record.empty()) {
      const std::size_t end = record.find("\r\n");
      const std::string_view line = record.substr(0, end);
      // A last line without a line break leaves end at npos; the rest is then dropped as a whole,
      // which ends the loop.
      record.remove_prefix(end == std::string_view::npos ? record.size() : end + 2);
      // A move line has its number right-aligned in four columns, then a blank, so the fourth
      // character is a digit and the fifth a space. Other lines are passed over, and the length
      // test comes first to keep the indexes in range.
      if (line.size() < 5 || line[3] < '0' || line[3] > '9' || line[4] != ' ') continue;
      ++lines;
      // An origin such as (77) takes the last four characters.
      const bool origin = line.size() > 4 && line[line.size() - 4] == '(' && line.back() == ')';
      fromHand += line.ends_with(kDrop);
      EXPECT_TRUE(origin || line.ends_with(kDrop)) << ShapeName(shape) << ": " << line;
    }
    EXPECT_EQ(lines, moves) << ShapeName(shape);
    // Only longer games must contain a drop; a short one may end before any piece is put back.
    if (moves > 100) {
      EXPECT_GT(fromHand, 0u) << ShapeName(shape);
    }
  }
}

TEST(ShapesTest, NamesEveryShape) {
  for (const Shape shape : kShapes) EXPECT_NE(ShapeName(shape), "?");
  EXPECT_EQ(ShapeName(Shape::MixedEmpty), "mixed_empty");
}

}  // namespace
}  // namespace fuzeki::bench
