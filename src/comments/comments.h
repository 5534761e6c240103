// Comment lines of the page, the one question whether to include them, and
// the comments kept per move number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/code_page.h"
#include "common/game_record.h"
#include "common/message_box.h"

namespace fuzeki {

inline constexpr std::string_view kCommentLinePrefix = " comment[";
// "コメントを出力しますか?"
inline constexpr std::string_view kCommentQuestionText =
    "\x83R\x83\x81\x83\x93\x83g\x82\xF0\x8Fo\x97\xCD\x82\xB5\x82\xDC\x82\xB7\x82\xA9?";

enum class CommentChoice { NotAsked, Yes, No };

// Comments by move number. Any number from 1 up has a slot, so long games
// keep their commentary; a slot keeps the last text stored into it.
class CommentTable {
 public:
  // Numbers below 1 belong to no move line and are not kept.
  void Store(std::int32_t number, std::string text);
  // The slot's text, or an empty view when it holds none.
  std::string_view Find(std::int32_t number) const;

 private:
  std::unordered_map<std::int32_t, std::string> slots_;
};

struct CommentState {
  CommentChoice choice = CommentChoice::NotAsked;
  CommentTable table;
};

// " comment[" at the start and ";" as the last byte.
bool IsCommentLine(std::string_view line);

// Asks the question on the first comment line of the run, then reads the
// line's number and text and stores the unescaped text in the table. Throws
// EConvertError for a bad number and ECommentError for an empty text.
void HandleCommentLine(std::string_view line, CommentState& state, MessageBoxes& boxes,
                       const CodePageConverter& converter);

// When comments were chosen, appends the comment for move `number` to the
// record's move lines, ending it with CR LF when it does not end so itself.
void AttachComment(std::int32_t number, const CommentState& state, GameRecord& record);

}  // namespace fuzeki
