#include "platform/windows/cp932_windows.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8_line_checks.h"

namespace fuzeki::windows_platform {
namespace {

struct ToUtf16Case {
  const char* name;
  std::string cp932;
  std::u16string utf16;
};

class Cp932ToUtf16Test : public ::testing::TestWithParam<ToUtf16Case> {};

TEST_P(Cp932ToUtf16Test, Converts) {
  EXPECT_EQ(Cp932ToUtf16(GetParam().cp932), GetParam().utf16);
  const std::wstring wide = Cp932ToWide(GetParam().cp932);
  EXPECT_EQ(std::u16string(wide.begin(), wide.end()), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Cp932ToUtf16Test,
    ::testing::Values(
        ToUtf16Case{"Empty", "", u""},
        ToUtf16Case{"Ascii", "sasite[1]=\"a\";", u"sasite[1]=\"a\";"},
        ToUtf16Case{"BackslashAndTildeStayAscii", "\\~", u"\\~"},
        ToUtf16Case{"NulIsKept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        ToUtf16Case{"HalfWidthKana", "\xB1\xDF", u"\uFF71\uFF9F"},
        ToUtf16Case{"Hiragana", "\x82\xA0\x82\xF1", u"\u3042\u3093"},
        ToUtf16Case{"FullWidthColon", "\x81\x46", u"\uFF1A"},
        ToUtf16Case{"KanjiWithSecondByte5C", "\x95\x5C\x94\x5C\x83\x5C", u"\u8868\u80FD\u30BD"},
        ToUtf16Case{"TrailByteLooksLikeBackslashThenBackslash", "\x95\x5C\\n", u"\u8868\\n"},
        ToUtf16Case{"FullWidthTilde", "\x81\x60", u"\uFF5E"},
        ToUtf16Case{"NecRow13Character", "\x87\x40", u"\u2460"},
        ToUtf16Case{"IbmExtensionAndItsNecSelectedTwin", "\xFA\x40\xEE\xEF", u"\u2170\u2170"},
        ToUtf16Case{"UserDefinedArea", "\xF0\x40", u"\uE000"},
        // The system's table gives the bytes that are no characters private
        // or C1 units of their own, and a lead byte with a second byte that
        // cannot follow it the katakana middle dot, both bytes together.
        ToUtf16Case{"SingleBytesWithoutCharacter",
                    "a\x80"
                    "b\xA0"
                    "c\xFD",
                    u"a\u0080b\uF8F0c\uF8F1"},
        ToUtf16Case{"LeadByteWithBadSecondByte", "\x81\x20x", u"\u30FBx"},
        ToUtf16Case{"LoneLeadByteAtEnd", "ab\x81", u"ab\u30FB"},
        ToUtf16Case{"ConversionGoesOnAfterInvalid", "\x80\x8A\x4A\x8E\x6E", u"\u0080\u958B\u59CB"}),
    [](const ::testing::TestParamInfo<ToUtf16Case>& info) { return info.param.name; });

struct FromUtf16Case {
  const char* name;
  std::u16string utf16;
  std::string cp932;
};

class Utf16ToCp932Test : public ::testing::TestWithParam<FromUtf16Case> {};

TEST_P(Utf16ToCp932Test, Converts) {
  EXPECT_EQ(Utf16ToCp932(GetParam().utf16), GetParam().cp932);
  EXPECT_EQ(WideToCp932(std::wstring(GetParam().utf16.begin(), GetParam().utf16.end())),
            GetParam().cp932);
}

// Converting the whole text gives what converting each unit on its own gives.
TEST_P(Utf16ToCp932Test, EqualsUnitByUnitConversion) {
  std::string byUnit;
  for (const char16_t unit : GetParam().utf16) {
    byUnit += Utf16ToCp932(std::u16string_view(&unit, 1));
  }
  EXPECT_EQ(Utf16ToCp932(GetParam().utf16), byUnit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf16ToCp932Test,
    ::testing::Values(FromUtf16Case{"Empty", u"", ""},
                      FromUtf16Case{"Ascii", u"*abc\r\n", "*abc\r\n"},
                      FromUtf16Case{"Backslash", u"\\", "\\"},
                      FromUtf16Case{"Nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
                      FromUtf16Case{"KanjiWithSecondByte5C", u"\u8868\u80FD\u30BD",
                                    "\x95\x5C\x94\x5C\x83\x5C"},
                      FromUtf16Case{"HalfWidthKana", u"\uFF71", "\xB1"},
                      FromUtf16Case{"FullWidthTilde", u"\uFF5E", "\x81\x60"},
                      // Characters with two codes come back as the one the table prefers.
                      FromUtf16Case{"NotSign", u"\uFFE2", "\x81\xCA"},
                      FromUtf16Case{"ApproximatelyEqual", u"\u2252", "\x81\xE0"},
                      FromUtf16Case{"SmallRomanOne", u"\u2170", "\xFA\x40"},
                      FromUtf16Case{"NecSelectedIbmKanji", u"\u7E8A", "\xFA\x5C"},
                      FromUtf16Case{"UserDefinedArea", u"\uE000", "\xF0\x40"},
                      FromUtf16Case{"LoneHighSurrogate",
                                    u"a\xD800"
                                    u"b",
                                    "a?b"},
                      FromUtf16Case{"LoneLowSurrogate",
                                    u"a\xDC00"
                                    u"b",
                                    "a?b"},
                      FromUtf16Case{"HighSurrogateAtEnd", u"a\xDBFF", "a?"},
                      FromUtf16Case{"SurrogatePairIsTwoUnits", u"x\U0001F600y", "x??y"},
                      FromUtf16Case{"ReversedPair", u"\xDE00\xD83D", "??"},
                      FromUtf16Case{"NoCp932Code", u"\u0100\u4E02", "??"},
                      FromUtf16Case{"MixedGoesOn", u"\u8868\xD800\u3042z", "\x95\x5C?\x82\xA0z"}),
    [](const ::testing::TestParamInfo<FromUtf16Case>& info) { return info.param.name; });

// Every double-byte character decodes to one unit, and that unit encodes back
// to a code that decodes to it again; a 0x5C second byte is never a backslash.
TEST(Cp932RoundTripTest, DoubleByteCharactersAreStable) {
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) {
      continue;
    }
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string unit = Cp932ToUtf16(code);
      // The middle dot stands for every code that is no character.
      if (unit.size() != 1 || (unit[0] == u'\u30FB' && code != "\x81\x45")) {
        continue;
      }
      ++checked;
      ASSERT_NE(unit[0], u'\\') << std::hex << lead << ' ' << trail;
      const std::string back = Utf16ToCp932(unit);
      ASSERT_EQ(back.size(), 2u) << std::hex << lead << ' ' << trail;
      ASSERT_EQ(Cp932ToUtf16(back), unit) << std::hex << lead << ' ' << trail;
    }
  }
  EXPECT_GT(checked, 7000);  // the conversion table really is there
}

TEST(Cp932RoundTripTest, EverySingleByteComesBackUnchanged) {
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    if (lead) {
      continue;
    }
    const std::string code(1, static_cast<char>(byte));
    const std::u16string unit = Cp932ToUtf16(code);
    ASSERT_EQ(unit.size(), 1u) << std::hex << byte;
    EXPECT_EQ(Utf16ToCp932(unit), code) << std::hex << byte;
  }
}

// Text gets no look-alikes; a name is measured in the ANSI form Windows
// gives it, look-alikes included.
TEST(LookAlikesTest, OnlyInTheFormOfNames) {
  EXPECT_EQ(Utf16ToCp932(u"\u00E9\u00A5\u00B7\u4E02"), "????");
  EXPECT_EQ(WideToCp932(L"\u00E9\u00A5\u00B7\u4E02"), "e\\\x81\x45?");
  EXPECT_EQ(WideToCp932(L"\u8868\uFF5E"), Utf16ToCp932(u"\u8868\uFF5E"));
}

TEST(Utf8ToUtf16Test, WellFormed) {
  fuzeki::testing::ExpectWellFormedUtf8Converts(Cp932Converter());
}

TEST(Utf8ToUtf16Test, IllFormedGivesReplacement) {
  EXPECT_EQ(Utf8ToUtf16("a\xC0\xAF"
                        "b"),
            u"a\uFFFD\uFFFDb");
}

TEST(Utf8LineTest, ConvertsToTheSameBytesAsOnLinux) {
  fuzeki::testing::ExpectUtf8LinesConvert(Cp932Converter());
}

TEST(Utf8LineTest, EveryCp932CharacterComesBack) {
  fuzeki::testing::ExpectEveryCp932CharacterComesBack(Cp932Converter());
}

}  // namespace
}  // namespace fuzeki::windows_platform
