// Comment lines of the page, the one question whether to include them, and
// the comments kept per move number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/code_page.h"
#include "common/message_box.h"

namespace fuzeki {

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

// Asks the question on the first comment line of the run, then reads the
// comment line's number and text and stores the unescaped text in the table. Throws
// EConvertError for a bad number and a Failure of kind kEmptyComment for an
// empty text.
void HandleCommentLine(std::string_view line, CommentState& state, MessageBoxes& boxes,
                       const CodePageConverter& converter);

// The comment to attach under move `number`: its text when comments were
// chosen, else empty.
std::string_view CommentFor(std::int32_t number, const CommentState& state);

}  // namespace fuzeki
