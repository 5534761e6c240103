/*
 * Checks how a move text is rewritten in plain KIF. One leading side mark goes first; what remains
 * is rewritten only if all of it reads as destination, piece, optional direction words and at most
 * one ending, and otherwise it is copied unchanged. Each case runs through Plain, which appends to
 * a string that already has content, and page text and expectation are both turned into CP932
 * first. The flag for a piece from a hand decides the ending of a rewritten move, but adds nothing
 * to a copied text.
 */
#include "record/move_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/cp932_text.h"

namespace fuzeki {
namespace {

using testing::Cp932;

// The name becomes part of the gtest test name, so it must be unique within its suite and hold
// only letters, digits or underscores. With fromHand set, a text that reads as a move has to end
// in 打.
struct MoveTextCase {
  const char* name;
  std::string page;  // UTF-8 here, CP932 in the test
  bool fromHand;
  std::string written;
};

// gtest finds this by argument-dependent lookup and prints the short name instead of the bytes of
// the struct, so it has to stay in the namespace of MoveTextCase.
void PrintTo(const MoveTextCase& c, std::ostream* out) { *out << c.name; }

// Starting from a non-empty string shows that earlier output survives. The first byte is checked
// and then cut off, so callers compare only what was appended.
std::string Plain(std::string_view page, bool fromHand) {
  std::string out = "x";  // appended to, never replaced
  AppendPlainMoveText(page, fromHand, out);
  EXPECT_EQ(out.substr(0, 1), "x");
  return out.substr(1);
}

class PlainMoveText : public ::testing::TestWithParam<MoveTextCase> {};

TEST_P(PlainMoveText, WritesTheFormKifReadersTake) {
  const MoveTextCase& c = GetParam();
  EXPECT_EQ(Plain(Cp932(c.page), c.fromHand), Cp932(c.written));
}

// The mark goes whether or not a move follows: ▲投了 gives 投了. Only one is taken, and only at the
// very start, so ▲▲７六歩 keeps its second mark and, no longer reading as a move, is copied from
// there on.
INSTANTIATE_TEST_SUITE_P(
    SideMarks, PlainMoveText,
    ::testing::Values(MoveTextCase{"SenteMark", "▲７六歩", false, "７六歩"},
                      MoveTextCase{"GoteMark", "△３四歩", false, "３四歩"},
                      MoveTextCase{"NoMark", "７六歩", false, "７六歩"},
                      MoveTextCase{"MarkBeforeASpecialMove", "▲投了", false, "投了"},
                      MoveTextCase{"GoteMarkBeforeASpecialMove", "△千日手", false, "千日手"},
                      MoveTextCase{"MarkAlone", "▲", false, ""},
                      MoveTextCase{"MarkBeforeTheStartMarker", "▲開始盤面", false, "開始盤面"},
                      MoveTextCase{"OnlyOneMarkIsRemoved", "▲▲７六歩", false, "▲７六歩"},
                      MoveTextCase{"BothMarks", "▲△７六歩", false, "△７六歩"},
                      MoveTextCase{"MarkInsideStays", "７六▲歩", false, "７六▲歩"},
                      MoveTextCase{"MarkAtTheEndStays", "７六歩▲", false, "７六歩▲"}),
    [](const auto& info) { return std::string(info.param.name); });

// After 同, any run of ASCII and full-width blanks, even an empty one, becomes a single full-width
// blank, but only if a piece follows: 同 alone gets none. A square is a full-width digit from １ to
// ９ and then a kanji numeral from 一 to 九, so ０一, １〇 and 7六 are no destinations and their texts
// stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Destinations, PlainMoveText,
    ::testing::Values(MoveTextCase{"SameWithFullWidthBlank", "▲同　歩", false, "同　歩"},
                      MoveTextCase{"SameWithoutBlank", "△同歩", false, "同　歩"},
                      MoveTextCase{"SameWithAsciiBlank", "同 銀", false, "同　銀"},
                      MoveTextCase{"SameWithTwoFullWidthBlanks", "同　　銀", false, "同　銀"},
                      MoveTextCase{"SameWithMixedBlanks", "同 　 銀", false, "同　銀"},
                      MoveTextCase{"SameWithTwoAsciiBlanks", "同  銀成", false, "同　銀成"},
                      MoveTextCase{"SameAlone", "同", false, "同"},
                      MoveTextCase{"SameAndBlanksAlone", "同　", false, "同　"},
                      MoveTextCase{"BlankBeforeTheDestination", "　同歩", false, "　同歩"},
                      MoveTextCase{"FullWidthZero", "０一歩", false, "０一歩"},
                      MoveTextCase{"KanjiZero", "１〇歩", false, "１〇歩"},
                      MoveTextCase{"AsciiDigit", "7六歩", false, "7六歩"},
                      MoveTextCase{"KanjiFile", "七六歩", false, "七六歩"},
                      MoveTextCase{"TwoDigits", "７６歩", false, "７６歩"},
                      MoveTextCase{"DigitAlone", "７", false, "７"},
                      MoveTextCase{"DestinationAlone", "７六", false, "７六"},
                      MoveTextCase{"BlankAfterTheDestination", "７六　歩", false, "７六　歩"},
                      MoveTextCase{"DestinationAndSame", "７六同歩", false, "７六同歩"}),
    [](const auto& info) { return std::string(info.param.name); });

// Variant spellings become one form: 王 is written 玉, 竜 is written 龍, and 杏, 圭 and 全 become 成香, 成桂
// and 成銀. In △同成銀左成 the mark and 左 go, a blank follows 同, and the first 成 belongs to the piece
// while the last is the ending. Exactly one piece is needed, so 金銀 and 成金 leave the text alone.
INSTANTIATE_TEST_SUITE_P(
    Pieces, PlainMoveText,
    ::testing::Values(MoveTextCase{"Pawn", "５五歩", false, "５五歩"},
                      MoveTextCase{"Lance", "５五香", false, "５五香"},
                      MoveTextCase{"Knight", "５五桂", false, "５五桂"},
                      MoveTextCase{"Silver", "５五銀", false, "５五銀"},
                      MoveTextCase{"Gold", "５五金", false, "５五金"},
                      MoveTextCase{"Bishop", "５五角", false, "５五角"},
                      MoveTextCase{"Rook", "５五飛", false, "５五飛"},
                      MoveTextCase{"King", "５五玉", false, "５五玉"},
                      MoveTextCase{"KingWrittenOu", "５五王", false, "５五玉"},
                      MoveTextCase{"PromotedPawn", "５五と", false, "５五と"},
                      MoveTextCase{"PromotedLance", "５五成香", false, "５五成香"},
                      MoveTextCase{"PromotedKnight", "５五成桂", false, "５五成桂"},
                      MoveTextCase{"PromotedSilver", "５五成銀", false, "５五成銀"},
                      MoveTextCase{"Horse", "５五馬", false, "５五馬"},
                      MoveTextCase{"Dragon", "５五龍", false, "５五龍"},
                      MoveTextCase{"DragonSimplified", "５五竜", false, "５五龍"},
                      MoveTextCase{"PromotedLanceInOneCharacter", "５五杏", false, "５五成香"},
                      MoveTextCase{"PromotedKnightInOneCharacter", "５五圭", false, "５五成桂"},
                      MoveTextCase{"PromotedSilverInOneCharacter", "５五全", false, "５五成銀"},
                      MoveTextCase{"PromotedPieceWithWordAndEnding", "△同成銀左成", false,
                                   "同　成銀成"},
                      MoveTextCase{"PromoteWithoutPiece", "５五成", false, "５五成"},
                      MoveTextCase{"NoPiece", "５五右", false, "５五右"},
                      MoveTextCase{"TwoPieces", "５五金銀", false, "５五金銀"},
                      MoveTextCase{"PromotedGoldIsNoPiece", "５五成金", false, "５五成金"}),
    [](const auto& info) { return std::string(info.param.name); });

// Direction words are dropped only between the piece and the ending, one or two of them: 銀右上成
// becomes 銀成. In any other place the text no longer reads as a move, and the word stays.
INSTANTIATE_TEST_SUITE_P(
    Words, PlainMoveText,
    ::testing::Values(MoveTextCase{"Right", "▲５八金右", false, "５八金"},
                      MoveTextCase{"Left", "５八金左", false, "５八金"},
                      MoveTextCase{"Straight", "５八金直", false, "５八金"},
                      MoveTextCase{"Up", "６八銀上", false, "６八銀"},
                      MoveTextCase{"Back", "６八銀引", false, "６八銀"},
                      MoveTextCase{"Sideways", "５八金寄", false, "５八金"},
                      MoveTextCase{"Forward", "５五飛行", false, "５五飛"},
                      MoveTextCase{"In", "５五飛入", false, "５五飛"},
                      MoveTextCase{"TwoWords", "△６八銀左上", false, "６八銀"},
                      MoveTextCase{"WordsThenPromotion", "２二銀右上成", false, "２二銀成"},
                      MoveTextCase{"WordsThenDeclining", "２二銀右不成", false, "２二銀"},
                      MoveTextCase{"WordBeforeThePiece", "５八右金", false, "５八右金"},
                      MoveTextCase{"WordAfterTheEnding", "２二銀成右", false, "２二銀成右"}),
    [](const auto& info) { return std::string(info.param.name); });

// For a piece from a hand, one ending of any kind, or none, becomes 打: both 角成 and 角不成 give 角打.
// For other moves 成 and 打 stay, while 不成 and 生 are dropped. Two endings make no move, so 成打 is
// copied even from a hand, without a further 打.
INSTANTIATE_TEST_SUITE_P(
    Endings, PlainMoveText,
    ::testing::Values(MoveTextCase{"Promotes", "▲２二角成", false, "２二角成"},
                      MoveTextCase{"Declines", "▲２二角不成", false, "２二角"},
                      MoveTextCase{"DeclinesTheOldWay", "△２二角生", false, "２二角"},
                      MoveTextCase{"DropWithDropFromAHand", "△５五角打", true, "５五角打"},
                      MoveTextCase{"DropWithoutDropFromAHand", "△５五角", true, "５五角打"},
                      MoveTextCase{"PromotionFromAHandIsADrop", "５五角成", true, "５五角打"},
                      MoveTextCase{"DeclinedFromAHandIsADrop", "５五角不成", true, "５五角打"},
                      MoveTextCase{"SameFromAHand", "同歩", true, "同　歩打"},
                      MoveTextCase{"DropWrittenOnAMoveWithAnOriginStays", "５五角打", false,
                                   "５五角打"},
                      MoveTextCase{"TwoEndings", "２二角成成", false, "２二角成成"},
                      MoveTextCase{"DropThenPromotion", "２二角打成", false, "２二角打成"},
                      MoveTextCase{"PromotionThenDrop", "２二角成打", true, "２二角成打"},
                      MoveTextCase{"NotAlone", "２二角不", false, "２二角不"},
                      MoveTextCase{"DeclineWithoutPiece", "２二不成", false, "２二不成"}),
    [](const auto& info) { return std::string(info.param.name); });

// None of these reads to its end as a move, so apart from the side mark every byte is kept. An
// origin, a time or a blank after the piece is enough for that, and 投了 from a hand gets no 打.
INSTANTIATE_TEST_SUITE_P(
    NotMoves, PlainMoveText,
    ::testing::Values(MoveTextCase{"Empty", "", false, ""},
                      MoveTextCase{"EmptyFromAHand", "", true, ""},
                      MoveTextCase{"Resigns", "投了", false, "投了"},
                      MoveTextCase{"SpecialMoveFromAHand", "投了", true, "投了"},
                      MoveTextCase{"Repetition", "△千日手", true, "千日手"},
                      MoveTextCase{"Interrupted", "中断", false, "中断"},
                      MoveTextCase{"StartMarker", "開始盤面", false, "開始盤面"},
                      MoveTextCase{"OriginAlreadyWritten", "▲７六歩(77)", false, "７六歩(77)"},
                      MoveTextCase{"TimeAfterTheMove", "７六歩 (0:01/00:00:01)", false,
                                   "７六歩 (0:01/00:00:01)"},
                      MoveTextCase{"BlankAfterTheMove", "７六歩　", false, "７六歩　"},
                      MoveTextCase{"AsciiText", "resign", false, "resign"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every square: a full-width file digit and a kanji rank numeral.
TEST(PlainMoveText, EveryDestinationSquare) {
  const std::vector<std::string> files = {"１", "２", "３", "４", "５", "６", "７", "８", "９"};
  const std::vector<std::string> ranks = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
  for (const std::string& file : files) {
    for (const std::string& rank : ranks) {
      // Both checks need a change that a mere copy would not make, 王 to 玉 here and the added 打
      // below. A square that was not recognised would therefore fail instead of passing through
      // unnoticed.
      EXPECT_EQ(Plain(Cp932("△" + file + rank + "王"), false), Cp932(file + rank + "玉"))
          << file << rank;
      EXPECT_EQ(Plain(Cp932(file + rank + "歩"), true), Cp932(file + rank + "歩打"))
          << file << rank;
    }
  }
}

// Bytes that are no whole CP932 character around a move: no move then.
TEST(PlainMoveText, StrayBytesMakeNoMove) {
  // CP932 lead bytes need a second byte. A trailing \x81 or \x95 has none, and a \x81 in front
  // pairs with the first byte of ７, which shifts every character after it. The last text is a
  // whole ７, but a destination needs a rank too.
  for (const std::string& text : {Cp932("７六歩") + "\x81", "\x81" + Cp932("７六歩"),
                                  Cp932("７六") + "\x95", std::string("\x82\x56")}) {
    EXPECT_EQ(Plain(text, false), text);
  }
  // The mark is still removed when a broken character follows it.
  EXPECT_EQ(Plain(Cp932("▲") + "\x82", false), "\x82");
}

}  // namespace
}  // namespace fuzeki
