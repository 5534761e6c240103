// x86-64, where SSE2 is always there: sixteen bytes compared per instruction.
#include <emmintrin.h>

#include "positions/common_length.h"

namespace fuzeki {
namespace {

// Bit i set when byte i of the sixteen at `a` and `b` is equal.
unsigned EqualBytes(const char* a, const char* b) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}

}  // namespace

std::size_t CommonLength(const char* a, const char* b, std::size_t size) {
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const unsigned equal = EqualBytes(a + i, b + i) | EqualBytes(a + i + 16, b + i + 16) << 16;
    if (equal != 0xFFFFFFFFu) return i + static_cast<std::size_t>(std::countr_one(equal));
  }
  if (i + 16 <= size) {
    const unsigned equal = EqualBytes(a + i, b + i);
    if (equal != 0xFFFFu) return i + static_cast<std::size_t>(std::countr_one(equal));
    i += 16;
  }
  return i + PortableCommonLength(a + i, b + i, size - i);
}

}  // namespace fuzeki
