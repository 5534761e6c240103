// The one place on Linux where text changes its encoding: CP932 bytes to
// UTF-16 or UTF-8 and back, and UTF-8 to UTF-16, through glibc's iconv.
// Nothing here ever fails on bad input; what cannot be converted is replaced
// and the walk goes on.
#pragma once

#include <string>
#include <string_view>

#include "common/code_page.h"

namespace fuzeki::linux_platform {

// CP932 -> UTF-16. What is no CP932 character gives one U+FFFD: a lead byte
// with a byte after it that may be a second byte (0x40-0x7E, 0x80-0xFC)
// gives one for the pair, any other byte one for itself.
std::u16string Cp932ToUtf16(std::string_view cp932);

// UTF-16 -> CP932. A unit with no CP932 code, a lone surrogate included,
// gives '?' (0x3F); the result equals converting every unit on its own.
std::string Utf16ToCp932(std::u16string_view utf16);

// CP932 -> UTF-8 with the same replacement rule as Cp932ToUtf16 (U+FFFD as
// EF BF BD); every other byte, CR and LF included, keeps its meaning.
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 -> UTF-16. A byte where no well-formed sequence starts, or an
// incomplete sequence, gives U+FFFD for its first byte, and the conversion
// goes on with the next one.
std::u16string Utf8ToUtf16(std::string_view utf8);

// The conversions above as the program's converter, for code that needs one
// without the rest of the platform.
class IconvConverter final : public CodePageConverter {
 public:
  std::u16string ToUtf16(std::string_view cp932) const override { return Cp932ToUtf16(cp932); }
  std::string FromUtf16(std::u16string_view utf16) const override { return Utf16ToCp932(utf16); }
  std::u16string Utf8ToUtf16(std::string_view utf8) const override {
    return linux_platform::Utf8ToUtf16(utf8);
  }
};

}  // namespace fuzeki::linux_platform
