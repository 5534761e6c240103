// The first CR or LF of a short stretch of bytes: one pass finds the end of
// a short line and tells whether it holds a CR, where a search for LF and
// another for CR would take two. One implementation per processor family,
// as the build chooses; the portable one is here for all of them.
#pragma once

namespace fuzeki {

// The first CR or LF in [begin, end); nullptr when there is none.
const char* FindCrOrLf(const char* begin, const char* end);

// The same, byte by byte.
inline const char* PortableFindCrOrLf(const char* begin, const char* end) {
  for (const char* p = begin; p != end; ++p) {
    if (*p == '\n' || *p == '\r') return p;
  }
  return nullptr;
}

}  // namespace fuzeki
