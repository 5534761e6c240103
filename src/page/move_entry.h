// The move-entry step: one move of the page becomes one line of the record.
#pragma once

#include <string_view>

#include "comments/comments.h"
#include "common/game_record.h"
#include "positions/move_positions.h"

namespace fuzeki {

// Takes the move text from the move entry `line` and the position text from
// `positionLine`, the page's next line. The start marker sets the position
// and writes nothing; any other move appends its numbered move line, with the
// move's comment under it when comments were chosen, and counts the move.
void HandleMoveEntry(std::string_view line, std::string_view positionLine, MovePositions& positions,
                     const CommentState& comments, GameRecord& record);

}  // namespace fuzeki
