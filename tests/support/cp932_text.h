// Writes the CP932 texts of record tests as readable UTF-8 literals.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace fuzeki::testing {

// `utf8` in CP932: ASCII as it is, and the characters of move texts, their
// KIF names and the record's header fields from a table of their CP932
// codes; any other character fails the test.
inline std::string Cp932(std::string_view utf8) {
  // Each key is the whole UTF-8 sequence of one character and each value its two CP932 bytes. No
  // UTF-8 sequence is the prefix of another, so at most one entry can match and the order of the
  // entries doesn't matter.
  static constexpr std::pair<std::string_view, std::string_view> kCodes[] = {
      {"▲", "\x81\xA3"},  {"△", "\x81\xA2"},  {"同", "\x93\xAF"}, {"　", "\x81\x40"},
      {"：", "\x81\x46"}, {"（", "\x81\x69"}, {"）", "\x81\x6A"}, {"０", "\x82\x4F"},
      {"１", "\x82\x50"}, {"２", "\x82\x51"}, {"３", "\x82\x52"}, {"４", "\x82\x53"},
      {"５", "\x82\x54"}, {"６", "\x82\x55"}, {"７", "\x82\x56"}, {"８", "\x82\x57"},
      {"９", "\x82\x58"}, {"〇", "\x81\x5A"}, {"一", "\x88\xEA"}, {"二", "\x93\xF1"},
      {"三", "\x8E\x4F"}, {"四", "\x8E\x6C"}, {"五", "\x8C\xDC"}, {"六", "\x98\x5A"},
      {"七", "\x8E\xB5"}, {"八", "\x94\xAA"}, {"九", "\x8B\xE3"}, {"十", "\x8F\x5C"},
      {"歩", "\x95\xE0"}, {"香", "\x8D\x81"}, {"桂", "\x8C\x6A"}, {"銀", "\x8B\xE2"},
      {"金", "\x8B\xE0"}, {"角", "\x8A\x70"}, {"飛", "\x94\xF2"}, {"車", "\x8E\xD4"},
      {"玉", "\x8B\xCA"}, {"王", "\x89\xA4"}, {"と", "\x82\xC6"}, {"成", "\x90\xAC"},
      {"馬", "\x94\x6E"}, {"龍", "\x97\xB4"}, {"竜", "\x97\xB3"}, {"杏", "\x88\xC7"},
      {"圭", "\x8C\x5C"}, {"全", "\x91\x53"}, {"右", "\x89\x45"}, {"左", "\x8D\xB6"},
      {"直", "\x92\xBC"}, {"上", "\x8F\xE3"}, {"引", "\x88\xF8"}, {"寄", "\x8A\xF1"},
      {"行", "\x8D\x73"}, {"入", "\x93\xFC"}, {"不", "\x95\x73"}, {"生", "\x90\xB6"},
      {"打", "\x91\xC5"}, {"投", "\x93\x8A"}, {"了", "\x97\xB9"}, {"千", "\x90\xE7"},
      {"日", "\x93\xFA"}, {"手", "\x8E\xE8"}, {"中", "\x92\x86"}, {"断", "\x92\x66"},
      {"開", "\x8A\x4A"}, {"始", "\x8E\x6E"}, {"盤", "\x94\xD5"}, {"面", "\x96\xCA"},
      {"合", "\x8D\x87"}, {"割", "\x8A\x84"}, {"落", "\x97\x8E"}, {"ち", "\x82\xBF"},
      {"枚", "\x96\x87"}, {"先", "\x90\xE6"}, {"後", "\x8C\xE3"}, {"棋", "\x8A\xFB"},
      {"戦", "\x90\xED"}, {"翠", "\x90\x89"}, {"嶺", "\x97\xE4"}, {"杯", "\x94\x74"},
      {"争", "\x91\x88"}, {"奪", "\x92\x44"}, {"指", "\x8E\x77"}, {"数", "\x90\x94"},
      {"消", "\x8F\xC1"}, {"費", "\x94\xEF"}, {"時", "\x8E\x9E"}, {"間", "\x8A\xD4"},
  };
  std::string cp932;
  // Each pass takes one whole character off the front or returns, so utf8 starts at a character
  // boundary every time; empty input gives an empty string.
  while (!utf8.empty()) {
    // Where char is signed, the bytes of a multi-byte character are negative and would pass as
    // ASCII without the cast.
    if (static_cast<unsigned char>(utf8.front()) < 0x80) {
      cp932.push_back(utf8.front());
      utf8.remove_prefix(1);
      continue;
    }
    bool found = false;
    for (const auto& [character, code] : kCodes) {
      if (utf8.starts_with(character)) {
        cp932.append(code);
        // Moves on by the length of the UTF-8 key, not of the code: "７" takes the three bytes EF
        // BC 97 off the input and appends the two bytes 82 56.
        utf8.remove_prefix(character.size());
        found = true;
        break;
      }
    }
    if (!found) {
      // ADD_FAILURE marks the test as failed without leaving the function, so it can be used where
      // a value is returned; the message shows the input from the unknown character on.
      ADD_FAILURE() << "no CP932 code in the table for " << utf8;
      // Nothing was taken off utf8 here, so going on would loop forever; the caller gets the text
      // converted so far.
      return cp932;
    }
  }
  return cp932;
}

}  // namespace fuzeki::testing
