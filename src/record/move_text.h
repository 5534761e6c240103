// Move texts in the form every KIF reader takes.
#pragma once

#include <string>
#include <string_view>

namespace fuzeki {

// Appends the page's move text `moveText` to `out` in plain KIF. A side mark
// "▲" or "△" at its start is always left out. What follows is read as a
// move: a destination (a full-width digit and a kanji numeral, or "同" and
// any blanks, ASCII or full-width), a piece, any of the words that tell
// pieces apart without an origin (右 左 直 上 引 寄 行 入), and at most one of
// 成 不成 生 打; nothing else. A move is written as its destination ("同" with
// one full-width blank), the piece under its KIF name (玉 for 王, 龍 for 竜,
// 成香 成桂 成銀 for 杏 圭 全), then 打 when the text ended with it or
// `fromHand`, and otherwise 成 when the text ended with it: the origin says
// which piece moved, and a piece put from a hand never promotes. Any other
// text (a special move such as 投了, a comment, an origin already written) is
// appended as the page gave it, the mark aside.
void AppendPlainMoveText(std::string_view moveText, bool fromHand, std::string& out);

}  // namespace fuzeki
