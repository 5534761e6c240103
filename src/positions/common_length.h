// How far two byte strings agree, the inner loop of comparing a position
// text with the one before it. One implementation per processor family, as
// the build chooses; the portable one is here for all of them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzeki {

// The number of bytes from the start of `a` and `b` that are equal, at most
// `size`.
std::size_t CommonLength(const char* a, const char* b, std::size_t size);

// The same without processor-specific instructions: eight bytes at a time
// where words are little-endian, else byte by byte.
inline std::size_t PortableCommonLength(const char* a, const char* b, std::size_t size) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= size; i += 8) {
      std::uint64_t x;
      std::uint64_t y;
      std::memcpy(&x, a + i, sizeof x);
      std::memcpy(&y, b + i, sizeof y);
      if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
    }
  }
  while (i < size && a[i] == b[i]) ++i;
  return i;
}

}  // namespace fuzeki
