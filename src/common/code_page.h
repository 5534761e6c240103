// Conversion between CP932 bytes and UTF-16 code units. Each platform has
// exactly one implementation; nothing else in the program reinterprets text.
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
};

}  // namespace fuzeki
