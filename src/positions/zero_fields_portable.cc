/*
 * Defines CopyWithoutZeroFields as the portable loop; link only one such definition.
 */
#include "positions/zero_fields.h"

namespace fuzeki {

std::size_t CopyWithoutZeroFields(std::string_view text, char* out) {
  return PortableCopyWithoutZeroFields(text, out);
}

}  // namespace fuzeki
