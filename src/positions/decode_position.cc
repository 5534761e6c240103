#include "positions/decode_position.h"

#include <cstring>
#include <string>

#include "common/cp932.h"
#include "common/errors.h"
#include "common/read_integer.h"

namespace fuzeki {
namespace {

constexpr int kBoardFields = Position::kFiles * Position::kRanks;
constexpr int kFields = kBoardFields + 2 * Position::kHandSlots;

bool HasPlusBar(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const void* plus = std::memchr(p, '+', static_cast<std::size_t>(end - p));
    if (plus == nullptr) return false;
    p = static_cast<const char*>(plus) + 1;
    if (p < end && *p == '|') return true;
  }
  return false;
}

// Removes every "+|" in one left-to-right pass by CP932 character: a lead
// byte is taken together with the byte after it, and the walk stops at the
// first NUL byte (the rest is kept as it is).
std::string RemovePlusBars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == 0) break;
    if (byte == '+' && i + 1 < text.size() && text[i + 1] == '|') {
      i += 2;
    } else if (IsLeadByte(byte) && i + 1 < text.size()) {
      out.append(text.data() + i, 2);
      i += 2;
    } else {
      out.push_back(static_cast<char>(byte));
      i += 1;
    }
  }
  out.append(text.data() + i, text.size() - i);
  return out;
}

std::int32_t HandFieldValue(std::string_view field) {
  return field.empty() ? 0 : ReadInteger(field);
}

// One pass over the fields. A board field is worth the number its digit
// bytes spell (every other byte is dropped); a hand field is read whole.
void DecodeFields(std::string_view fields, Position& target) {
  Position decoded;
  const char* p = fields.data();
  const char* const end = p + fields.size();
  for (int k = 0; k < kBoardFields; ++k) {
    std::uint64_t value = 0;
    for (;; ++p) {
      if (p == end)
        throw EPositionError("position text ends before field " + std::to_string(k + 1));
      const char c = *p;
      if (c == '|') break;
      if (c >= '0' && c <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 2147483647u) throw EConvertError("board field out of range");
      }
    }
    ++p;
    decoded.Cell(Position::kFiles - k % Position::kFiles, k / Position::kFiles + 1) =
        static_cast<std::int32_t>(value);
  }
  for (int slot = 0; slot < 2 * Position::kHandSlots; ++slot) {
    const void* bar = std::memchr(p, '|', static_cast<std::size_t>(end - p));
    if (bar == nullptr) {
      throw EPositionError("position text ends before field " +
                           std::to_string(kBoardFields + slot + 1));
    }
    const char* const fieldEnd = static_cast<const char*>(bar);
    decoded.hands[slot / Position::kHandSlots][slot % Position::kHandSlots] =
        HandFieldValue(std::string_view(p, static_cast<std::size_t>(fieldEnd - p)));
    p = fieldEnd + 1;
  }
  target = decoded;
}

}  // namespace

void DecodePosition(std::string_view text, Position& target) {
  if (!HasPlusBar(text)) {
    if (text.empty()) throw EPositionError("empty position text");
    DecodeFields(text.substr(1), target);
    return;
  }
  const std::string cleaned = RemovePlusBars(text);
  if (cleaned.empty()) throw EPositionError("empty position text");
  DecodeFields(std::string_view(cleaned).substr(1), target);
}

}  // namespace fuzeki
