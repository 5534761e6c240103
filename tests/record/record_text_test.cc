#include "record/record_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace fuzeki {
namespace {

struct NumberedLine {
  std::int32_t number;
  std::string line;
};

class AppendMoveLineNumbers : public ::testing::TestWithParam<NumberedLine> {};

TEST_P(AppendMoveLineNumbers, FourCharacterRightAlignedField) {
  GameRecord record;
  AppendMoveLine(record, GetParam().number, "\x81\xA3", "(77)");
  EXPECT_EQ(record.moveLines, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Widths, AppendMoveLineNumbers,
                         ::testing::Values(NumberedLine{1, "   1 \x81\xA3(77)\r\n"},
                                           NumberedLine{10, "  10 \x81\xA3(77)\r\n"},
                                           NumberedLine{100, " 100 \x81\xA3(77)\r\n"},
                                           NumberedLine{1000, "1000 \x81\xA3(77)\r\n"},
                                           NumberedLine{10000, "10000 \x81\xA3(77)\r\n"},
                                           NumberedLine{-5, "  -5 \x81\xA3(77)\r\n"},
                                           NumberedLine{2147483647, "2147483647 \x81\xA3(77)\r\n"},
                                           NumberedLine{-2147483647 - 1,
                                                        "-2147483648 \x81\xA3(77)\r\n"}));

TEST(AppendMoveLine, AppendsWithoutSeparators) {
  GameRecord record;
  AppendMoveLine(record, 1, "", "");
  AppendMoveLine(record, 2, "", "(11)");
  AppendMoveLine(record, 3, "x y", "");
  EXPECT_EQ(record.moveLines, "   1 \r\n   2 (11)\r\n   3 x y\r\n");
}

TEST(AssembleRecord, HeaderPlayersColumnsThenMoves) {
  GameRecord record;
  record.senteLine =
      "\x90\xE6\x8E\xE8\x81\x46"
      "A";
  record.goteLine =
      "\x8C\xE3\x8E\xE8\x81\x46"
      "B";
  record.moveLines = "   1 x\r\n";
  const std::string expected =
      "\x8A\xFB\x90\xED\x81\x46\x90\x89\x97\xE4\x94\x74\x91\x88\x92\x44\x90\xED\x0D\x0A"
      "\x90\xE6\x8E\xE8\x81\x46"
      "A\r\n"
      "\x8C\xE3\x8E\xE8\x81\x46"
      "B\r\n"
      "\x8E\xE8\x90\x94\x2D\x2D\x2D\x2D\x8E\x77\x8E\xE8\x2D\x2D\x2D\x2D\x2D\x2D\x2D\x2D\x2D\x8F"
      "\xC1\x94\xEF\x8E\x9E\x8A\xD4\x2D\x2D\x0D\x0A"
      "   1 x\r\n";
  EXPECT_EQ(AssembleRecord(record), expected);
}

TEST(AssembleRecord, MissingPlayersLeaveEmptyLines) {
  GameRecord record;
  record.moveLines = "   1 x\r\n";
  const std::string text = AssembleRecord(record);
  EXPECT_EQ(text.substr(20, 4), "\r\n\r\n");
  EXPECT_TRUE(text.ends_with("\x2D\x2D\r\n   1 x\r\n"));
}

TEST(AssembleRecord, TakingTheRecordGivesTheSameText) {
  GameRecord small;
  small.moveLines = "   1 x\r\n";
  GameRecord players = small;
  players.senteLine =
      "\x90\xE6\x8E\xE8\x81\x46"
      "A";
  players.goteLine =
      "\x8C\xE3\x8E\xE8\x81\x46"
      "B";
  GameRecord roomy = players;  // room to spare: the header goes in front in place
  roomy.moveLines.reserve(1 << 16);
  GameRecord large = players;  // no room: the text moves to a larger buffer
  for (int n = 1; n <= 5000; ++n) AppendMoveLine(large, n, "\x81\xA3", "(77)");
  large.moveLines.shrink_to_fit();
  for (const GameRecord& record : {small, players, roomy, large}) {
    const std::string expected = AssembleRecord(record);
    GameRecord taken = record;
    if (record.moveLines.capacity() > record.moveLines.size() + 100) {
      taken.moveLines.reserve(record.moveLines.capacity());
    }
    EXPECT_EQ(AssembleRecord(std::move(taken)), expected);
  }
}

}  // namespace
}  // namespace fuzeki
