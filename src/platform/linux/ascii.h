// ASCII-only case folding for names and answers: no locale is consulted, so
// bytes of other characters are never changed.
#pragma once

#include <cstddef>
#include <string_view>

namespace fuzeki::linux_platform {

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` ends with the lower-case ASCII `suffix`, letters in any case.
constexpr bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (AsciiLower(text[i]) != suffix[i]) return false;
  }
  return true;
}

}  // namespace fuzeki::linux_platform
