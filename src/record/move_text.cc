#include "record/move_text.h"

#include <array>
#include <optional>

namespace fuzeki {
namespace {

// CP932, every one of them two bytes.
constexpr std::array<std::string_view, 2> kSideMarks = {"\x81\xA3", "\x81\xA2"};  // ▲ △
constexpr std::array<std::string_view, 9> kDigits = {                             // １ to ９
    "\x82\x50", "\x82\x51", "\x82\x52", "\x82\x53", "\x82\x54",
    "\x82\x55", "\x82\x56", "\x82\x57", "\x82\x58"};
constexpr std::array<std::string_view, 9> kNumerals = {  // 一 to 九
    "\x88\xEA", "\x93\xF1", "\x8E\x4F", "\x8E\x6C", "\x8C\xDC",
    "\x98\x5A", "\x8E\xB5", "\x94\xAA", "\x8B\xE3"};
constexpr std::string_view kSame = "\x93\xAF";             // 同
constexpr std::string_view kFullWidthBlank = "\x81\x40";   // "　"
constexpr std::string_view kPromote = "\x90\xAC";          // 成
constexpr std::string_view kDecline = "\x95\x73\x90\xAC";  // 不成
constexpr std::string_view kDeclineOld = "\x90\xB6";       // 生
constexpr std::string_view kDrop = "\x91\xC5";             // 打

struct PieceName {
  std::string_view page;
  std::string_view kif;
};

// The three promoted pieces spelt with 成 come first, so that the longest
// name is the one taken.
constexpr std::array<PieceName, 19> kPieces = {{
    {"\x90\xAC\x8D\x81", "\x90\xAC\x8D\x81"},  // 成香
    {"\x90\xAC\x8C\x6A", "\x90\xAC\x8C\x6A"},  // 成桂
    {"\x90\xAC\x8B\xE2", "\x90\xAC\x8B\xE2"},  // 成銀
    {"\x95\xE0", "\x95\xE0"},                  // 歩
    {"\x8D\x81", "\x8D\x81"},                  // 香
    {"\x8C\x6A", "\x8C\x6A"},                  // 桂
    {"\x8B\xE2", "\x8B\xE2"},                  // 銀
    {"\x8B\xE0", "\x8B\xE0"},                  // 金
    {"\x8A\x70", "\x8A\x70"},                  // 角
    {"\x94\xF2", "\x94\xF2"},                  // 飛
    {"\x8B\xCA", "\x8B\xCA"},                  // 玉
    {"\x89\xA4", "\x8B\xCA"},                  // 王 as 玉
    {"\x82\xC6", "\x82\xC6"},                  // と
    {"\x94\x6E", "\x94\x6E"},                  // 馬
    {"\x97\xB4", "\x97\xB4"},                  // 龍
    {"\x97\xB3", "\x97\xB4"},                  // 竜 as 龍
    {"\x88\xC7", "\x90\xAC\x8D\x81"},          // 杏 as 成香
    {"\x8C\x5C", "\x90\xAC\x8C\x6A"},          // 圭 as 成桂
    {"\x91\x53", "\x90\xAC\x8B\xE2"},          // 全 as 成銀
}};

// 右 左 直 上 引 寄 行 入
constexpr std::array<std::string_view, 8> kWords = {"\x89\x45", "\x8D\xB6", "\x92\xBC", "\x8F\xE3",
                                                    "\x88\xF8", "\x8A\xF1", "\x8D\x73", "\x93\xFC"};

// Takes `prefix` off the front of `text` when it is there.
bool Take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

template <std::size_t N>
bool TakeAny(std::string_view& text, const std::array<std::string_view, N>& prefixes) {
  for (const std::string_view prefix : prefixes) {
    if (Take(text, prefix)) return true;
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
  if (TakeAny(text, kDigits)) {
    if (!TakeAny(text, kNumerals)) return std::nullopt;
    move.destination = whole.substr(0, whole.size() - text.size());
  } else if (Take(text, kSame)) {
    while (Take(text, " ") || Take(text, kFullWidthBlank)) {
    }
  } else {
    return std::nullopt;
  }
  for (const PieceName& name : kPieces) {
    if (Take(text, name.page)) {
      move.piece = name.kif;
      break;
    }
  }
  if (move.piece.empty()) return std::nullopt;
  while (TakeAny(text, kWords)) {
  }
  move.promote = Take(text, kPromote);
  move.drop = !move.promote && Take(text, kDrop);
  if (!move.promote && !move.drop && !Take(text, kDecline)) Take(text, kDeclineOld);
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
