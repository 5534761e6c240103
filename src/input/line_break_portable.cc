/*
 * Defines FindCrOrLf through the header's byte loop, without processor-specific instructions.
 */
#include "input/line_break.h"

namespace fuzeki {

const char* FindCrOrLf(const char* begin, const char* end) {
  return PortableFindCrOrLf(begin, end);
}

}  // namespace fuzeki
