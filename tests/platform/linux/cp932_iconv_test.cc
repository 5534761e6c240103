#include "platform/linux/cp932_iconv.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8_line_checks.h"

namespace fuzeki::linux_platform {
namespace {

struct ToUtf16Case {
  const char* name;
  std::string cp932;
  std::u16string utf16;
};

class Cp932ToUtf16Test : public ::testing::TestWithParam<ToUtf16Case> {};

TEST_P(Cp932ToUtf16Test, Converts) { EXPECT_EQ(Cp932ToUtf16(GetParam().cp932), GetParam().utf16); }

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
        ToUtf16Case{"CircledDigit", "\x87\x40", u"\u2460"},
        ToUtf16Case{"FullWidthTilde", "\x81\x60", u"\uFF5E"},
        ToUtf16Case{"InvalidSingleBytes",
                    "a\x80"
                    "b\xA0"
                    "c\xFD",
                    u"a\uFFFDb\uFFFDc\uFFFD"},
        ToUtf16Case{"LeadByteWithBadSecondByteKeepsIt", "\x81\x20x", u"\uFFFD x"},
        ToUtf16Case{"LeadByteBeforeDelete", "\x81\x7F", u"\uFFFD\u007F"},
        ToUtf16Case{"LoneLeadByteAtEnd", "ab\x81", u"ab\uFFFD"},
        ToUtf16Case{"LeadBytesWithoutPartner", "\x9F \xFC", u"\uFFFD \uFFFD"},
        ToUtf16Case{"ConversionGoesOnAfterInvalid", "\x80\x8A\x4A\x8E\x6E", u"\uFFFD\u958B\u59CB"}),
    [](const ::testing::TestParamInfo<ToUtf16Case>& info) { return info.param.name; });

struct FromUtf16Case {
  const char* name;
  std::u16string utf16;
  std::string cp932;
};

class Utf16ToCp932Test : public ::testing::TestWithParam<FromUtf16Case> {};

TEST_P(Utf16ToCp932Test, Converts) { EXPECT_EQ(Utf16ToCp932(GetParam().utf16), GetParam().cp932); }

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
    ::testing::Values(
        FromUtf16Case{"Empty", u"", ""}, FromUtf16Case{"Ascii", u"*abc\r\n", "*abc\r\n"},
        FromUtf16Case{"Backslash", u"\\", "\\"},
        FromUtf16Case{"Nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        FromUtf16Case{"KanjiWithSecondByte5C", u"\u8868\u80FD\u30BD", "\x95\x5C\x94\x5C\x83\x5C"},
        FromUtf16Case{"HalfWidthKana", u"\uFF71", "\xB1"},
        FromUtf16Case{"FullWidthTilde", u"\uFF5E", "\x81\x60"},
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
        FromUtf16Case{"NoCp932Code", u"\u00E9\u0100\uFFFD", "???"},
        FromUtf16Case{"MixedGoesOn", u"\u8868\xD800\u3042\u00E9z", "\x95\x5C?\x82\xA0?z"}),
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
      if (unit.size() != 1 || unit[0] == u'\uFFFD') {
        continue;  // not a character
      }
      ++checked;
      ASSERT_NE(unit[0], u'\\') << std::hex << lead << ' ' << trail;
      const std::string back = Utf16ToCp932(unit);
      ASSERT_EQ(Cp932ToUtf16(back), unit) << std::hex << lead << ' ' << trail;
    }
  }
  EXPECT_GT(checked, 7000);  // the conversion table really is there
}

TEST(Cp932RoundTripTest, SingleCodeCharactersComeBackUnchanged) {
  for (const std::string code :
       {"\\", "~", "\x95\x5C", "\x83\x5C", "\x81\x5F", "\x81\x60", "\x81\x46", "\x8A\x4A",
        "\x88\x9F", "\xEA\xA4", "\x87\x40", "\xB1", "\xDF"}) {
    EXPECT_EQ(Utf16ToCp932(Cp932ToUtf16(code)), code);
  }
}

struct ToUtf8Case {
  const char* name;
  std::string cp932;
  std::string utf8;
};

class Cp932ToUtf8Test : public ::testing::TestWithParam<ToUtf8Case> {};

TEST_P(Cp932ToUtf8Test, Converts) { EXPECT_EQ(Cp932ToUtf8(GetParam().cp932), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(
    Table, Cp932ToUtf8Test,
    ::testing::Values(
        ToUtf8Case{"Empty", "", ""}, ToUtf8Case{"CrLfKept", "a\r\nb\r\n", "a\r\nb\r\n"},
        ToUtf8Case{"RecordHeader",
                   "\x8A\xFB\x90\xED\x81\x46\x90\x89\x97\xE4\x94\x74\x91\x88\x92\x44\x90\xED\r\n",
                   "棋戦：翠嶺杯争奪戦\r\n"},
        ToUtf8Case{"MoveLine", "   1 \x81\xA3\x82\x56\x98\x5A\x95\xE0(77)\r\n",
                   "   1 ▲７六歩(77)\r\n"},
        ToUtf8Case{"KanjiWithSecondByte5C", "\x95\x5C", "表"},
        ToUtf8Case{"QuestionText",
                   "\x83\x52\x83\x81\x83\x93\x83\x67\x82\xF0\x8F\x6F\x97\xCD\x82\xB5\x82\xDC\x82"
                   "\xB7\x82\xA9?",
                   "コメントを出力しますか?"},
        ToUtf8Case{"InvalidBytesBecomeReplacement", "a\x80\xA0z", "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
        ToUtf8Case{"LoneLeadByteAtEnd", "\r\n\x81", "\r\n\xEF\xBF\xBD"},
        ToUtf8Case{"BadSecondByteKept", "\x81\x0D\x0A", "\xEF\xBF\xBD\r\n"}),
    [](const ::testing::TestParamInfo<ToUtf8Case>& info) { return info.param.name; });

TEST(Utf8ToUtf16Test, WellFormed) {
  fuzeki::testing::ExpectWellFormedUtf8Converts(IconvConverter());
}

TEST(Utf8ToUtf16Test, IllFormedGivesReplacementByteByByte) {
  EXPECT_EQ(Utf8ToUtf16("a\xE3\x81"
                        "b\xED\xA0\x80"),
            u"a\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFD");
}

TEST(Utf8LineTest, ConvertsToTheSameBytesAsOnWindows) {
  fuzeki::testing::ExpectUtf8LinesConvert(IconvConverter());
}

TEST(Utf8LineTest, EveryCp932CharacterComesBack) {
  fuzeki::testing::ExpectEveryCp932CharacterComesBack(IconvConverter());
}

}  // namespace
}  // namespace fuzeki::linux_platform
