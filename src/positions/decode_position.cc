#include "positions/decode_position.h"

#include <string>

#include "common/cp932.h"
#include "common/errors.h"
#include "positions/position_fields.h"

namespace fuzeki {
namespace {

// Removes every "+|" in one left-to-right pass by CP932 character: a lead
// byte is taken together with the byte after it, and the walk stops at the
// first NUL byte (the rest is kept as it is). Only the fields are read, so
// the copy ends once it holds enough "|" to close all of them (one more, for
// the first byte, dropped, may be one): whatever follows the last field,
// however long, is not copied.
std::string RemovePlusBars(std::string_view text) {
  constexpr std::size_t kEnoughBars = kPositionFields + 1;
  std::string out;
  std::size_t bars = 0;
  bool walking = true;  // until the first NUL
  for (std::size_t i = 0; i < text.size() && bars < kEnoughBars;) {
    walking = walking && text[i] != '\0';
    std::size_t length = 1;
    if (walking && text.substr(i, 2) == "+|") {
      i += 2;
      continue;
    }
    if (walking && IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      length = 2;  // a "|" as second byte still closes a field
    }
    for (const char byte : text.substr(i, length)) {
      out.push_back(byte);
      bars += byte == '|';
    }
    i += length;
  }
  return out;
}

}  // namespace

void DecodePosition(std::string_view text, Position& target) {
  const std::string cleaned = RemovePlusBars(text);
  if (cleaned.empty()) throw Failure(FailureKind::kBadPositionText, "empty position text");
  std::string_view rest = std::string_view(cleaned).substr(1);
  Position decoded;
  for (std::size_t k = 0; k < kPositionFields; ++k) {
    const std::size_t bar = rest.find('|');
    const std::string_view field = rest.substr(0, bar);
    FieldValue(decoded, k) = k < kBoardFields ? BoardFieldValue(field) : HandFieldValue(field);
    if (bar == std::string_view::npos) {
      throw Failure(FailureKind::kBadPositionText,
                    "position text ends before field " + std::to_string(k + 1) + " is closed");
    }
    rest.remove_prefix(bar + 1);
  }
  target = decoded;
}

}  // namespace fuzeki
