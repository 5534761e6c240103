/*
 * Rewrites ISO-2022-JP as CP932 one byte at a time. Append follows a mode that TakeEscape switches
 * once an escape sequence is complete, and keeps an unfinished sequence or a character's first
 * byte in the object between calls. Finish has to follow the last piece, or what is still held
 * never reaches the output.
 */
#include "containers/mime/iso_2022_jp.h"

#include "containers/mime/mime_headers.h"

namespace fuzeki {
namespace {

constexpr char kEscape = '\x1B';

}  // namespace

bool IsIso2022Jp(std::string_view charset) {
  return AsciiLower(TrimBlanks(charset)) == "iso-2022-jp";
}

void Iso2022JpDecoder::TakeEscape(std::string& out) {
  if (escape_ == "\x1B(B" || escape_ == "\x1B(J") {
    mode_ = Mode::kAscii;
  } else if (escape_ == "\x1B$@" || escape_ == "\x1B$B") {
    mode_ = Mode::kJisX0208;
  } else if (escape_ == "\x1B(I") {
    mode_ = Mode::kKatakana;
  } else {
    out += escape_;
  }
  escape_.clear();
}

void Iso2022JpDecoder::Append(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (!escape_.empty()) {
      escape_ += c;
      // Every sequence taken has three bytes, the second "(" or "$".
      if (escape_.size() == 2 && c != '(' && c != '$') {
        out += escape_;
        escape_.clear();
      } else if (escape_.size() == 3) {
        TakeEscape(out);
      }
      continue;
    }
    if (c == kEscape) {
      // A first byte still waiting goes out alone, so it cannot pair with a byte behind the
      // escape.
      if (lead_ >= 0) out += static_cast<char>(lead_);
      lead_ = -1;
      escape_ = c;
      continue;
    }
    switch (mode_) {
      case Mode::kAscii:
        out += c;
        break;
      case Mode::kKatakana:
        out += u >= 0x21 && u <= 0x5F ? static_cast<char>(u + 0x80) : c;
        break;
      case Mode::kJisX0208:
        if (u < 0x21 || u > 0x7E) {
          if (lead_ >= 0) out += static_cast<char>(lead_);
          lead_ = -1;
          out += c;
        } else if (lead_ < 0) {
          lead_ = u;
        } else {
          const int row = lead_;
          lead_ = -1;
          // Two rows share one lead byte, and from row 0x5F on the lead continues at 0xE0, past
          // the half-width katakana. Odd rows take the lower trail bytes and skip 0x7F; even rows
          // start at 0x9F. In hexadecimal, 24 22 gives 12 + 70 = 82 and 22 + 7E = A0.
          out += static_cast<char>(((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0));
          out += static_cast<char>((row & 1) != 0 ? u + (u >= 0x60 ? 0x20 : 0x1F) : u + 0x7E);
        }
        break;
    }
  }
}

void Iso2022JpDecoder::Finish(std::string& out) {
  out += escape_;
  escape_.clear();
  if (lead_ >= 0) out += static_cast<char>(lead_);
  lead_ = -1;
}

}  // namespace fuzeki
