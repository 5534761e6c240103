// The handicap a game starts from, as the record's header names it.
#pragma once

#include <string_view>

#include "common/position.h"

namespace fuzeki {

// The KIF name of the handicap whose start `start` is (香落ち, 角落ち, ...
// 十枚落ち): no piece in hand, and the occupied squares those of the even
// start without the squares that handicap leaves empty. Empty for the even
// start and for every other position; only which squares are occupied
// counts, not by what.
std::string_view HandicapName(const Position& start);

}  // namespace fuzeki
