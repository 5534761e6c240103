/*
 * Takes the number and the text out of a comment line and stores them in the shared CommentState.
 * Texts are stored whatever the user answered. The answer counts only in CommentFor, which gives
 * an empty view unless it is Yes.
 */
#include "comments/comments.h"

#include "comments/unescape_comment.h"
#include "common/box_texts.h"
#include "common/read_integer.h"

namespace fuzeki {

void CommentTable::Store(std::int32_t number, std::string text) {
  if (number < 1) return;
  slots_.insert_or_assign(number, std::move(text));
}

std::string_view CommentTable::Find(std::int32_t number) const {
  const auto slot = slots_.find(number);
  // The view points into the slot, so it is good only until that number is stored again or the
  // table is destroyed.
  return slot == slots_.end() ? std::string_view() : std::string_view(slot->second);
}

void HandleCommentLine(std::string_view line, CommentState& state, MessageBoxes& boxes,
                       const CodePageConverter& converter) {
  if (state.choice == CommentChoice::NotAsked) {
    const int answer = boxes.ShowMessageBox(kCommentQuestionText, kMbYesNo | kMbIconQuestion);
    state.choice = answer == kIdYes ? CommentChoice::Yes : CommentChoice::No;
  }

  // The number stands between the first "[" and the first "]".
  std::string_view numberText;
  const std::size_t open = line.find('[');
  const std::size_t close = line.find(']');
  // A missing "[" is npos, the largest value, so it fails this test too; the number text then
  // stays empty and ReadInteger throws.
  if (close != std::string_view::npos && close > open) {
    numberText = line.substr(open + 1, close - open - 1);
  }
  const std::int32_t number = ReadInteger(numberText);

  // The text runs from after the first double quote to before the last two
  // bytes (normally the closing quote and the ";").
  const std::size_t quote = line.find('"');
  const std::size_t start = quote == std::string_view::npos ? 0 : quote + 1;
  // In c[3]="ab"; the quote is at 5, so start is 6 and end is 8, which leaves ab.
  const std::size_t end = line.size() >= 2 ? line.size() - 2 : 0;
  const std::string_view text = end > start ? line.substr(start, end - start) : std::string_view();

  state.table.Store(number, UnescapeComment(text, converter));
}

std::string_view CommentFor(std::int32_t number, const CommentState& state) {
  return state.choice == CommentChoice::Yes ? state.table.Find(number) : std::string_view();
}

}  // namespace fuzeki
