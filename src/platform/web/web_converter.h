// The one place in the browser build where text changes its encoding: CP932
// (or UTF-8) to UTF-16 with the browser's own decoder, and back to CP932
// through a table derived from that decoder when the module is prepared, so
// that no code page table is written by hand. Texts made of characters alone
// are decoded through the same derived tables, which gives exactly what the
// decoder gives them.
#pragma once

#include <string>
#include <string_view>

#include "common/code_page.h"

namespace fuzeki::web_platform {

class WebConverter final : public CodePageConverter {
 public:
  // TextDecoder('shift_jis'): what cannot be decoded gives U+FFFD (a lone
  // byte 0x80 too, which the decoder alone takes for U+0080).
  std::u16string ToUtf16(std::string_view cp932) const override;

  // Unit by unit through the table; a unit without a CP932 code (a lone
  // surrogate, U+FFFD, U+0080) gives '?'. Where CP932 codes a character
  // twice (the NEC and IBM extensions), the code Windows writes; a few
  // characters without a code of their own (the wave dash, the yen sign)
  // are written as a character like them, as on Linux.
  std::string FromUtf16(std::u16string_view utf16) const override;

  // TextDecoder('utf-8'), for pages saved as UTF-8: a malformed sequence
  // gives U+FFFD, a byte-order mark is kept for the caller to judge.
  std::u16string Utf8ToUtf16(std::string_view utf8) const override;
};

// Derives the tables from the decoder, if that has not happened yet. The
// page calls this while it loads, so that the first run does not wait.
void PrepareTables();

}  // namespace fuzeki::web_platform
