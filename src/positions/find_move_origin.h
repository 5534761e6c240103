// The square a moved piece came from.
#pragma once

#include <string>

#include "common/position.h"

namespace fuzeki {

// From a hand when a hand slot went from occupied to empty (a drop), the
// board not looked at; otherwise "(" file rank ")" of the first square (file
// 1-9, then rank 1-9) that is occupied in `before` and empty in `after`, or
// neither when no square was emptied.
MoveOrigin FindMoveOrigin(const Position& before, const Position& after);

// "(" file rank ")", file and rank counted from 1.
std::string OriginText(int file, int rank);

}  // namespace fuzeki
