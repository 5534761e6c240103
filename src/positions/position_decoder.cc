#include "positions/position_decoder.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "positions/common_length.h"
#include "positions/decode_position.h"
#include "positions/hand_field.h"
#include "positions/position_fields.h"

namespace fuzeki {
namespace {

// A changed text rereads at most this many fields before it is cheaper to
// decode it whole (a field inserted or removed shifts every field after it).
constexpr int kMostRereadFields = 24;

// Bytes that the "+|" removal treats as they are: no NUL (where it stops)
// and no byte of a double-byte character (which takes the byte after it).
bool IsPlainByte(unsigned char byte) { return byte != 0 && byte < 0x80; }

// A hand field, once every "+|" in it is gone (a "|" inside it is always
// the end of one).
std::int32_t HandValue(std::string_view field) {
  if (field.find('|') == std::string_view::npos) return HandFieldValue(field);
  std::string cleaned;
  cleaned.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (i + 1 < field.size() && field[i + 1] == '|') {
      ++i;  // the "+" and the "|" of a "+|"
    } else {
      cleaned.push_back(field[i]);
    }
  }
  return HandFieldValue(cleaned);
}

}  // namespace

void PositionDecoder::Decode(std::string_view text, Position& target) {
  comparedWithLast_ = false;
  if (!remembered_ || !DecodeChanges(text)) {
    DecodeWhole(text, target);
    return;
  }
  comparedWithLast_ = true;
  target = position_;
  text_.swap(newText_);
  fields_.swap(newFields_);
  remembered_ = true;
}

void PositionDecoder::DecodeWhole(std::string_view text, Position& target) {
  remembered_ = false;
  DecodePosition(text, target);

  // Which field each byte belongs to, up to the "|" closing the last one,
  // and whether all those bytes are plain: then the text can be compared
  // with the next one byte for byte. A "|" closes a field unless a "+"
  // comes right before it.
  if (text.size() < 2 || (text[0] == '+' && text[1] == '|')) return;
  if (!IsPlainByte(static_cast<unsigned char>(text[0]))) return;
  fields_.assign(1, '\0');  // the first byte, dropped, belongs to none
  std::size_t field = 0;
  std::size_t i = 1;
  for (; i < text.size() && field < kFields; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (!IsPlainByte(byte)) return;
    fields_.push_back(static_cast<char>(field));
    if (byte == '|' && text[i - 1] != '+') ++field;
  }
  if (field < kFields) return;
  position_ = target;
  text_.assign(text.substr(0, i));
  remembered_ = true;
}

bool PositionDecoder::DecodeChanges(std::string_view text) {
  const char* const t = text.data();
  const std::size_t n = text.size();
  if (n < 2 || !IsPlainByte(static_cast<unsigned char>(t[0])) || (t[0] == '+' && t[1] == '|')) {
    return false;
  }
  // From here on position_ is being rewritten for `text`.
  remembered_ = false;
  const char* const o = text_.data();
  const std::size_t m = text_.size();
  const auto oldField = [this](std::size_t offset) {
    return static_cast<unsigned char>(fields_[offset]);
  };
  newFields_.assign(1, '\0');
  reread_.clear();

  // Both texts are read from their second byte: the first is dropped, and
  // whatever it is, the "|" after it closes a field in both (neither starts
  // with "+|"). The same holds later on for the "|" closing a field just
  // reread, so a run of equal bytes after such a point holds the same fields
  // in both texts, with the same "|" closing them.
  std::size_t newStart = 1;  // where the next field starts in `text`
  std::size_t oldStart = 1;  // and where the field of that number starts in text_
  int reread = 0;
  for (;;) {
    const std::size_t equalEnd =
        oldStart + CommonLength(t + newStart, o + oldStart, std::min(n - newStart, m - oldStart));
    if (equalEnd == m) {  // every field left is in the equal run
      newFields_.append(fields_, oldStart, m - oldStart);
      newText_.assign(t, newStart + (m - oldStart));
      return true;
    }
    // Fields before the one holding the first different byte keep their
    // values; they only move.
    const unsigned field = oldField(equalEnd);
    std::size_t fieldStart = equalEnd;
    while (fieldStart > oldStart && oldField(fieldStart - 1) == field) --fieldStart;
    newFields_.append(fields_, oldStart, fieldStart - oldStart);
    const char* const begin = t + newStart + (fieldStart - oldStart);
    oldStart = equalEnd;
    while (oldStart < m && oldField(oldStart) == field) ++oldStart;  // past its "|"
    if (++reread > kMostRereadFields) return false;

    // That field, read from `text`.
    const char* const end = t + n;
    const char* p = begin;
    std::uint64_t digits = 0;
    for (;; ++p) {
      if (p == end) return false;  // the text ends early
      const unsigned char byte = static_cast<unsigned char>(*p);
      if (!IsPlainByte(byte)) return false;
      if (byte == '|' && p[-1] != '+') break;
      const unsigned digit = byte - unsigned{'0'};
      if (digit <= 9 && field < kBoardFields) {
        digits = digits * 10 + digit;
        if (digits > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
          return false;  // out of range
        }
      }
    }
    reread_.push_back(static_cast<std::uint8_t>(field));
    FieldValue(position_, field) =
        field < kBoardFields
            ? static_cast<std::int32_t>(digits)
            : HandValue(std::string_view(begin, static_cast<std::size_t>(p - begin)));
    newFields_.append(static_cast<std::size_t>(p + 1 - begin), static_cast<char>(field));
    newStart = static_cast<std::size_t>(p + 1 - t);
    if (field + 1 == kFields) {
      newText_.assign(t, newStart);
      return true;
    }
  }
}

}  // namespace fuzeki
