// The square a moved piece came from.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/position.h"

namespace fuzeki {

// "(" file rank ")" of the first square (file 1-9, then rank 1-9) that is
// occupied in `before` and empty in `after`; empty when a hand slot went
// from occupied to empty (a drop) or when no square was emptied.
std::string FindMoveOrigin(const Position& before, const Position& after);

// The same, when `after` can differ from `before` only in the position-text
// fields listed (numbered from 0: the board rank by rank, each rank from
// file 9 down to file 1, then the hand slots); only those are looked at.
std::string FindMoveOrigin(const Position& before, const Position& after,
                           std::span<const std::uint8_t> fields);

}  // namespace fuzeki
