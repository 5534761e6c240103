/*
 * Checks the text that test game pages are made of, from a single move up to a whole page. Games
 * come from PlayMoves or PlayRandom, and their PlayedMove records go to the text writers or into a
 * PagePosition, whose output is cut into fields and compared. Expected Japanese is written as
 * readable literals and put through Cp932 first, since the writers give bytes in that encoding.
 * The last test reads a full page line by line and holds it against the game it was written from.
 */
#include "support/games/page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/games/move_texts.h"
#include "support/games/play.h"

namespace fuzeki::games {
namespace {

// The result starts with one empty part, so back() is valid from the first character on. A text
// with n separators gives n + 1 parts: "a|b|" gives "a", "b" and "", and an empty text gives one
// empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The fields of a position text, without its leading "|".
std::vector<std::string> Fields(const PagePosition& position, bool zeros, bool plusBar = false) {
  std::string text;
  position.AppendText(text, zeros, plusBar);
  EXPECT_EQ(text.substr(0, 1), "|");
  std::vector<std::string> fields = Split(text.substr(1), '|');
  // A position text also closes with "|", so the split leaves an empty last part. It is checked
  // and dropped here so that field counts and indexes cover real fields only.
  EXPECT_EQ(fields.back(), "");
  fields.pop_back();
  return fields;
}

// The moves are picked for their wording: 3a2b retakes on the square just played to and so reads
// 同, B*4e is a drop, 8h2b+ and 3d2c+ promote, and 2c1b moves a piece that is already promoted.
TEST(PageTest, WritesMoveTextsInPlainKifAndWithMarks) {
  const Game game = PlayMoves(Handicap::kNone, {"7g7f", "3c3d", "8h2b+", "3a2b", "B*4e", "5a4b",
                                                "4e3d", "2b3c", "3d2c+", "4b5b", "2c1b"});
  const char* plain[] = {"７六歩", "３四歩", "２二角成", "同　銀", "４五角打", "４二玉",
                         "３四角", "３三銀", "２三角成", "５二玉", "１二馬"};
  ASSERT_EQ(game.moves.size(), std::size(plain));
  for (std::size_t i = 0; i < game.moves.size(); ++i) {
    EXPECT_EQ(PlainText(game.moves[i]), Cp932(plain[i])) << i;
    // The first player moves at the even indexes of an even game, so the mark follows from the
    // index alone.
    EXPECT_EQ(MarkedText(game.moves[i]), Cp932(i % 2 == 0 ? "▲" : "△") + Cp932(plain[i])) << i;
    // With no form allowed, the dialect must fall back to the plain text. Marks are passed as true
    // to show that they too appear only when their form is chosen.
    testing::Random random(1);
    EXPECT_EQ(DialectText(game.moves[i], random, true, 0), Cp932(plain[i])) << "no form: " << i;
  }
  // A handicap game: the second player moves first.
  EXPECT_EQ(MarkedText(PlayMoves(Handicap::kBishop, {"3c3d"}).moves[0]), Cp932("△３四歩"));
}

// Each form of the sites, alone: every text it may give appears, and no other.
TEST(PageTest, WritesEachOfTheSitesForms) {
  // Here 8h2b enters the promotion zone without promoting, which the declined forms need. It also
  // takes a bishop, so that B*4e has a piece to drop.
  const Game declined =
      PlayMoves(Handicap::kNone, {"7g7f", "3c3d", "8h2b", "3a2b", "B*4e", "5a4b"});
  // Both golds, on 6i and 4i, can go to 5h, so this move needs 左 to be told apart.
  const Game words = PlayMoves(Handicap::kNone, {"6i5h"});
  const struct {
    const char* name;
    // A reference into the games above, which must therefore outlive the table.
    const PlayedMove& move;
    bool marks;
    unsigned forms;
    std::set<std::string> texts;
  } cases[] = {
      {"marks", declined.moves[0], true, kMarks, {"▲７六歩", "７六歩"}},
      {"no marks on a page without them", declined.moves[1], false, kMarks, {"３四歩"}},
      {"同 and its blanks", declined.moves[3], false, kSame, {"同　銀", "同銀", "同 銀"}},
      {"a declined promotion",
       declined.moves[2],
       false,
       kDeclined,
       {"２二角", "２二角不成", "２二角生"}},
      {"a drop with and without 打", declined.moves[4], false, kDrops, {"４五角打", "４五角"}},
      {"王 beside 玉", declined.moves[5], false, kNames, {"４二玉", "４二王"}},
      {"the words", words.moves[0], false, kWords, {"５八金左", "５八金"}},
      {"a move that needs no word", declined.moves[0], false, kWords, {"７六歩"}},
  };
  for (const auto& c : cases) {
    std::set<std::string> expected;
    for (const std::string& text : c.texts) expected.insert(Cp932(text));
    std::set<std::string> seen;
    testing::Random random(5);
    // One hundred draws from a fixed seed collect what the form can give, at most three texts
    // here. Comparing whole sets fails both on a text that never comes up and on one that should
    // not exist.
    for (int i = 0; i < 100; ++i) seen.insert(DialectText(c.move, random, c.marks, c.forms));
    EXPECT_EQ(seen, expected) << c.name;
  }
}

// A hand is a row of slots, not a count for each kind. The slots go 1, then 1 4, then 1 4 1; the
// pawn drop empties the first, giving 0 4 1, and the gold fills that gap, giving 5 4 1.
TEST(PageTest, KeepsHandSlotsAsThePageDoes) {
  PagePosition position{Board()};
  // The same pawn step serves for every capture. Only the captured code differs, and the test
  // reads nothing but the hand fields.
  const auto capture = [&position](int captured) {
    PlayedMove move;
    move.move = {SquareAt(1, 7), SquareAt(1, 6), 0, false};
    move.piece = kPawn;
    move.captured = captured;
    position.Apply(move);
  };
  const auto drop = [&position](int kind) {
    PlayedMove move;
    // A drop has no square of origin, so from is -1 and the kind says which piece leaves the hand.
    move.move = {-1, SquareAt(5, 5), kind, false};
    move.piece = kind;
    position.Apply(move);
  };
  capture(kPawn + kGoteCode);
  capture(kSilver + kPromoted + kGoteCode);  // a promoted piece goes to the hand unpromoted
  capture(kPawn + kGoteCode);
  drop(kPawn);                 // frees the first pawn's slot
  capture(kGold + kGoteCode);  // takes the first free slot
  const std::vector<std::string> fields = Fields(position, true);
  // 81 squares come first, then 40 slots for the first player at 81 to 120 and 40 for the second
  // at 121 to 160.
  ASSERT_EQ(fields.size(), 161u);
  EXPECT_EQ(std::vector<std::string>(fields.begin() + 81, fields.begin() + 85),
            (std::vector<std::string>{"5", "4", "1", "0"}));
  EXPECT_EQ(fields[121], "0");  // the second player's first slot
}

// Squares run rank by rank, from file 9 to file 1 within a rank. So 2二 has index 9 + 7 = 16 and 1九
// has 72 + 8 = 80. A second player's piece is written 16 higher than the first player's: a lance
// is 18 on rank 1 and 2 on rank 9.
TEST(PageTest, WritesPositionsWithEitherSpellingOfEmpty) {
  const PagePosition start{Board()};
  const std::vector<std::string> zeros = Fields(start, true);
  ASSERT_EQ(zeros.size(), 161u);
  EXPECT_EQ(std::vector<std::string>(zeros.begin(), zeros.begin() + 10),
            (std::vector<std::string>{"18", "19", "20", "21", "24", "21", "20", "19", "18", "0"}));
  EXPECT_EQ(zeros[16], "22");  // 2二: field 17
  EXPECT_EQ(zeros[80], "2");   // 1九: field 81
  const std::vector<std::string> nothing = Fields(start, false);
  EXPECT_EQ(nothing[9], "");
  EXPECT_EQ(nothing[160], "");
  PagePosition promoted{Board()};
  // Only the third move is applied, to a fresh position, so the pawns of the first two are still
  // at home. That is why the searched text can run from the rook on 8二 over five empty squares to
  // the horse and on to the pawn on 9三.
  promoted.Apply(PlayMoves(Handicap::kNone, {"7g7f", "3c3d", "8h2b+"}).moves[2]);
  // The horse on 2二 between two empty squares, marked "+|".
  std::string text;
  promoted.AppendText(text, true, true);
  EXPECT_NE(text.find("|23|0|0|0|0|0|+|14|0|17|"), std::string::npos) << text;
}

// A line break ends a line and does not open a new one: "a\n" is one line, while two breaks
// between a and b leave an empty line there. An empty comment has no lines at all.
TEST(PageTest, ReadsCommentLinesAsThePageEscapesThem) {
  const struct {
    std::string escaped;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\\nb", {"a", "b"}},
      {"a\\n", {"a"}},
      {"a\\n\\nb", {"a", "", "b"}},
      {"\\\"x\\\"\\'", {"\"x\"'"}},
      {"\\\\", {"\\"}},
      {"\\tx", {"\tx"}},
      {"\x95\x5Cn", {"\x95\x5Cn"}},  // 表 then n: its second byte is no escape
  };
  for (const auto& c : cases) EXPECT_EQ(CommentLines(c.escaped), c.lines) << c.escaped;
}

TEST(PageTest, WritesTheWholePageOfAGame) {
  const Game game = PlayRandom(3, 120, Handicap::kNone);
  for (const bool dialect : {true, false}) {
    const GamePage page = WriteGamePage(game, 3, {dialect, kAllForms, EmptySquares::kMixed});
    ASSERT_EQ(page.texts.size(), game.moves.size());
    const std::vector<std::string> lines = Split(page.bytes, '\n');
    // The page ends with a line break, so the last part is empty and the loop below stops before
    // it.
    EXPECT_EQ(lines.back(), "");
    std::size_t entries = 0;
    std::size_t positions = 0;
    std::size_t comments = 0;
    std::size_t zeroLines = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      // Split cuts at the line feed, so a carriage return has to be the last character of each
      // part and, as checked next, occur nowhere else in it.
      ASSERT_EQ(lines[i].back(), '\r') << i;
      const std::string line = lines[i].substr(0, lines[i].size() - 1);
      EXPECT_EQ(line.find('\r'), std::string::npos);
      if (line.starts_with(" sasite[")) {
        // Entry 0 is the start marker, so entry n carries the text of move n, which is
        // page.texts[n - 1]. That shift is why the page has one entry more than the game has
        // moves.
        const std::string expected = entries == 0 ? Cp932("開始盤面") : page.texts[entries - 1];
        EXPECT_EQ(line, " sasite[" + std::to_string(entries) + "]=\"" + expected + "\";");
        ++entries;
      } else if (line.starts_with(" kyokumen[")) {
        zeroLines += line.find("|0|") != std::string::npos;
        ++positions;
      } else if (line.starts_with(" comment[")) {
        ++comments;
      }
    }
    EXPECT_EQ(entries, game.moves.size() + 1);
    EXPECT_EQ(positions, entries);
    EXPECT_EQ(comments, page.comments.size());
    EXPECT_GT(comments, 0u);
    // The division rounds down, so with an odd number of positions the extra line is one that
    // leaves empty squares blank: 121 positions expect 60.
    EXPECT_EQ(zeroLines, positions / 2);  // one line in two spells empty "0"
    EXPECT_NE(page.bytes.find(Cp932("<TR><TD><B>先手：") + page.sente + "</B></TD></TR>\r\n"),
              std::string::npos);
    EXPECT_NE(page.bytes.find(Cp932("<TR><TD><B>後手：") + page.gote + "</B></TD></TR>\r\n"),
              std::string::npos);
    // With the dialect on, the wording is drawn at random and can only be held against page.texts.
    // With it off, each text is known from the move itself.
    if (!dialect) {
      for (std::size_t i = 0; i < game.moves.size(); ++i) {
        EXPECT_EQ(page.texts[i], PlainText(game.moves[i]));
      }
    }
  }
}

}  // namespace
}  // namespace fuzeki::games
