// x86-64, where SSE2 is always there: sixteen bytes tested at a time, and
// copied with one store for each run between two zero fields.
#include <emmintrin.h>

#include <bit>
#include <cstring>

#include "positions/zero_fields.h"

namespace fuzeki {
namespace {

__m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Bit k set when byte k of the sixteen at `p` is a zero field's "0".
unsigned ZeroFields(const char* p) {
  const __m128i zero = _mm_cmpeq_epi8(Load(p), _mm_set1_epi8('0'));
  const __m128i barBefore = _mm_cmpeq_epi8(Load(p - 1), _mm_set1_epi8('|'));
  const __m128i barAfter = _mm_cmpeq_epi8(Load(p + 1), _mm_set1_epi8('|'));
  const __m128i plusBar = _mm_cmpeq_epi8(Load(p - 2), _mm_set1_epi8('+'));
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_andnot_si128(plusBar, _mm_and_si128(zero, _mm_and_si128(barBefore, barAfter)))));
}

}  // namespace

std::size_t CopyWithoutZeroFields(std::string_view text, char* out) {
  const char* const t = text.data();
  const std::size_t n = text.size();
  // Most texts hold no "0" at all, and the system's search and copy are the
  // fastest way through them. No zero field starts before the third byte.
  const void* const firstZero = n > 2 ? std::memchr(t + 2, '0', n - 2) : nullptr;
  if (firstZero == nullptr) {
    std::memcpy(out, t, n);
    return n;
  }
  std::size_t i = static_cast<std::size_t>(static_cast<const char*>(firstZero) - t);
  std::memcpy(out, t, i);
  std::size_t written = i;
  // Blocks of sixteen while each can be looked at with the byte after it
  // and the sixteen after each of its bytes read: a run is stored as
  // sixteen bytes, of which those past it are overwritten next.
  for (; i + 32 <= n; i += 16) {
    unsigned zeros = ZeroFields(t + i);
    std::size_t from = 0;  // in the block
    while (zeros != 0) {
      const std::size_t zero = static_cast<std::size_t>(std::countr_zero(zeros));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), Load(t + i + from));
      written += zero - from;
      from = zero + 1;
      zeros &= zeros - 1;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), Load(t + i + from));
    written += 16 - from;
  }
  // The rest byte by byte, the bytes before it as context.
  for (; i < n; ++i) {
    out[written] = t[i];
    const bool zeroField =
        i + 1 < n && t[i] == '0' && t[i - 1] == '|' && t[i + 1] == '|' && t[i - 2] != '+';
    written += zeroField ? 0 : 1;
  }
  return written;
}

}  // namespace fuzeki
