/*
 * Makes the portable loop the CommonLength that the position code calls.
 */
#include "positions/common_length.h"

namespace fuzeki {

std::size_t CommonLength(const char* a, const char* b, std::size_t size) {
  return PortableCommonLength(a, b, size);
}

}  // namespace fuzeki
