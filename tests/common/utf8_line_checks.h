// What a UTF-8 line of a page gives in CP932 through a system's own
// converter: the same bytes on every system.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "input/page_encoding.h"

namespace fuzeki::testing {

struct Utf8LineCase {
  const char* name;
  std::string utf8;
  std::string cp932;
};

// Escapes, a tilde and a NUL byte.
inline const std::string kAsciiLine(" comment[1]=\"\\n\\\\~\"\0;", 21);

inline const std::vector<Utf8LineCase>& Utf8LineCases() {
  static const std::vector<Utf8LineCase> cases = {
      {"AsciiUnchanged", kAsciiLine, kAsciiLine},
      {"KanaAndKanji", "\xE6\xA3\x8B\xE8\xAD\x9C\xE3\x82\x92",
       "\x8A\xFB\x95\x88\x82\xF0"},                                      // 棋譜を
      {"SecondByte5C", "\xE8\xA1\xA8\xE3\x82\xBD", "\x95\x5C\x83\x5C"},  // 表ソ
      {"HalfWidthKatakana", "\xEF\xBD\xB1\xEF\xBE\x9F", "\xB1\xDF"},
      {"Cyrillic", "\xD0\xAB", "\x84\x5C"},
      {"WaveDashAndFullWidthTilde", "\xE3\x80\x9C\xEF\xBD\x9E", "\x81\x60\x81\x60"},
      {"MinusSign", "\xE2\x88\x92\xEF\xBC\x8D", "\x81\x7C\x81\x7C"},
      {"DoubleVerticalLine", "\xE2\x80\x96\xE2\x88\xA5", "\x81\x61\x81\x61"},
      {"EmDash", "\xE2\x80\x94\xE2\x80\x95", "\x81\x5C\x81\x5C"},
      {"CentPoundNot", "\xC2\xA2\xC2\xA3\xC2\xAC", "\x81\x91\x81\x92\x81\xCA"},
      {"BrokenBar", "\xC2\xA6\xEF\xBF\xA4", "\xFA\x55\xFA\x55"},
      {"YenSignAndOverline", "\xC2\xA5n\xE2\x80\xBE", "\\n~"},
      // Characters CP932 codes twice come back in the form Windows writes.
      {"SmallRomanNumeral", "\xE2\x85\xB0", "\xFA\x40"},
      {"NecSelectedIbmKanji", "\xE7\xBA\x8A", "\xFA\x5C"},
      {"NecRowThirteen", "\xE2\x85\xA0\xE2\x89\x92\xE2\x88\xB5", "\x87\x54\x81\xE0\x81\xE6"},
      // One "?" per character CP932 cannot hold, never a look-alike.
      {"NoCp932Form", "\xC3\xA9\xC4\x80\xEA\xB0\x80\xEF\xBB\xBF", "????"},
      {"Emoji", "a\xF0\x9F\x98\x80\xF0\x9F\x8E\x89z", "a??z"},
      {"IllFormed", "\xE3\x81z\x80\xED\xA0\x80", "?z????"},
  };
  return cases;
}

// Both ways of converting, the plain one and the line converter of a page.
inline void ExpectUtf8LinesConvert(const CodePageConverter& converter) {
  Utf8LineConverter lines(converter);
  for (const Utf8LineCase& c : Utf8LineCases()) {
    std::string cp932;
    AppendUtf8AsCp932(c.utf8, converter, cp932);
    EXPECT_EQ(cp932, c.cp932) << c.name;
    std::string line;
    lines.Append(c.utf8, line);
    EXPECT_EQ(line, c.cp932) << c.name;
  }
}

// What every converter's Utf8ToUtf16 gives for well-formed text.
inline void ExpectWellFormedUtf8Converts(const CodePageConverter& converter) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  };
  const std::vector<Case> cases = {
      {"Empty", "", u""},
      {"Ascii", std::string("a\\~\0\x7F", 5), std::u16string(u"a\\~\0\x7F", 5)},
      {"TwoAndThreeBytes", "\xD0\xAB\xE3\x81\x82\xEF\xBD\x9E", u"\u042B\u3042\uFF5E"},
      {"FourBytesArePairs", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"ByteOrderMarkKept",
       "\xEF\xBB\xBF"
       "a",
       u"\uFEFFa"},
  };
  for (const Case& c : cases) EXPECT_EQ(converter.Utf8ToUtf16(c.utf8), c.utf16) << c.name;
}

// A plain UTF-16 -> UTF-8 encoder for test data (pairs of surrogates joined).
inline std::string EncodeUtf8(std::u16string_view units) {
  std::string utf8;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | c >> 6);
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | c >> 12);
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | c >> 18);
      utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

// Every character of CP932, saved as UTF-8 and read back, is the code the
// converter writes for it (itself, or the preferred one of two codes), and
// its UTF-8 line is never taken for CP932.
inline void ExpectEveryCp932CharacterComesBack(const CodePageConverter& converter) {
  Utf8LineConverter lines(converter);
  int checked = 0;
  for (int lead = 0; lead <= 0xFC; ++lead) {
    const bool leadByte = (lead >= 0x81 && lead <= 0x9F) || lead >= 0xE0;
    for (int trail = leadByte ? 0x40 : 0; trail <= (leadByte ? 0xFC : 0); ++trail) {
      std::string code(1, static_cast<char>(lead));
      if (leadByte) code += static_cast<char>(trail);
      const std::u16string units = converter.ToUtf16(code);
      // Not a character: no unit of its own that converts back to a code
      // giving the same unit.
      if (units.size() != 1 || units[0] == u'\uFFFD' ||
          converter.ToUtf16(converter.FromUtf16(units)) != units) {
        continue;
      }
      ++checked;
      const std::string utf8 = EncodeUtf8(units);
      ASSERT_NE(WeighLine(utf8, lines), LineEvidence::Cp932) << std::hex << lead << ' ' << trail;
      std::string cp932;
      AppendUtf8AsCp932(utf8, converter, cp932);
      ASSERT_EQ(cp932, converter.FromUtf16(units)) << std::hex << lead << ' ' << trail;
      std::string line;
      lines.Append(utf8 + utf8, line);
      ASSERT_EQ(line, cp932 + cp932) << std::hex << lead << ' ' << trail;
    }
  }
  EXPECT_GT(checked, 7000);  // the conversion table really is there
}

}  // namespace fuzeki::testing
