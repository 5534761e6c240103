#include "platform/web/web_converter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/bridge.h"
#include "support/random.h"

namespace fuzeki::web_platform {
namespace {

// What the Linux (iconv) converter makes of CP932 and UTF-16 (written by
// host/iconv_table.cc): kIconvTable, every valid CP932 character, the unit it
// decodes to and the code that unit is written back as; kIconvCodes, every
// unit written as a code rather than '?'; kIconvTexts, texts with bytes that
// start no character and their units.
struct Row {
  unsigned code;
  char16_t unit;
  unsigned back;
};
struct Written {
  char16_t unit;
  unsigned code;
};
struct Read {
  std::string_view cp932;
  std::u16string_view utf16;
};
#include "iconv_table.inc"

std::string Bytes(unsigned code) {
  if (code > 0xFF) return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  return std::string(1, static_cast<char>(code));
}

std::string Describe(const Row& row) {
  char text[64];
  std::snprintf(text, sizeof text, "code %04X unit %04X back %04X", row.code,
                static_cast<unsigned>(row.unit), row.back);
  return text;
}

TEST(WebConverterTest, AgreesWithIconvOnEveryValidCharacter) {
  ASSERT_GT(std::size(kIconvTable), 7000u);  // the table really is there
  const WebConverter converter;
  std::vector<std::string> decodedOtherwise;
  std::vector<std::string> writtenOtherwise;
  for (const Row& row : kIconvTable) {
    if (converter.ToUtf16(Bytes(row.code)) != std::u16string(1, row.unit)) {
      decodedOtherwise.push_back(Describe(row));
    }
    if (converter.FromUtf16(std::u16string(1, row.unit)) != Bytes(row.back)) {
      writtenOtherwise.push_back(Describe(row));
    }
  }
  EXPECT_THAT(decodedOtherwise, ::testing::IsEmpty());
  EXPECT_THAT(writtenOtherwise, ::testing::IsEmpty());
}

// Every unit, surrogates included, is written as the Linux program writes
// it: U+0080, for one, as '?', for CP932 has no code for it.
TEST(WebConverterTest, WritesEveryUnitAsIconvDoes) {
  ASSERT_GT(std::size(kIconvCodes), 7000u);
  const WebConverter converter;
  std::vector<std::string> code(0x10000, "?");
  for (const Written& written : kIconvCodes) code[written.unit] = Bytes(written.code);
  std::vector<unsigned> writtenOtherwise;
  for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
    if (converter.FromUtf16(std::u16string(1, static_cast<char16_t>(unit))) != code[unit]) {
      writtenOtherwise.push_back(unit);
    }
  }
  EXPECT_THAT(writtenOtherwise, ::testing::IsEmpty());
}

// Texts with bytes that start no character read as the Linux program reads
// them: every byte alone and between blanks (a lone 0x80 is U+FFFD, not
// U+0080), and 0x80 as the second byte of every lead byte.
TEST(WebConverterTest, ReadsTextsWithNoCharacterAsIconvDoes) {
  ASSERT_GT(std::size(kIconvTexts), 500u);
  const WebConverter converter;
  std::vector<std::string> readOtherwise;
  for (const Read& read : kIconvTexts) {
    if (converter.ToUtf16(read.cp932) != read.utf16) {
      std::string text;
      for (const char byte : read.cp932) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(byte));
        text += hex;
      }
      readOtherwise.push_back(text);
    }
  }
  EXPECT_THAT(readOtherwise, ::testing::IsEmpty());
}

// Where two texts first differ, for a short failure message: the index, or
// -1 when they are equal.
template <typename Text>
long FirstDifference(const Text& actual, const Text& expected) {
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (a == actual.end() && e == expected.end()) return -1;
  return static_cast<long>(a - actual.begin());
}

// All characters in one text convert as they do one by one, both ways: no
// character leaks into its neighbour.
TEST(WebConverterTest, WholeTextsConvertAsTheirCharacters) {
  const WebConverter converter;
  std::string all;
  std::u16string units;
  std::string back;
  for (const Row& row : kIconvTable) {
    all += Bytes(row.code);
    units += row.unit;
    back += Bytes(row.back);
  }
  EXPECT_EQ(FirstDifference(converter.ToUtf16(all), units), -1);
  EXPECT_EQ(FirstDifference(converter.FromUtf16(units), back), -1);
}

