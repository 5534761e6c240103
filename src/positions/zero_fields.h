// Position texts as they are compared: every field that is a lone "0"
// written empty. Pages write an empty field either way, now one, now the
// other, and both are worth 0. One implementation per processor family, as
// the build chooses; the portable one is here for all of them.
#pragma once

#include <cstddef>
#include <string_view>

namespace fuzeki {

// Bytes the implementations may write past what they return.
inline constexpr std::size_t kZeroFieldsSlack = 16;

// Copies `text` to `out` (text.size() + kZeroFieldsSlack bytes) without the
// "0" of every field that is a lone "0", and returns the bytes written. A
// "0" is such a field when a "|" closing a field goes before it (not the
// first byte, which is dropped, nor the second of a "+|") and a "|" after
// it, which then closes a field too. Leaving it out joins no "+|" and keeps
// every other field as it was, and "0" and "" are both worth 0, as a board
// square and as a hand slot. Meant for texts of plain bytes: a lead byte,
// which would take the byte after it, is not thought of.
std::size_t CopyWithoutZeroFields(std::string_view text, char* out);

// The same, byte by byte.
inline std::size_t PortableCopyWithoutZeroFields(std::string_view text, char* out) {
  const std::size_t n = text.size();
  std::size_t written = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[written] = text[i];
    const bool zeroField = i >= 2 && i + 1 < n && text[i] == '0' && text[i - 1] == '|' &&
                           text[i + 1] == '|' && text[i - 2] != '+';
    written += zeroField ? 0 : 1;
  }
  return written;
}

}  // namespace fuzeki
