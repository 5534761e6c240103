#include "common/cp932_conformance.h"

#include <string>
#include <utility>
#include <vector>

#include "common/cp932.h"

namespace fuzeki::testing {
namespace {

// A conversion and its result with each table.
template <typename From, typename To>
struct Row {
  const char* name;
  From from;
  To iconv;
  To windows;

  const To& With(Cp932Table table) const { return table == Cp932Table::Iconv ? iconv : windows; }
};
using ToUtf16Row = Row<std::string, std::u16string>;
using FromUtf16Row = Row<std::u16string, std::string>;

// A row that every table gives the same result for.
template <typename From, typename To>
Row<From, To> Same(const char* name, From from, To to) {
  return {name, std::move(from), to, to};
}

const std::vector<ToUtf16Row>& ToUtf16Rows() {
  static const std::vector<ToUtf16Row> rows = {
      Same("Empty", std::string(), std::u16string()),
      Same("Ascii", std::string("sasite[1]=\"a\";"), std::u16string(u"sasite[1]=\"a\";")),
      Same("BackslashAndTildeStayAscii", std::string("\\~"), std::u16string(u"\\~")),
      Same("NulIsKept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)),
      Same("HalfWidthKana", std::string("\xB1\xDF"), std::u16string(u"\uFF71\uFF9F")),
      Same("Hiragana", std::string("\x82\xA0\x82\xF1"), std::u16string(u"\u3042\u3093")),
      Same("FullWidthColon", std::string("\x81\x46"), std::u16string(u"\uFF1A")),
      Same("KanjiWithSecondByte5C", std::string("\x95\x5C\x94\x5C\x83\x5C"),
           std::u16string(u"\u8868\u80FD\u30BD")),
      Same("TrailByteLooksLikeBackslashThenBackslash", std::string("\x95\x5C\\n"),
           std::u16string(u"\u8868\\n")),
      Same("FullWidthTilde", std::string("\x81\x60"), std::u16string(u"\uFF5E")),
      Same("NecRow13Character", std::string("\x87\x40"), std::u16string(u"\u2460")),
      Same("IbmExtensionAndItsNecSelectedTwin", std::string("\xFA\x40\xEE\xEF"),
           std::u16string(u"\u2170\u2170")),
      Same("UserDefinedArea", std::string("\xF0\x40"), std::u16string(u"\uE000")),
      // Bytes that are no character: iconv gives U+FFFD for each, Windows'
      // table private or C1 units of their own, and for a lead byte with a
      // second byte that cannot follow it the katakana middle dot, both
      // bytes together.
      ToUtf16Row{"SingleBytesWithoutCharacter",
                 "a\x80"
                 "b\xA0"
                 "c\xFD",
                 u"a\uFFFDb\uFFFDc\uFFFD", u"a\u0080b\uF8F0c\uF8F1"},
      ToUtf16Row{"LeadByteWithBadSecondByte", "\x81\x20x", u"\uFFFD x", u"\u30FBx"},
      ToUtf16Row{"LeadByteBeforeDelete", "\x81\x7F", u"\uFFFD\u007F", u"\u30FB"},
      ToUtf16Row{"LoneLeadByteAtEnd", "ab\x81", u"ab\uFFFD", u"ab\u30FB"},
      ToUtf16Row{"LeadBytesWithoutPartner", "\x9F \xFC", u"\uFFFD \uFFFD", u"\u30FB\u30FB"},
      ToUtf16Row{"ConversionGoesOnAfterInvalid", "\x80\x8A\x4A\x8E\x6E", u"\uFFFD\u958B\u59CB",
                 u"\u0080\u958B\u59CB"},
  };
  return rows;
}

const std::vector<FromUtf16Row>& FromUtf16Rows() {
  static const std::vector<FromUtf16Row> rows = {
      Same("Empty", std::u16string(), std::string()),
      Same("Ascii", std::u16string(u"*abc\r\n"), std::string("*abc\r\n")),
      Same("Backslash", std::u16string(u"\\"), std::string("\\")),
      Same("Nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3)),
      Same("KanjiWithSecondByte5C", std::u16string(u"\u8868\u80FD\u30BD"),
           std::string("\x95\x5C\x94\x5C\x83\x5C")),
      Same("HalfWidthKana", std::u16string(u"\uFF71"), std::string("\xB1")),
      Same("FullWidthTilde", std::u16string(u"\uFF5E"), std::string("\x81\x60")),
      // Characters with two codes come back as the one the table prefers.
      Same("NotSign", std::u16string(u"\uFFE2"), std::string("\x81\xCA")),
      Same("ApproximatelyEqual", std::u16string(u"\u2252"), std::string("\x81\xE0")),
      Same("SmallRomanOne", std::u16string(u"\u2170"), std::string("\xFA\x40")),
      Same("NecSelectedIbmKanji", std::u16string(u"\u7E8A"), std::string("\xFA\x5C")),
      Same("UserDefinedArea", std::u16string(u"\uE000"), std::string("\xF0\x40")),
      Same("LoneHighSurrogate",
           std::u16string(u"a\xD800"
                          u"b"),
           std::string("a?b")),
      Same("LoneLowSurrogate",
           std::u16string(u"a\xDC00"
                          u"b"),
           std::string("a?b")),
      Same("HighSurrogateAtEnd", std::u16string(u"a\xDBFF"), std::string("a?")),
      Same("SurrogatePairIsTwoUnits", std::u16string(u"x\U0001F600y"), std::string("x??y")),
      Same("ReversedPair", std::u16string(u"\xDE00\xD83D"), std::string("??")),
      Same("NoCp932Code", std::u16string(u"\u0100\u4E02\uFFFD"), std::string("???")),
      // Never a look-alike, though Windows' table has one ("e") for it.
      Same("LetterWithAccent", std::u16string(u"\u00E9"), std::string("?")),
      Same("MixedGoesOn", std::u16string(u"\u8868\xD800\u3042z"),
           std::string("\x95\x5C?\x82\xA0z")),
  };
  return rows;
}

TEST_P(Cp932Conformance, ToUtf16) {
  for (const ToUtf16Row& row : ToUtf16Rows()) {
    EXPECT_EQ(GetParam().toUtf16(row.from), row.With(GetParam().table)) << row.name;
  }
}

TEST_P(Cp932Conformance, FromUtf16) {
  for (const FromUtf16Row& row : FromUtf16Rows()) {
    EXPECT_EQ(GetParam().fromUtf16(row.from), row.With(GetParam().table)) << row.name;
  }
}

// Converting a whole text gives what converting each unit on its own gives.
TEST_P(Cp932Conformance, FromUtf16EqualsUnitByUnit) {
  for (const FromUtf16Row& row : FromUtf16Rows()) {
    std::string byUnit;
    for (const char16_t unit : row.from) byUnit += GetParam().fromUtf16({&unit, 1});
    EXPECT_EQ(GetParam().fromUtf16(row.from), byUnit) << row.name;
  }
}

// The unit a table gives for two bytes that are no character.
char16_t NoCharacter(Cp932Table table) {
  return table == Cp932Table::Iconv ? u'\uFFFD' : u'\u30FB';
}

// Every double-byte character decodes to one unit, and that unit encodes
// back to a code of two bytes that decodes to it again; a 0x5C second byte
// is never a backslash.
TEST_P(Cp932Conformance, DoubleByteCharactersAreStable) {
  const Cp932Converter& converter = GetParam();
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string unit = converter.toUtf16(code);
      const std::string back = converter.fromUtf16(unit);
      // The middle dot also stands for every code that is no character.
      if (unit.size() != 1 || (unit[0] == NoCharacter(converter.table) && back != code)) continue;
      ++checked;
      ASSERT_NE(unit[0], u'\\') << std::hex << lead << ' ' << trail;
      ASSERT_EQ(back.size(), 2u) << std::hex << lead << ' ' << trail;
      ASSERT_EQ(converter.toUtf16(back), unit) << std::hex << lead << ' ' << trail;
    }
  }
  EXPECT_GT(checked, 7000);  // the conversion table really is there
}

// Every single byte is one unit, and every one that is a character comes
// back unchanged.
TEST_P(Cp932Conformance, SingleBytesComeBackUnchanged) {
  const Cp932Converter& converter = GetParam();
  const std::string noCharacter =
      converter.table == Cp932Table::Iconv ? "\x80\xA0\xFD\xFE\xFF" : "";
  for (int byte = 0; byte <= 0xFF; ++byte) {
    if (IsLeadByte(static_cast<unsigned char>(byte))) continue;
    const std::string code(1, static_cast<char>(byte));
    const std::u16string unit = converter.toUtf16(code);
    ASSERT_EQ(unit.size(), 1u) << std::hex << byte;
    const bool character = noCharacter.find(code) == std::string::npos;
    EXPECT_EQ(converter.fromUtf16(unit), character ? code : "?") << std::hex << byte;
  }
}

TEST_P(Cp932Conformance, SingleCodeCharactersComeBackUnchanged) {
  for (const std::string code : {"\\", "~", "\x95\x5C", "\x83\x5C", "\x81\x5F", "\x81\x60",
                                 "\x81\x46", "\x8A\x4A", "\x88\x9F", "\xEA\xA4", "\x87\x40"}) {
    EXPECT_EQ(GetParam().fromUtf16(GetParam().toUtf16(code)), code);
  }
}

}  // namespace
}  // namespace fuzeki::testing
