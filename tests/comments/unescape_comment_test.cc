#include "comments/unescape_comment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "support/failure_kind.h"
#include "support/fake_platform.h"
#include "support/random.h"
#include "support/unescape_reference.h"

namespace fuzeki {
namespace {

using testing::FailureKindOf;
struct Case {
  std::string text;
  std::string record;
};

class UnescapeCommentCases : public ::testing::TestWithParam<Case> {};

TEST_P(UnescapeCommentCases, GivesRecordForm) {
  const testing::FakeConverter converter;
  EXPECT_EQ(UnescapeComment(GetParam().text, converter), GetParam().record);
}

INSTANTIATE_TEST_SUITE_P(Escapes, UnescapeCommentCases,
                         ::testing::Values(Case{"abc", "*abc"}, Case{"a\\nb", "*a\r\n*b"},
                                           Case{"ab\\n", "*ab\r\n"}, Case{"\\n", "*\r\n"},
                                           Case{"\\n\\n", "*\r\n*\r\n"},
                                           Case{"\\n\\nx", "*\r\n*\r\n*x"}, Case{"a\\tb", "*a\tb"},
                                           Case{"\\\\n", "*\\n"}, Case{"\\\"q\\'", "*\"q'"},
                                           Case{"\\x", "*\\"}, Case{"a\\xb", "*a\\b"},
                                           Case{"a\\", "*a\\"}, Case{"\\", "*\\"},
                                           Case{"\\\\", "*\\"},
                                           // 表 (95 5C) and ソ (83 5C): their 0x5C is no backslash.
                                           Case{"\x95\x5Cn", "*\x95\x5Cn"},
                                           Case{"\x83\x5C\\n\x95\x5C", "*\x83\x5C\r\n*\x95\x5C"},
                                           Case{"\x95\x5C\\\\", "*\x95\x5C\\"},
                                           // An unknown escape drops あ (82 A0) whole.
                                           Case{"a\\\x82\xA0"
                                                "b",
                                                "*a\\b"}));

TEST(UnescapeComment, EmptyTextFails) {
  const testing::FakeConverter converter;
  EXPECT_EQ(FailureKindOf([&] { UnescapeComment("", converter); }), FailureKind::kEmptyComment);
}

// Random texts of the pieces escapes are made of and that look like them
// (backslashes alone and in pairs, the escape letters, double-byte
// characters whose second byte is 0x5C, lone lead bytes): the runs between
// escapes converted in one call each give what converting every unit on its
// own gives.
TEST(UnescapeComment, RandomTextsGiveWhatThePlainReadingGives) {
  const testing::FakeConverter converter;
  const std::vector<std::string> pieces = {"\\",       "\\",   "n",   "t",        "\"",
                                           "'",        "x",    " ",   "\x95\x5C", "\x83\x5C",
                                           "\x82\xA0", "\x81", "\\n", "\\\\"};
  testing::Random random(2024);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (std::size_t length = 1 + random.Below(12); length > 0; --length)
      text += pieces[random.Below(pieces.size())];
    ASSERT_EQ(UnescapeComment(text, converter), testing::UnescapeUnitByUnit(text, converter))
        << text;
  }
}

}  // namespace
}  // namespace fuzeki
