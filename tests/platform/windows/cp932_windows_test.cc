#include "platform/windows/cp932_windows.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp932_conformance.h"
#include "common/utf8_line_checks.h"

namespace fuzeki::windows_platform {
namespace {

// CP932 -> UTF-16, checking on the way that the wide form gives the same.
std::u16string ToUtf16(std::string_view cp932) {
  const std::u16string units = Cp932ToUtf16(cp932);
  const std::wstring wide = Cp932ToWide(cp932);
  EXPECT_EQ(std::u16string(wide.begin(), wide.end()), units) << "wide form";
  return units;
}

using fuzeki::testing::Cp932Conformance;
using fuzeki::testing::Cp932Table;

// The wide form of UTF-16 -> CP932 gives look-alikes, so it has its own test.
INSTANTIATE_TEST_SUITE_P(Windows, Cp932Conformance,
                         ::testing::Values(fuzeki::testing::Cp932Converter{
                             Cp932Table::Windows, &ToUtf16, &Utf16ToCp932}));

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
