// x86-64, where SSE2 is always there: sixteen bytes tested per step.
#include <emmintrin.h>

#include <bit>

#include "input/line_break.h"

namespace fuzeki {

const char* FindCrOrLf(const char* begin, const char* end) {
  const char* p = begin;
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))));
    if (marks != 0) return p + std::countr_zero(marks);
  }
  return PortableFindCrOrLf(p, end);
}

}  // namespace fuzeki
