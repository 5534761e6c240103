/*
 * Checks the conversion of command-line text between UTF-16 and a byte form, and the splitting of
 * a whole command line. One table of pairs is run through WideToArgument and again through
 * ArgumentToWide, so a row holds only if both directions agree. A second table lists bytes that
 * ArgumentToWide must answer with nullopt, and a third pairs command lines with the arguments left
 * after the program name.
 */
#include "platform/windows/argument_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fuzeki::windows_platform {
namespace {

struct ArgumentCase {
  const char* name;
  std::wstring wide;
  std::string bytes;
};

class ArgumentTextTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentTextTest, EncodesAsUtf8ExtendedToLoneSurrogates) {
  EXPECT_EQ(WideToArgument(GetParam().wide), GetParam().bytes);
}

TEST_P(ArgumentTextTest, DecodesBackToTheSameWideText) {
  EXPECT_EQ(ArgumentToWide(GetParam().bytes), GetParam().wide);
}

// A proper pair becomes one four-byte form: D83D DE00 is U+1F600, so F0 9F 98 80. In the order
// DC00 D800 the units cannot combine, and each gets three bytes of its own. The Nul row gives
// explicit lengths because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentTextTest,
    ::testing::Values(
        ArgumentCase{"Empty", L"", ""},
        ArgumentCase{"WindowsPath", L"C:\\Users\\a b\\page.html", "C:\\Users\\a b\\page.html"},
        ArgumentCase{"Japanese", L"\u68CB\u8B5C\u8868.html",
                     "\xE6\xA3\x8B\xE8\xAD\x9C\xE8\xA1\xA8.html"},
        ArgumentCase{"TwoByteForms", L"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
        ArgumentCase{"SurrogatePair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        ArgumentCase{"HighestCodePoint", L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        ArgumentCase{"LoneHighSurrogate", L"a\xD800", "a\xED\xA0\x80"},
        ArgumentCase{"LoneLowSurrogate", L"\xDC00z", "\xED\xB0\x80z"},
        ArgumentCase{"ReversedPairStaysTwoUnits", L"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
        ArgumentCase{"Nul", std::wstring(L"a\0b", 3), std::string("a\0b", 3)}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

struct BadBytesCase {
  const char* name;
  std::string bytes;
};

class ArgumentToWideRefusesTest : public ::testing::TestWithParam<BadBytesCase> {};

TEST_P(ArgumentToWideRefusesTest, GivesNothing) {
  EXPECT_EQ(ArgumentToWide(GetParam().bytes), std::nullopt);
}

// C0 AF and E0 80 AF would both decode to 2F, the slash, and F4 90 80 80 to 110000, one past the
// last code point. The last row spells D83D DE00 as two three-byte forms; the pair already has its
// four-byte form, so accepting this one would give the same text two spellings.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentToWideRefusesTest,
    ::testing::Values(BadBytesCase{"Cp932Bytes", "\x95\x5C.html"},
                      BadBytesCase{"LoneContinuationByte", "a\x80"},
                      BadBytesCase{"CutShort", "\xE6\xA3"},
                      BadBytesCase{"OverlongSlash", "\xC0\xAF"},
                      BadBytesCase{"OverlongThreeBytes", "\xE0\x80\xAF"},
                      BadBytesCase{"BeyondUnicode", "\xF4\x90\x80\x80"},
                      BadBytesCase{"PairWrittenAsTwoSurrogates", "\xED\xA0\xBD\xED\xB8\x80"}),
    [](const ::testing::TestParamInfo<BadBytesCase>& info) { return info.param.name; });

struct CommandLineCase {
  const char* name;
  const wchar_t* commandLine;
  std::vector<std::wstring> arguments;
};

class ArgumentsAfterProgramTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ArgumentsAfterProgramTest, SplitsLikeWindows) {
  EXPECT_EQ(ArgumentsAfterProgram(GetParam().commandLine), GetParam().arguments);
}

// An empty pair of quotes counts as one empty argument, not as none. In the last row two
// backslashes stand before the closing quote: they give one backslash, and the quote still ends
// the argument.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentsAfterProgramTest,
    ::testing::Values(
        CommandLineCase{"ProgramOnly", L"\"C:\\Program Files\\fuzeki.exe\"", {}},
        CommandLineCase{"DroppedPage",
                        L"\"C:\\Program Files\\fuzeki.exe\" \"C:\\My Pages\\\u68CB\u8B5C.html\"",
                        {L"C:\\My Pages\\\u68CB\u8B5C.html"}},
        CommandLineCase{"TwoPages", L"fuzeki.exe a.html b.html", {L"a.html", L"b.html"}},
        CommandLineCase{"EmptyArgument", L"fuzeki.exe \"\"", {L""}},
        CommandLineCase{
            "TrailingBackslashBeforeQuote", L"fuzeki.exe \"C:\\dir\\\\\"", {L"C:\\dir\\"}}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

}  // namespace
}  // namespace fuzeki::windows_platform
