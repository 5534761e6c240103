/*
 * Reads the text once from left to right, blanks, sign, hexadecimal prefix, then digits, and sends
 * anything out of place to Reject, which throws with the text quoted.
 */
#include "common/read_integer.h"

#include <string>

#include "common/errors.h"

namespace fuzeki {
namespace {

[[noreturn]] void Reject(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t ReadInteger(std::string_view text) {
  // A NUL byte ends the text.
  std::string_view s = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;

  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }

  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Catches an empty text and a lone sign or prefix, such as "-" or "0x".
  if (i == s.size()) Reject(text);

  if (hex) {
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
      const int digit = HexValue(s[i]);
      if (digit < 0) Reject(text);
      value = value * 16 + static_cast<std::uint64_t>(digit);
      // Checked at each digit, so value stays below 2^36 and cannot wrap however many digits
      // follow.
      if (value > 0xFFFFFFFFull) Reject(text);
    }
    // All 32 bits are kept: $FFFFFFFF gives -1, and -$1 gives 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }

  // The negative range is one larger, so -2147483648 is accepted; its magnitude does not fit an
  // int32, hence the negation in 64 bits below.
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  std::uint64_t value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') Reject(text);
    value = value * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (value > limit) Reject(text);
  }
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                  : static_cast<std::int32_t>(value);
}

}  // namespace fuzeki
