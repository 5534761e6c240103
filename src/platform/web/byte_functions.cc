// memchr, memcmp and memcpy for the browser build, in place of the C
// library's: the line reader and the position decoder spend much of their
// time in them, and the library's versions go one byte at a time (memcmp, and
// memcpy between addresses that differ in alignment) or four (memchr). These
// take eight, which WebAssembly loads and stores in one instruction wherever
// the bytes lie. Built with -fno-builtin, so that the compiler does not turn the
// loops back into calls of the functions themselves.
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t Load(const unsigned char* p) {
  std::uint64_t word;
  __builtin_memcpy(&word, p, sizeof word);
  return word;
}

void Store(unsigned char* p, std::uint64_t word) { __builtin_memcpy(p, &word, sizeof word); }

}  // namespace

extern "C" {

void* memchr(const void* bytes, int value, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  const auto wanted = static_cast<unsigned char>(value);
  const std::uint64_t pattern = kOnes * wanted;
  for (; size >= 8; size -= 8, p += 8) {
    const std::uint64_t word = Load(p) ^ pattern;  // zero where the byte is wanted
    // The lowest high bit set marks the first zero byte (borrows only ever
    // mark bytes above a zero byte).
    const std::uint64_t zeros = (word - kOnes) & ~word & kHighBits;
    if (zeros != 0) return const_cast<unsigned char*>(p + (__builtin_ctzll(zeros) >> 3));
  }
  for (; size > 0; --size, ++p) {
    if (*p == wanted) return const_cast<unsigned char*>(p);
  }
  return nullptr;
}

int memcmp(const void* left, const void* right, std::size_t size) {
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  for (; size >= 8; size -= 8, a += 8, b += 8) {
    const std::uint64_t difference = Load(a) ^ Load(b);
    if (difference != 0) {
      const int first = __builtin_ctzll(difference) >> 3;
      return a[first] - b[first];
    }
  }
  for (; size > 0; --size, ++a, ++b) {
    if (*a != *b) return *a - *b;
  }
  return 0;
}

void* memcpy(void* __restrict target, const void* __restrict source, std::size_t size) {
  auto* to = static_cast<unsigned char*>(target);
  const auto* from = static_cast<const unsigned char*>(source);
  for (; size >= 8; size -= 8, to += 8, from += 8) Store(to, Load(from));
  for (; size > 0; --size) *to++ = *from++;
  return target;
}

}  // extern "C"
