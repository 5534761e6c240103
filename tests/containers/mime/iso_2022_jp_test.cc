/*
 * Checks that Iso2022JpDecoder turns ISO-2022-JP text into CP932 alike whether it comes whole or
 * byte by byte, and that IsIso2022Jp knows the charset by name.
 */
#include "containers/mime/iso_2022_jp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fuzeki {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::string cp932;
};

// Bytes that form no character come out as they are. In "line end inside a character" the line
// feed cuts "@" off from its second byte, and the lone "h" is left for Finish. Half-width katakana
// only gain the high bit: "1", 0x31, becomes 0xB1.
const std::vector<Case> kCases = {
    {"ascii", "a <b>", "a <b>"},
    // 先手：あ, as Python's codec writes it.
    {"kanji and kana", "<b>\x1B$B@h<j!'$\"\x1B(Bx</b>", "<b>\x90\xE6\x8E\xE8\x81\x46\x82\xA0x</b>"},
    {"first and last rows", "\x1B$@!!~~t&\x1B(J", "\x81\x40\xEF\xFC\xEA\xA4"},
    {"half-width katakana", "\x1B(I12\x1B(B3", "\xB1\xB2\x33"},
    {"mode kept across line ends", "\x1B$B@h\n<j", "\x90\xE6\n\x8E\xE8"},
    {"line end inside a character", "\x1B$B@\nh", "@\nh"},
    {"unknown escape", "\x1B$(Dab\x1B(Bc\x1Bx", "\x1B$(Dabc\x1Bx"},
    {"byte outside the rows", "\x1B$B\x80@h", "\x80\x90\xE6"},
    {"cut in an escape", "x\x1B$", "x\x1B$"},
    {"cut in a character", "\x1B$B@", "@"},
};

TEST(Iso2022JpDecoderTest, TurnsTextIntoCp932) {
  for (const Case& c : kCases) {
    Iso2022JpDecoder whole;
    std::string out;
    whole.Append(c.text, out);
    whole.Finish(out);
    EXPECT_EQ(out, c.cp932) << c.name;
    // One byte at a time: escapes and characters split between calls.
    Iso2022JpDecoder bytes;
    std::string byByte;
    for (const char b : c.text) bytes.Append(std::string_view(&b, 1), byByte);
    bytes.Finish(byByte);
    EXPECT_EQ(byByte, c.cp932) << c.name << ", byte by byte";
  }
}

// Case and a leading blank do not matter, but the whole name must match: "iso-2022-jp-2" merely
// begins like it.
TEST(Iso2022JpDecoderTest, NamesOfTheCharset) {
  EXPECT_TRUE(IsIso2022Jp("ISO-2022-JP"));
  EXPECT_TRUE(IsIso2022Jp(" iso-2022-jp"));
  EXPECT_FALSE(IsIso2022Jp("iso-2022-jp-2"));
  EXPECT_FALSE(IsIso2022Jp("shift_jis"));
}

}  // namespace
}  // namespace fuzeki
