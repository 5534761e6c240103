#include "comments/unescape_comment.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "run/fake_platform.h"

namespace fuzeki {
namespace {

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
                                           Case{"\x95\x5C\\\\", "*\x95\x5C\\"}));

TEST(UnescapeComment, EmptyTextFails) {
  const testing::FakeConverter converter;
  EXPECT_THROW(UnescapeComment("", converter), ECommentError);
}

}  // namespace
}  // namespace fuzeki
