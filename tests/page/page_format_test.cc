/*
 * Pins down which lines count as comment lines or move entries, and what text is taken from
 * between quotes.
 */
#include "page/page_format.h"

#include <gtest/gtest.h>

namespace fuzeki {
namespace {

TEST(IsCommentLine, PrefixAndFinalSemicolon) {
  EXPECT_TRUE(IsCommentLine(" comment[1]=\"a\";"));
  // No index or closing bracket is needed: the prefix with its single leading space and a
  // semicolon as the very last character are enough.
  EXPECT_TRUE(IsCommentLine(" comment[;"));
  for (const char* line :
       {"comment[1]=\"a\";", "  comment[1]=\"a\";", "\tcomment[1]=\"a\";", " Comment[1]=\"a\";",
        " comment[1]=\"a\"; ", " comment[1]=\"a\";\x1A", " comment(1)=\"a\";", " comment["}) {
    EXPECT_FALSE(IsCommentLine(line)) << line;
  }
}

TEST(IsMoveEntry, PrefixAndFinalSemicolon) {
  EXPECT_TRUE(IsMoveEntry(" sasite[1]=\"a\";"));
  EXPECT_TRUE(IsMoveEntry(" sasite[;"));
  for (const char* line : {"sasite[1]=\"a\";", "  sasite[1]=\"a\";", " Sasite[1]=\"a\";",
                           " sasite[1]=\"a\"; ", " sasite[1]=\"a\"", " sasite["}) {
    EXPECT_FALSE(IsMoveEntry(line)) << line;
  }
}

TEST(QuotedText, BetweenTheFirstTwoQuotes) {
  EXPECT_EQ(QuotedText(" sasite[1]=\"a\"b\";"), "a");
  EXPECT_EQ(QuotedText("\"\""), "");
  // An unclosed quote gives the same empty text as no quote.
  EXPECT_EQ(QuotedText("x=\"open"), "");
  EXPECT_EQ(QuotedText("none"), "");
}

}  // namespace
}  // namespace fuzeki
