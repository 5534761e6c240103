// ReadInteger on any text: it returns the value an independent reading gives,
// or throws EConvertError exactly when that reading rejects the text.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/errors.h"
#include "common/read_integer.h"
#include "fuzz_check.h"

namespace {

// Reads the digits with std::from_chars; nullopt when the text is no integer.
std::optional<std::int32_t> Expected(std::string_view text) {
  // The number ends at the first NUL; without one, find gives npos and substr keeps the whole
  // text.
  std::string_view s = text.substr(0, text.find('\0'));
  // For empty or all-blank text the search gives npos, which min cuts to the size, since
  // remove_prefix must not go past the end.
  s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.starts_with('$') || s.starts_with('x') || s.starts_with('X')) {
    base = 16;
    s.remove_prefix(1);
  } else if (s.starts_with("0x") || s.starts_with("0X")) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // Rejects values beyond 64 bits and leftovers as in "12 "; a second sign fails too, as
  // from_chars takes none for an unsigned value.
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (base == 16) {
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  // The negative side reaches one further: "-2147483648" passes, "2147483648" does not. Negating
  // in 64 bits keeps that value from overflowing.
  if (value > (negative ? 2147483648u : 2147483647u)) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                            : static_cast<std::int64_t>(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text = fuzeki::fuzz::AsText(data, size);
  const std::optional<std::int32_t> expected = Expected(text);
  try {
    const std::int32_t value = fuzeki::ReadInteger(text);
    // Must come before the dereference below. A failed check aborts rather than throws, so the
    // catch cannot hide it.
    FUZZ_CHECK(expected.has_value());
    FUZZ_CHECK(value == *expected);
  } catch (const fuzeki::EConvertError&) {
    FUZZ_CHECK(!expected.has_value());
  }
  return 0;
}
