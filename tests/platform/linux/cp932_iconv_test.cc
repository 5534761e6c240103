/*
 * Holds the iconv-backed CP932 functions to the shared conformance suite, then pins by hand the
 * results that matter at the edges. Bytes that name no character turn into U+FFFD while their
 * neighbours survive. The UTF-8 tests hand a converter to shared checks, so the expected results
 * live there.
 */
#include "platform/linux/cp932_iconv.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp932_conformance.h"
#include "common/utf8_line_checks.h"

namespace fuzeki::linux_platform {
namespace {

using fuzeki::testing::Cp932Conformance;
using fuzeki::testing::Cp932Converter;
using fuzeki::testing::Cp932Table;

// Passes the functions as pointers, so the shared test bodies run unchanged against this converter
// pair.
INSTANTIATE_TEST_SUITE_P(Iconv, Cp932Conformance,
                         ::testing::Values(Cp932Converter{Cp932Table::Iconv, &Cp932ToUtf16,
                                                          &Utf16ToCp932}));

// A lead byte and a second byte that name no character are still one
// character: the second byte never becomes a backslash or a letter of its own.
TEST(Cp932ToUtf16Test, UnmappedPairIsOneCharacter) {
  // 0x5C is a backslash when it stands alone. After 85 or EB it belongs to the pair, so only the
  // last backslash comes through.
  EXPECT_EQ(Cp932ToUtf16("\x85\x5Cn\xEB\x5C\\"), u"\uFFFDn\uFFFD\\");
  EXPECT_EQ(Cp932ToUtf16("\x81\xADz\x85\x40"), u"\uFFFDz\uFFFD");
}

// GoogleTest builds the test name from the first field, so it must be unique and hold only letters
// and digits.
struct ToUtf8Case {
  const char* name;
  std::string cp932;
  std::string utf8;
};

class Cp932ToUtf8Test : public ::testing::TestWithParam<ToUtf8Case> {};

TEST_P(Cp932ToUtf8Test, Converts) { EXPECT_EQ(Cp932ToUtf8(GetParam().cp932), GetParam().utf8); }

// How much is replaced depends on the second byte: 85 5C is consumed as a pair, but in 81 0D the
// CR cannot be a second byte, so it is kept and the line end survives.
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
        ToUtf8Case{"UnmappedPairIsOneReplacement", "\x85\x5Cn", "\xEF\xBF\xBDn"},
        ToUtf8Case{"LoneLeadByteAtEnd", "\r\n\x81", "\r\n\xEF\xBF\xBD"},
        ToUtf8Case{"BadSecondByteKept", "\x81\x0D\x0A", "\xEF\xBF\xBD\r\n"}),
    [](const ::testing::TestParamInfo<ToUtf8Case>& info) { return info.param.name; });

TEST(Utf8ToUtf16Test, WellFormed) {
  fuzeki::testing::ExpectWellFormedUtf8Converts(IconvConverter());
}

TEST(Utf8ToUtf16Test, IllFormedGivesReplacementByteByByte) {
  // The literal is split because "b" is a hex digit and would otherwise join the \x81 escape. The
  // cut-off E3 81 gives two replacements, and the encoded surrogate ED A0 80 gives three.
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
