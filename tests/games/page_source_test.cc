/*
 * Checks the writer that turns a short script of plain lines and @ directives into the bytes of a
 * game page and a description of the same game. One WriteSourcePage call yields both, so the tests
 * look at the page text, the description's fields and the JSON made from them. A script that
 * cannot be followed must throw an error naming the line.
 */
#include "support/games/page_source.h"

#include <gtest/gtest.h>

#include <string>

#include "support/games/move_texts.h"

namespace fuzeki::games {
namespace {

constexpr std::string_view kEvenStart =
    "|18|19|20|21|24|21|20|19|18|0|23|0|0|0|0|0|22|0|17|17|17|17|17|17|17|17|17|0|0|0|0|0|0|0|0|0|"
    "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1|1|1|1|1|1|1|1|1|0|6|0|0|0|0|0|7|0|2|3|4|5|8|5|4|3|2|";

std::string EmptyHands() {
  // kEvenStart ends with a bar, so these 80 entries follow on directly.
  std::string hands;
  for (int i = 0; i < 80; ++i) hands += "0|";
  return hands;
}

TEST(PageSourceTest, WritesLinesAsTheyAreAndEntriesForTheDirectives) {
  const SourcePage page = WriteSourcePage(
      "@# not written\n"
      "<P>先手</P>\r\n"
      "@start\n"
      "@comment 初手\\n\n"
      "@move 7g7f\n"
      "@move 3c3d △３四歩です\n"
      "@players 甲|乙\n"
      "  kept  \n");
  // The @# line is left out, and lines end in \r\n whichever ending the script had. The comment
  // given before the first move gets that move's number, 1, and is written ahead of it. The
  // expected text stops where the board after the move begins.
  const std::string expected = Cp932("<P>先手</P>\r\n sasite[0]=\"開始盤面\";\r\n kyokumen[0]=\"") +
                               std::string(kEvenStart) + EmptyHands() + "\";\r\n" +
                               Cp932(" comment[1]=\"初手\\n\";\r\n") +
                               Cp932(" sasite[1]=\"▲７六歩\";\r\n") + " kyokumen[1]=\"";
  EXPECT_EQ(page.bytes.substr(0, expected.size()), expected);
  EXPECT_NE(page.bytes.find(Cp932(" sasite[2]=\"△３四歩です\";\r\n")), std::string::npos);
  EXPECT_TRUE(
      page.bytes.ends_with(Cp932("<TR><TD><B>先手：甲</B></TD></TR>\r\n"
                                 "<TR><TD><B>後手：乙</B></TD></TR>\r\n  kept  \r\n")));
  const Description& description = page.description;
  EXPECT_EQ(description.handicap, Handicap::kNone);
  ASSERT_TRUE(description.players.has_value());
  EXPECT_EQ(description.players->first, Cp932("甲"));
  ASSERT_EQ(description.moves.size(), 2u);
  EXPECT_EQ(description.moves[0].usi, "7g7f");
  // The page keeps \n as two characters, while the description splits the comment there; the one
  // at the end adds no empty entry.
  EXPECT_EQ(description.moves[0].comment, std::vector<std::string>{Cp932("初手")});
  EXPECT_EQ(description.moves[1].text, Cp932("△３四歩です"));
  EXPECT_TRUE(description.moves[1].comment.empty());
}

TEST(PageSourceTest, FollowsItsOptions) {
  // In a handicap game the side giving the handicap moves first, so 3c3d can open it.
  const SourcePage lf = WriteSourcePage("@newline LF\na\n@start 角落ち\n@move 3c3d\n");
  EXPECT_EQ(lf.bytes.find('\r'), std::string::npos);
  EXPECT_TRUE(lf.bytes.starts_with("a\n sasite[0]="));
  EXPECT_EQ(lf.description.handicap, Handicap::kBishop);
  const SourcePage quiet = WriteSourcePage("@start\n@comment x\n@move 7g7f\n", false);
  EXPECT_EQ(quiet.bytes.find("comment["), std::string::npos);
  EXPECT_TRUE(quiet.description.moves.at(0).comment.empty());
}

TEST(PageSourceTest, NamesTheLineItCannotFollow) {
  const struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"@move 7g7f\n", "line 1: a move before @start"},
      {"x\n@start\n@move 7g7f\n@move 7f7e\n", "line 4: 7f7e is not a legal move here"},
      {"@start\n@move 7g7f\n@move 3c3d\n@move 2b3c\n", "line 4: 2b3c is not a legal move here"},
      {"@start 三枚落ち\n", "line 1: no handicap is named 三枚落ち"},
      {"@start\n@moves 7g7f\n", "line 2: unknown directive @moves 7g7f"},
      {"@players 甲\n", "line 1: @players SENTE|GOTE"},
  };
  for (const auto& c : cases) {
    try {
      WriteSourcePage(c.source);
      ADD_FAILURE() << c.source << ": written";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message) << c.source;
    }
  }
}

TEST(PageSourceTest, DescribesAGameAsJson) {
  const SourcePage page =
      WriteSourcePage("@start\n@comment a\\\"b\\nc\n@move 7g7f\n@move 3c3d\n@move 8h2b+\n");
  // The comment's escaped quote is escaped again for JSON, and its \n parts it into two entries.
  // The third move takes the bishop on 2b, so only there is capture true.
  EXPECT_EQ(
      DescriptionJson(page.description),
      "{\n"
      "  \"start\": \"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1\",\n"
      "  \"handicap\": \"\",\n"
      "  \"moves\": [\n"
      "    {\"usi\": \"7g7f\", \"text\": \"▲７六歩\", \"capture\": false, \"comment\": "
      "[\"a\\\"b\", \"c\"]},\n"
      "    {\"usi\": \"3c3d\", \"text\": \"△３四歩\", \"capture\": false, \"comment\": []},\n"
      "    {\"usi\": \"8h2b+\", \"text\": \"▲２二角成\", \"capture\": true, \"comment\": []}\n"
      "  ]\n"
      "}\n");
}

}  // namespace
}  // namespace fuzeki::games
