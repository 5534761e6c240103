#include "record/move_text.h"

#include <array>
#include <cstdint>
#include <optional>

namespace fuzeki {
namespace {

// A double-byte CP932 character as the number its two bytes make. The names
// a move text is read for are one or two such characters, tried in turn:
// compared as numbers, a name tried costs a compare, where comparing bytes
// cost a call to memcmp a name.
using Char = std::uint16_t;

constexpr Char CharOf(std::string_view twoBytes) {
  return static_cast<Char>(static_cast<unsigned char>(twoBytes[0]) << 8 |
                           static_cast<unsigned char>(twoBytes[1]));
}

// The character at byte `i` of `text`; 0, which is no name, when the text
// ends before it does.
constexpr Char CharAt(std::string_view text, std::size_t i) {
  return text.size() < i + 2 ? 0 : CharOf(text.substr(i, 2));
}

constexpr std::array<Char, 2> kSideMarks = {0x81A3, 0x81A2};  // ▲ △
constexpr Char kFirstDigit = 0x8250;                          // １, up to ９ at 0x8258
constexpr std::array<Char, 9> kNumerals = {                   // 一 to 九
    0x88EA, 0x93F1, 0x8E4F, 0x8E6C, 0x8CDC, 0x985A, 0x8EB5, 0x94AA, 0x8BE3};
// Written into the record as well.
constexpr std::string_view kSame = "\x93\xAF";            // 同
constexpr std::string_view kFullWidthBlank = "\x81\x40";  // "　"
constexpr std::string_view kPromote = "\x90\xAC";         // 成
constexpr std::string_view kDrop = "\x91\xC5";            // 打
constexpr Char kDecline = 0x9573;                         // 不, before 成
constexpr Char kDeclineOld = 0x90B6;                      // 生

struct PieceName {
  Char first;
  Char second;  // 0 for a name of one character
  std::string_view kif;
};

// The three promoted pieces spelt with 成 come first, so that the longest
// name is the one taken.
constexpr std::array<PieceName, 19> kPieces = {{
    {0x90AC, 0x8D81, "\x90\xAC\x8D\x81"},  // 成香
    {0x90AC, 0x8C6A, "\x90\xAC\x8C\x6A"},  // 成桂
    {0x90AC, 0x8BE2, "\x90\xAC\x8B\xE2"},  // 成銀
    {0x95E0, 0, "\x95\xE0"},               // 歩
    {0x8D81, 0, "\x8D\x81"},               // 香
    {0x8C6A, 0, "\x8C\x6A"},               // 桂
    {0x8BE2, 0, "\x8B\xE2"},               // 銀
    {0x8BE0, 0, "\x8B\xE0"},               // 金
    {0x8A70, 0, "\x8A\x70"},               // 角
    {0x94F2, 0, "\x94\xF2"},               // 飛
    {0x8BCA, 0, "\x8B\xCA"},               // 玉
    {0x89A4, 0, "\x8B\xCA"},               // 王 as 玉
    {0x82C6, 0, "\x82\xC6"},               // と
    {0x946E, 0, "\x94\x6E"},               // 馬
    {0x97B4, 0, "\x97\xB4"},               // 龍
    {0x97B3, 0, "\x97\xB4"},               // 竜 as 龍
    {0x88C7, 0, "\x90\xAC\x8D\x81"},       // 杏 as 成香
    {0x8C5C, 0, "\x90\xAC\x8C\x6A"},       // 圭 as 成桂
    {0x9153, 0, "\x90\xAC\x8B\xE2"},       // 全 as 成銀
}};

// 右 左 直 上 引 寄 行 入
constexpr std::array<Char, 8> kWords = {0x8945, 0x8DB6, 0x92BC, 0x8FE3,
                                        0x88F8, 0x8AF1, 0x8D73, 0x93FC};

// Takes the character `c` off the front of `text` when it is there.
bool Take(std::string_view& text, Char c) {
  if (CharAt(text, 0) != c) return false;
  text.remove_prefix(2);
  return true;
}

template <std::size_t N>
bool TakeAny(std::string_view& text, const std::array<Char, N>& chars) {
  const Char first = CharAt(text, 0);
  for (const Char c : chars) {
    if (first == c) {
      text.remove_prefix(2);
      return true;
    }
  }
  return false;
}

// A move text, its side mark taken off, as it reads.
struct Move {
  std::string_view destination;  // a digit and a numeral; empty for "同"
  std::string_view piece;        // the piece's KIF name
  bool promote = false;          // it ended with 成
  bool drop = false;             // it ended with 打
};

std::optional<Move> ReadMove(std::string_view text) {
  Move move;
  const std::string_view whole = text;
  if (const Char digit = CharAt(text, 0); digit >= kFirstDigit && digit < kFirstDigit + 9) {
    text.remove_prefix(2);
    if (!TakeAny(text, kNumerals)) return std::nullopt;
    move.destination = whole.substr(0, whole.size() - text.size());
  } else if (Take(text, CharOf(kSame))) {
    for (;;) {
      if (text.starts_with(' ')) {
        text.remove_prefix(1);
      } else if (!Take(text, CharOf(kFullWidthBlank))) {
        break;
      }
    }
  } else {
    return std::nullopt;
  }
  const Char first = CharAt(text, 0);
  for (const PieceName& name : kPieces) {
    if (first == name.first && (name.second == 0 || CharAt(text, 2) == name.second)) {
      text.remove_prefix(name.second == 0 ? 2 : 4);
      move.piece = name.kif;
      break;
    }
  }
  if (move.piece.empty()) return std::nullopt;
  while (TakeAny(text, kWords)) {
  }
  move.promote = Take(text, CharOf(kPromote));
  move.drop = !move.promote && Take(text, CharOf(kDrop));
  if (!move.promote && !move.drop) {
    if (CharAt(text, 0) == kDecline && CharAt(text, 2) == CharOf(kPromote)) {
      text.remove_prefix(4);
    } else {
      Take(text, kDeclineOld);
    }
  }
  if (!text.empty()) return std::nullopt;
  return move;
}

}  // namespace

void AppendPlainMoveText(std::string_view moveText, bool fromHand, std::string& out) {
  TakeAny(moveText, kSideMarks);
  const std::optional<Move> move = ReadMove(moveText);
  if (!move) {
    out.append(moveText);
    return;
  }
  if (move->destination.empty()) {
    out.append(kSame).append(kFullWidthBlank);
  } else {
    out.append(move->destination);
  }
  out.append(move->piece);
  if (move->drop || fromHand) {
    out.append(kDrop);
  } else if (move->promote) {
    out.append(kPromote);
  }
}

}  // namespace fuzeki
