// Position texts: "|"-closed number fields, board first, then two hands.
#pragma once

#include <string_view>

#include "common/position.h"

namespace fuzeki {

// Decodes a position text into `target`, overwriting all 161 values, field
// by field. Every "+|" is removed first (walking by CP932 character, up to
// the first NUL byte), then the first remaining byte. Of the "|"-closed
// fields that follow, 1-81 are the board (rank 1-9, each from file 9 down to
// file 1), valued by their digits alone; 82-161 are the hand slots, read
// whole with ReadInteger (empty = 0). Bytes after the 161st "|" are ignored.
// Throws EConvertError for a rejected number and a Failure of kind
// kBadPositionText when the text ends before its 161st field is closed (an empty text included),
// whichever comes first in field order; `target` is left unchanged then.
void DecodePosition(std::string_view text, Position& target);

}  // namespace fuzeki
