/*
 * Turns a move entry and the line after it into one numbered record line, with its comment, after
 * passing the position text through the shared positions.
 */
#include "page/move_entry.h"

#include <string>

#include "page/page_format.h"
#include "record/handicap.h"
#include "record/record_text.h"

namespace fuzeki {

void HandleMoveEntry(std::string_view line, std::string_view positionLine, MovePositions& positions,
                     const CommentState& comments, GameRecord& record) {
  const std::string_view moveText = QuotedText(line);
  const std::string_view positionText = QuotedText(positionLine);

  if (moveText == kStartMarker) {
    positions.Start(positionText);
    return;
  }
  // The record names the handicap of the start its first move is made from.
  if (record.nextMoveNumber == 1) record.handicap = HandicapName(positions.Before());
  // Before() above has to be read ahead of this call, which takes the new position in.
  const MoveOrigin origin = positions.Next(positionText);
  AppendMoveLine(record, record.nextMoveNumber, moveText, origin);
  AttachComment(CommentFor(record.nextMoveNumber, comments), record);
  // Counted last, since the move line and the comment both go under this move's number.
  ++record.nextMoveNumber;
}

}  // namespace fuzeki
