// CP932 (Shift_JIS) text is kept as bytes in std::string. Searches are plain
// byte comparisons; only the few places that need it walk by character.
#pragma once

#include <string_view>

namespace fuzeki {

inline constexpr std::string_view kCrLf = "\r\n";

// First byte of a double-byte CP932 character.
constexpr bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace fuzeki
