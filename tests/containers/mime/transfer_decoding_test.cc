/*
 * Checks the two transfer decoders, which work line by line: DecodeQuotedPrintableLine takes a
 * line by itself, while Base64Decoder carries an unfinished group from one Add to the next until
 * Finish.
 */
#include "containers/mime/transfer_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fuzeki {
namespace {

TEST(QuotedPrintableTest, DecodesALine) {
  struct Case {
    const char* name;
    std::string line;
    std::string decoded;
    bool soft;
  };
  // An "=" without two hex digits behind it stays as text. Plain blanks at the end of a line go,
  // but an encoded "=20" is kept.
  const std::vector<Case> cases = {
      {"plain", "abc", "abc", false},
      {"equals sign", "a=3Db", "a=b", false},
      {"lower-case hex", "=3d=82=a0", "=\x82\xA0", false},
      {"mixed-case hex", "=8e=E8", "\x8E\xE8", false},
      {"soft break", "ab=", "ab", true},
      {"soft break with blanks after it", "ab= \t ", "ab", true},
      {"trailing blanks", "ab \t", "ab", false},
      {"encoded trailing blank", "ab=20", "ab ", false},
      {"lone equals sign", "=", "", true},
      {"not hex", "a=G1=1", "a=G1=1", false},
      {"one digit at the end", "a=4", "a=4", false},
      {"lead byte before the break", "x=82=", "x\x82", true},
      {"empty", "", "", false},
  };
  for (const Case& c : cases) {
    // The "<" put in first shows that decoding appends to out and leaves what is there.
    std::string out = "<";
    // The result is true for a soft break, where the next line continues this one with no line end
    // between.
    EXPECT_EQ(DecodeQuotedPrintableLine(c.line, out), c.soft) << c.name;
    EXPECT_EQ(out, "<" + c.decoded) << c.name;
  }
}

TEST(Base64DecoderTest, DecodesLineByLine) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::optional<std::string> decoded;  // nullopt: refused
  };
  // Six characters without padding still decode: "QUJD" gives ABC and "RA" the D. A fifth
  // character alone is refused, as its 6 bits make no byte.
  const std::vector<Case> cases = {
      {"one group", {"QUJD"}, "ABC"},
      {"across lines", {"QU", "JDRA", "=="}, "ABCD"},
      {"two groups a line", {"gqCObg==", ""}, "\x82\xA0\x8E\x6E"},
      {"one padding", {"QUI="}, "AB"},
      {"blanks and line ends", {" Q U\tJ D \r\n"}, "ABC"},
      {"no padding", {"QUJDRA"}, "ABCD"},
      {"nothing", {}, ""},
      {"one character over", {"QUJDR"}, std::nullopt},
      {"not in the alphabet", {"QU*D"}, std::nullopt},
      {"text after the padding", {"QQ==", "QQ=="}, std::nullopt},
      {"padding after one character", {"Q==="}, std::nullopt},
      {"padding incomplete", {"QQ="}, std::nullopt},
      {"character after padding", {"QU=D"}, std::nullopt},
  };
  for (const Case& c : cases) {
    Base64Decoder decoder;
    std::string out;
    bool ok = true;
    // Add stands before "&& ok" so that it still runs after a refused line, and a later success
    // cannot hide the failure.
    for (const std::string& line : c.lines) ok = decoder.Add(line, out) && ok;
    ok = decoder.Finish(out) && ok;
    EXPECT_EQ(ok, c.decoded.has_value()) << c.name;
    // After a refusal, what was already written to out is not checked.
    if (c.decoded) {
      EXPECT_EQ(out, *c.decoded) << c.name;
    }
  }
}

}  // namespace
}  // namespace fuzeki
