// ISO-2022-JP (RFC 1468), the charset mail programs write Japanese in, and
// Python's email package writes a Shift_JIS part in: turned into CP932 by
// arithmetic, JIS X 0208 row and cell being Shift_JIS's lead and trail bytes
// rearranged, so no table is needed.
#pragma once

#include <string>
#include <string_view>

namespace fuzeki {

class Iso2022JpDecoder {
 public:
  // Appends the CP932 form of `bytes`, the next bytes of the text, to `out`.
  // An escape sequence or a two-byte character may be split between calls.
  // ESC ( B and ESC ( J switch to ASCII, ESC $ @ and ESC $ B to JIS X 0208,
  // ESC ( I to half-width katakana; an escape sequence of any other kind,
  // and in JIS X 0208 a byte outside 21-7E, stay as they are, and CR and LF
  // also end a character begun.
  void Append(std::string_view bytes, std::string& out);
  // At the end of the text: appends what was held back (an escape sequence
  // or a character begun) as it is.
  void Finish(std::string& out);

 private:
  enum class Mode { kAscii, kJisX0208, kKatakana };
  void TakeEscape(std::string& out);

  Mode mode_ = Mode::kAscii;
  std::string escape_;  // an escape sequence begun
  int lead_ = -1;       // the first byte of a JIS X 0208 character, or -1
};

// Whether `charset` (as a MIME part names it) is ISO-2022-JP, in any case.
bool IsIso2022Jp(std::string_view charset);

}  // namespace fuzeki
