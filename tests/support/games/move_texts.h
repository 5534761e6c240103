// The move texts of a game page, in CP932: as plain KIF writes them, with
// the page's side mark in front, or in the forms the sites write them in.
#pragma once

#include <string>
#include <string_view>

#include "support/games/play.h"
#include "support/random.h"

namespace fuzeki::games {

// `utf8` in CP932, through the platform's converter.
std::string Cp932(std::string_view utf8);

// Plain KIF: the destination (同 with one full-width blank), KIF's name of
// the piece, 成 for a promotion, 打 for a drop and nothing else.
std::string PlainText(const PlayedMove& move);
// The same behind the side's mark ▲ or △.
std::string MarkedText(const PlayedMove& move);

// The sites' forms of a move text; a page may use any of them.
enum Form : unsigned {
  kMarks = 1,      // ▲ or △ in front, or nothing
  kSame = 2,       // 同 with a full-width blank, an ASCII blank or none
  kNames = 4,      // 王 竜 杏 圭 全 beside KIF's names
  kWords = 8,      // the KI2 words that tell two pieces apart
  kDeclined = 16,  // 不成, 生 or nothing for a declined promotion
  kDrops = 32,     // a drop with 打 or without
  kAllForms = 63,
};
// The form names as the command line takes them ("marks", "same", ...).
std::string_view FormName(Form form);

// A text in the sites' forms (of `forms`), each chosen move by move: a mark
// only on a page that marks its moves (`marks`) and on most of its moves;
// the other names on half the pieces that have one; the words on most moves
// that need them; 打 on half the drops. Without a form, the text is as plain
// KIF writes it.
std::string DialectText(const PlayedMove& move, testing::Random& random, bool marks,
                        unsigned forms);

}  // namespace fuzeki::games
