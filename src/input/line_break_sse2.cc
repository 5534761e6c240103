// x86-64, where SSE2 is always there: sixteen bytes tested per instruction.
#include <emmintrin.h>

#include <bit>

#include "input/line_break.h"

namespace fuzeki {

const char* FindCrOrLf(const char* begin, const char* end) {
  const auto marks = [](const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))));
  };
  const char* p = begin;
  // Thirty-two bytes a step, with one test.
  for (; end - p >= 32; p += 32) {
    const unsigned found = marks(p) | marks(p + 16) << 16;
    if (found != 0) return p + std::countr_zero(found);
  }
  if (end - p >= 16) {
    if (const unsigned found = marks(p); found != 0) return p + std::countr_zero(found);
    p += 16;
  }
  return PortableFindCrOrLf(p, end);
}

}  // namespace fuzeki
