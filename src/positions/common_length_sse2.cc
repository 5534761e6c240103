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
  // Texts mostly agree for a hundred bytes and more, so 64 bytes are asked
  // at a time, with one test, and only a block that differs is looked into.
  for (; i + 64 <= size; i += 64) {
    const auto equal = [&](std::size_t at) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + at)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + at)));
    };
    const __m128i all =
        _mm_and_si128(_mm_and_si128(equal(0), equal(16)), _mm_and_si128(equal(32), equal(48)));
    if (_mm_movemask_epi8(all) != 0xFFFF) break;
  }
  for (; i + 16 <= size; i += 16) {
    const unsigned equal = EqualBytes(a + i, b + i);
    if (equal != 0xFFFFu) return i + static_cast<std::size_t>(std::countr_one(equal));
  }
  return i + PortableCommonLength(a + i, b + i, size - i);
}

}  // namespace fuzeki
