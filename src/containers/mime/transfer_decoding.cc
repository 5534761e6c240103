/*
 * Undoes quoted-printable and base64 text, appending the bytes to the caller's string. A
 * quoted-printable line stands alone, and its result tells the caller whether to drop the line
 * end. Base64 keeps its unfinished group between calls, so a group may span lines, and Finish must
 * follow the last Add.
 */
#include "containers/mime/transfer_decoding.h"

namespace fuzeki {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool DecodeQuotedPrintableLine(std::string_view line, std::string& out) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  const bool soft = line.ends_with('=');
  if (soft) line.remove_suffix(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Both digits must lie within the line, so a cut-off "=4" at its end is copied as it stands.
    if (line[i] == '=' && i + 2 < line.size()) {
      const int high = HexValue(line[i + 1]);
      const int low = HexValue(line[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(line[i]);
  }
  return soft;
}

void Base64Decoder::Flush(std::string& out) {
  // `count_` characters of six bits, the first in the highest place.
  const int bytes = count_ * 6 / 8;
  // Short groups are moved up to 24 bits first: "QQ" is 16 and 16, so one byte, 65, comes out and
  // the four bits left over are dropped.
  const std::uint32_t value = bits_ << (6 * (4 - count_));
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (16 - 8 * i)) & 0xFF));
  bits_ = 0;
  count_ = 0;
}

bool Base64Decoder::Add(std::string_view text, std::string& out) {
  for (const char c : text) {
    if (broken_) return false;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (done_) {
      broken_ = true;  // text after the padding
    } else if (c == '=') {
      // Padding ends a group of two or three characters, one "=" for each
      // character missing.
      broken_ = count_ < 2;
      // "QQ==" gets here with 1 + 2, then 2 + 2, and is flushed at the second "=".
      if (++padding_ + count_ == 4) {
        Flush(out);
        done_ = true;
      }
    } else if (const int value = Base64Value(c); value < 0 || padding_ > 0) {
      broken_ = true;
    } else {
      bits_ = bits_ << 6 | static_cast<std::uint32_t>(value);
      if (++count_ == 4) Flush(out);
    }
  }
  return !broken_;
}

bool Base64Decoder::Finish(std::string& out) {
  // One character left over holds six bits, too few for a byte.
  if (broken_ || (padding_ > 0 && !done_) || count_ == 1) return false;
  if (count_ > 0) Flush(out);
  return true;
}

}  // namespace fuzeki
