/*
 * Checks how a game record is put together as CP932 text. Move lines and comments are appended to
 * one string in call order, and assembly then puts the tournament line, an optional handicap line,
 * two player lines and the column heading in front of it. Assembly takes the record by move, so
 * tests that need it again pass a copy.
 */
#include "record/record_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/cp932_text.h"

namespace fuzeki {
namespace {

using testing::Cp932;

const MoveOrigin kFrom77{"(77)", false};

struct NumberedLine {
  std::int32_t number;
  std::string line;
};

class AppendMoveLineNumbers : public ::testing::TestWithParam<NumberedLine> {};

TEST_P(AppendMoveLineNumbers, FourCharacterRightAlignedField) {
  GameRecord record;
  AppendMoveLine(record, GetParam().number, "\x82\x56\x98\x5A\x95\xE0", kFrom77);  // ７六歩
  EXPECT_EQ(record.moveLines, GetParam().line);
}

// Numbers shorter than four characters are padded on the left, and the sign counts as one of them;
// longer ones are written whole, so 10000 pushes the move one column right. The smallest value is
// written as a subtraction because 2147483648 does not fit in a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Widths, AppendMoveLineNumbers,
    ::testing::Values(NumberedLine{1, "   1 \x82\x56\x98\x5A\x95\xE0(77)\r\n"},
                      NumberedLine{10, "  10 \x82\x56\x98\x5A\x95\xE0(77)\r\n"},
                      NumberedLine{100, " 100 \x82\x56\x98\x5A\x95\xE0(77)\r\n"},
                      NumberedLine{1000, "1000 \x82\x56\x98\x5A\x95\xE0(77)\r\n"},
                      NumberedLine{10000, "10000 \x82\x56\x98\x5A\x95\xE0(77)\r\n"},
                      NumberedLine{-5, "  -5 \x82\x56\x98\x5A\x95\xE0(77)\r\n"},
                      NumberedLine{2147483647, "2147483647 \x82\x56\x98\x5A\x95\xE0(77)\r\n"},
                      NumberedLine{-2147483647 - 1,
                                   "-2147483648 \x82\x56\x98\x5A\x95\xE0(77)\r\n"}));

// Number, blank, move text, origin and line end follow one another with nothing else between them.
// An empty text from a hand gets no 打, since there is no piece to drop.
TEST(AppendMoveLine, AppendsWithoutSeparators) {
  GameRecord record;
  AppendMoveLine(record, 1, "", {});
  AppendMoveLine(record, 2, "", {"(11)", false});
  AppendMoveLine(record, 3, "x y", {});
  AppendMoveLine(record, 4, "", {"", true});
  EXPECT_EQ(record.moveLines, "   1 \r\n   2 (11)\r\n   3 x y\r\n   4 \r\n");
}

// The move text in plain KIF, then the origin: a piece from a hand is
// dropped, with no origin.
TEST(AppendMoveLine, PlainMoveTextThenTheOrigin) {
  GameRecord record;
  AppendMoveLine(record, 1, Cp932("▲７六歩"), kFrom77);
  AppendMoveLine(record, 2, Cp932("△同 銀不成"), {"(88)", false});
  AppendMoveLine(record, 3, Cp932("▲５五角"), {"", true});
  AppendMoveLine(record, 4, Cp932("△投了"), {});
  EXPECT_EQ(record.moveLines, Cp932("   1 ７六歩(77)\r\n   2 同　銀(88)\r\n"
                                    "   3 ５五角打\r\n   4 投了\r\n"));
}

// The literal is split because a hex escape takes in every hex digit after it: "\x46A" would be
// read as one escape. The same holds for the B below.
const std::string kSenteA =
    "\x90\xE6\x8E\xE8\x81\x46"
    "A";
const std::string kGoteB =
    "\x8C\xE3\x8E\xE8\x81\x46"
    "B";

TEST(AttachComment, EndsWithOneLineEnd) {
  GameRecord record;
  AttachComment("*a\r\n", record);
  AttachComment("*b", record);  // a line end is added
  AttachComment("", record);    // nothing for no comment
  AttachComment("*c\r\n*d", record);
  EXPECT_EQ(record.moveLines, "*a\r\n*b\r\n*c\r\n*d\r\n");
}

TEST(AssembleRecord, HeaderPlayersColumnsThenMoves) {
  GameRecord record;
  record.senteLine = kSenteA;
  record.goteLine = kGoteB;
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
  EXPECT_EQ(AssembleRecord(std::move(record)), expected);
}

// A named handicap gets its line right after the tournament line.
TEST(AssembleRecord, HandicapLineAfterTheTournamentLine) {
  GameRecord record;
  record.senteLine = kSenteA;
  record.handicap = Cp932("飛香落ち");
  record.moveLines = "   1 x\r\n";
  EXPECT_EQ(AssembleRecord(std::move(record)),
            Cp932("棋戦：翠嶺杯争奪戦\r\n手合割：飛香落ち\r\n先手：A\r\n\r\n"
                  "手数----指手---------消費時間--\r\n   1 x\r\n"));
}

TEST(AssembleRecord, MissingPlayersLeaveEmptyLines) {
  GameRecord record;
  record.moveLines = "   1 x\r\n";
  const std::string text = AssembleRecord(std::move(record));
  // The tournament line is nine double-byte characters and a line end, 20 bytes, so these four
  // bytes are the two empty player lines. No handicap line stands between them when the name is
  // empty.
  EXPECT_EQ(text.substr(20, 4), "\r\n\r\n");
  EXPECT_TRUE(text.ends_with("\x2D\x2D\r\n   1 x\r\n"));
}

// The header goes in front of the move lines in their own buffer when it
// has room, and with a larger buffer when it has not: the same text.
TEST(AssembleRecord, WhateverRoomTheMoveLinesHave) {
  GameRecord players;
  players.senteLine = kSenteA;
  players.goteLine = kGoteB;
  players.handicap = Cp932("角落ち");
  // Each line is 17 bytes, so the move lines come to 85,000 bytes. The other record has only 8.
  for (int n = 1; n <= 5000; ++n) AppendMoveLine(players, n, Cp932("▲７六歩"), kFrom77);
  GameRecord noPlayers;
  noPlayers.moveLines = "   1 x\r\n";
  for (const GameRecord& record : {players, noPlayers}) {
    GameRecord empty;
    empty.senteLine = record.senteLine;
    empty.goteLine = record.goteLine;
    empty.handicap = record.handicap;
    // The header is taken from a record without moves, and the moves are joined on here, outside
    // the code under test.
    const std::string expected = AssembleRecord(std::move(empty)) + record.moveLines;
    for (const std::size_t room : {std::size_t{0}, std::size_t{1} << 16}) {
      // Assembly uses up its record, so each round needs a fresh copy. Shrinking has to come
      // before reserving, or it could give the reserved room back. With room 0 the header is
      // unlikely to fit in place; with 65536 spare bytes it does.
      GameRecord taken = record;
      taken.moveLines.shrink_to_fit();
      taken.moveLines.reserve(taken.moveLines.size() + room);
      EXPECT_EQ(AssembleRecord(std::move(taken)), expected) << room;
    }
  }
}

}  // namespace
}  // namespace fuzeki
