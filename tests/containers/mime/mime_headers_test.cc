/*
 * Checks the two steps of reading a MIME head: HeaderBlock gathers lines into fields, and
 * ParseContentType splits a Content-Type value into its media type and parameters.
 */
#include "containers/mime/mime_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fuzeki {
namespace {

// Six lines make four fields, as the two that start with a tab or blanks continue Content-Type.
// They are joined with that white space kept, while blanks at the end of a value go.
TEST(HeaderBlockTest, FoldedFieldsAreJoinedAndNamesMatchInAnyCase) {
  HeaderBlock head;
  for (const char* line :
       {"From: <Saved by Blink>", "Content-Type: multipart/related;", "\ttype=\"text/html\";",
        "    boundary=\"b\"", "MIME-Version:1.0  ", "X-Empty:"}) {
    ASSERT_TRUE(head.Add(line)) << line;
  }
  ASSERT_EQ(head.Fields().size(), 4u);
  EXPECT_EQ(head.Value("content-type"),
            "multipart/related;\ttype=\"text/html\";    boundary=\"b\"");
  EXPECT_EQ(head.Value("MIME-VERSION"), "1.0");
  EXPECT_EQ(head.Value("X-Empty"), "");
  // A missing field is nullopt, which keeps it apart from X-Empty, present with an empty value.
  EXPECT_EQ(head.Value("Subject"), std::nullopt);
}

// A refused line must leave no field behind. A continuation line needs a field before it, so it is
// refused in a new block.
TEST(HeaderBlockTest, LinesThatAreNoHeaderLinesAreRefused) {
  for (const char* line : {"", "<!DOCTYPE html>", ": no name", "no colon", "with blank: x",
                           "\xEF\xBB\xBF<html>", "Na\x80me: x"}) {
    HeaderBlock head;
    EXPECT_FALSE(head.Add(line)) << line;
    EXPECT_TRUE(head.Fields().empty());
  }
  HeaderBlock head;
  EXPECT_FALSE(head.Add(" continues nothing"));
}

// The media type and parameter names come back in lower case, values as written. In "a=1 b=2" the
// missing semicolon ends the list, but a=1, read before it, is kept.
TEST(ParseContentTypeTest, MediaTypeAndParameters) {
  struct Case {
    const char* value;
    const char* mediaType;
    std::vector<HeaderField> parameters;
  };
  const std::vector<Case> cases = {
      {"text/html", "text/html", {}},
      {"Multipart/Related; boundary=abc", "multipart/related", {{"boundary", "abc"}}},
      {"multipart/related;\ttype=\"text/html\";  BOUNDARY=\"----=_Next Part\"",
       "multipart/related",
       {{"type", "text/html"}, {"boundary", "----=_Next Part"}}},
      {"multipart/related; boundary = \"a\\\"b\" ; start=\"<root@x>\"",
       "multipart/related",
       {{"boundary", "a\"b"}, {"start", "<root@x>"}}},
      {"text/html; charset=Shift_JIS;", "text/html", {{"charset", "Shift_JIS"}}},
      // A parameter that cannot be read ends the list.
      {"multipart/related; boundary=\"open", "multipart/related", {}},
      {"multipart/related; boundary; type=x", "multipart/related", {}},
      {"multipart/related; a=1 b=2", "multipart/related", {{"a", "1"}}},
  };
  for (const Case& c : cases) {
    const ContentType type = ParseContentType(c.value);
    EXPECT_EQ(type.mediaType, c.mediaType) << c.value;
    // Stops the test on a different count, since the loop below indexes type.parameters by the
    // expected size.
    ASSERT_EQ(type.parameters.size(), c.parameters.size()) << c.value;
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
      EXPECT_EQ(type.parameters[i].name, c.parameters[i].name) << c.value;
      EXPECT_EQ(type.parameters[i].value, c.parameters[i].value) << c.value;
    }
  }
}

}  // namespace
}  // namespace fuzeki
