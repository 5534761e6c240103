/*
 * Lays out the game record as text: move lines and comments pile up in one buffer in call order,
 * so a comment has to be attached before the next move is appended. The header goes in front last,
 * when its fields must be filled.
 */
#include "record/record_text.h"

#include <charconv>
#include <utility>

#include "common/cp932.h"
#include "record/move_text.h"

namespace fuzeki {

void AppendMoveLine(GameRecord& record, std::int32_t number, std::string_view moveText,
                    const MoveOrigin& origin) {
  // "%4d": right-aligned in four characters, wider when it needs more.
  char digits[16];
  const std::size_t length =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
  std::string& lines = record.moveLines;
  // Number 12 gets two blanks; the test also keeps 4 - length from wrapping around for five digits
  // or more.
  if (length < 4) lines.append(4 - length, ' ');
  lines.append(digits, length);
  lines.push_back(' ');
  AppendPlainMoveText(moveText, origin.fromHand, lines);
  lines.append(origin.text);
  lines.append(kCrLf);
  // A text with neither, such as 投了, gets its line but leaves the count alone.
  if (!origin.text.empty() || origin.fromHand) ++record.moves;
}

void AttachComment(std::string_view comment, GameRecord& record) {
  if (comment.empty()) return;
  record.moveLines.append(comment);
  if (!comment.ends_with(kCrLf)) record.moveLines.append(kCrLf);
}

namespace {

// The record's lines before its moves.
std::string Header(const GameRecord& record) {
  std::string text;
  text.append(kTournamentLine).append(kCrLf);
  if (!record.handicap.empty()) text.append(kHandicapKey).append(record.handicap).append(kCrLf);
  text.append(record.senteLine).append(kCrLf);
  text.append(record.goteLine).append(kCrLf);
  text.append(kColumnHeader).append(kCrLf);
  return text;
}

}  // namespace

std::string AssembleRecord(GameRecord&& record) {
  std::string text = std::move(record.moveLines);
  // Header reads only fields other than moveLines, which has just been moved from.
  text.insert(0, Header(record));
  return text;
}

}  // namespace fuzeki