// Texts of valid characters go through the derived table, all others through
// the decoder itself; either way the result is the decoder's. Random texts
// mixing characters with bytes that start none.
TEST(WebConverterTest, DecodesEveryTextAsTheDecoderDoes) {
  const WebConverter converter;
  static constexpr const char* kNoCharacter[] = {"\x81",     "\x80",     "\xA0",     "\xFD",
                                                 "\xFF",     "\x85\x40", "\x85\x80", "\xEF\xBB",
                                                 "\x81\x7F", "\x9F"};
  testing::Random random(12345);
  const auto next = [&random](std::size_t below) { return random.Below(below); };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const bool valid = round % 2 == 0;
    for (std::size_t piece = 0, pieces = 1 + next(12); piece < pieces; ++piece) {
      if (!valid && next(4) == 0) {
        text += kNoCharacter[next(std::size(kNoCharacter))];
      } else {
        text += Bytes(kIconvTable[next(std::size(kIconvTable))].code);
      }
    }
    std::u16string byDecoder(text.size(), u'\0');
    byDecoder.resize(fuzeki_decode(kDecodeCp932, text.data(), text.size(), byDecoder.data()));
    ASSERT_EQ(converter.ToUtf16(text), byDecoder) << "round " << round;
  }
}

struct Case {
  const char* name;
  std::string cp932;
  std::u16string utf16;
};

class DecodeTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeTest, GivesUnits) {
  EXPECT_EQ(WebConverter().ToUtf16(GetParam().cp932), GetParam().utf16);
}

// What the browser's decoder makes of bytes that are no character.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeTest,
    ::testing::Values(Case{"Empty", "", u""},
                      Case{"NulIsKept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                      Case{"KanjiWithSecondByte5C", "\x95\x5C\\n", u"\u8868\\n"},
                      Case{"LoneLeadByteAtEnd", "ab\x81", u"ab\uFFFD"},
                      Case{"LeadByteBeforeBlankKeepsTheBlank", "\x81\x20x", u"\uFFFD x"},
                      Case{"InvalidSingleBytes", "\xA0\xFD\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Case{"UnassignedCodeWithNonAsciiTrailIsOneCharacter", "\x85\x80z",
                           u"\uFFFDz"},
                      Case{"UnassignedCodeWithAsciiTrailKeepsTheTrail", "\x85\x5C", u"\uFFFD\\"},
                      // 0x80 is no character on its own, as on Linux, but a
                      // second byte after a lead byte.
                      Case{"Byte80",
                           "a\x80"
                           "b",
                           u"a\uFFFDb"},
                      Case{"Byte80BesideAnotherNonCharacter", "\x80\xA0", u"\uFFFD\uFFFD"},
                      Case{"Byte80AsSecondByte", "\x81\x80", u"\u00F7"},
                      Case{"Byte80AfterACharacterEndingIn80", "\x81\x80\x80", u"\u00F7\uFFFD"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

class EncodeTest : public ::testing::TestWithParam<Case> {};

TEST_P(EncodeTest, GivesBytes) {
  EXPECT_EQ(WebConverter().FromUtf16(GetParam().utf16), GetParam().cp932);
}

// Units without a CP932 code become '?', one each.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeTest,
    ::testing::Values(Case{"Empty", "", u""},
                      Case{"CrLfAndNul", std::string("*a\r\n\0", 5),
                           std::u16string(u"*a\r\n\0", 5)},
                      Case{"LoneSurrogates", "a?b?",
                           u"a\xD800"
                           u"b\xDC00"},
                      Case{"SurrogatePairIsTwoUnits", "x??y", u"x\U0001F600y"},
                      Case{"NoCode", "???", u"\u00E9\u0100\uFFFD"},
                      // No byte 0x80 for it, as on Linux.
                      Case{"C1Control", "a?", u"a\u0080"},
                      // Without a code of their own, as like characters, as
                      // on Linux.
                      Case{"WaveDashAsFullwidthTilde", "\x81\x60", u"\u301C"},
                      Case{"YenSignAsBackslash", "\\", u"\u00A5"},
                      Case{"NecSelectedKanjiAsWindowsWritesIt", "\xFA\x5C", u"\u7E8A"},
                      Case{"NotSignOfJisX0208", "\x81\xCA", u"\uFFE2"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

class Utf8Test : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8Test, GivesUnits) {
  EXPECT_EQ(WebConverter().Utf8ToUtf16(GetParam().cp932), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Test,
    ::testing::Values(Case{"Japanese", "\xE6\xA3\x8B\xE8\xAD\x9C", u"\u68CB\u8B5C"},
                      Case{"ByteOrderMarkIsKept",
                           "\xEF\xBB\xBF"
                           "a",
                           u"\uFEFFa"},
                      Case{"AstralCharacterIsAPair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      Case{"MalformedSequenceIsReplaced", "a\xE6\xA3z", u"a\uFFFDz"},
                      Case{"StrayContinuationByte", "\x80", u"\uFFFD"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace fuzeki::web_platform
