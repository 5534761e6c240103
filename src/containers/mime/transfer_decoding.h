// The content transfer encodings of MIME parts (RFC 2045), undone one line
// at a time, so that a part is decoded as it is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzeki {

enum class TransferEncoding {
  kIdentity,         // 7bit, 8bit, binary, or none given
  kQuotedPrintable,  // quoted-printable
  kBase64,           // base64
};

// Decodes one quoted-printable line (without its line end) onto `out`:
// "=" and two hexadecimal digits of either case give that byte; blanks and
// tabs at the line's end are dropped, as transport may have added them; a
// line that then ends with "=" is a soft line break: the "=" goes, and true
// is returned, saying the line end goes too. Any other "=" stays as it is.
bool DecodeQuotedPrintableLine(std::string_view line, std::string& out);

// A base64 decoder fed line by line. Blanks, tabs, CR and LF are skipped;
// any other character outside the alphabet, text after the padding, or a
// text whose length leaves a single character over is refused.
class Base64Decoder {
 public:
  // Appends the bytes of every whole group of `text` onto `out`; false when
  // `text` holds something refused (the decoder is then broken for good).
  bool Add(std::string_view text, std::string& out);
  // At the end of the text: appends the bytes of an unpadded last group;
  // false when what was fed is no whole base64 text.
  bool Finish(std::string& out);

 private:
  void Flush(std::string& out);

  std::uint32_t bits_ = 0;
  int count_ = 0;      // characters in `bits_`
  int padding_ = 0;    // "=" seen
  bool done_ = false;  // the padding is complete: the text has ended
  bool broken_ = false;
};

}  // namespace fuzeki
