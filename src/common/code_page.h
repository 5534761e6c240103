// Conversion between CP932 bytes and UTF-16 code units, and from UTF-8 to
// UTF-16 for pages saved as UTF-8. Each platform has exactly one
// implementation; nothing else in the program reinterprets text.
#pragma once

#include <string>
#include <string_view>

namespace fuzeki {

class CodePageConverter {
 public:
  virtual ~CodePageConverter() = default;

  // CP932 -> UTF-16. Bytes that are not valid CP932 still give units (the
  // platform decides which); this never fails.
  virtual std::u16string ToUtf16(std::string_view cp932) const = 0;

  // UTF-16 -> CP932, as if every unit were converted on its own: a unit with
  // no CP932 code (a lone surrogate included) gives the platform's default
  // character. This never fails.
  virtual std::string FromUtf16(std::u16string_view utf16) const = 0;

  // UTF-8 -> UTF-16, every character to its code point (surrogate pairs
  // above U+FFFF), ASCII to the same units, a leading byte-order mark kept as
  // U+FEFF. The program hands it well-formed UTF-8 only; what ill-formed
  // input gives is the platform's choice (U+FFFD, typically), but it never
  // fails on it.
  virtual std::u16string Utf8ToUtf16(std::string_view utf8) const = 0;
};

}  // namespace fuzeki
