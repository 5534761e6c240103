#include "positions/position_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// Position texts are a few hundred bytes. Far longer ones (a run of "+|",
// bytes after the last field) are decoded whole, with their "+|" removed in
// blocks, and not kept: keeping them would only cost memory and time.
constexpr std::size_t kMostKeptBytes = 4096;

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

// Reads the field that starts at `begin`, up to the "|" that closes it (one
// without a "+" right before it): a board field is worth its digits, a hand
// field is read whole. Returns that "|", or nullptr when the text ends
// first, holds a byte that is not plain, or a board field's digits are out
// of range.
const char* ReadField(const char* begin, const char* end, bool board, std::int32_t& value) {
  std::uint64_t digits = 0;
  for (const char* p = begin;; ++p) {
    if (p == end) return nullptr;  // the text ends early
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (!IsPlainByte(byte)) return nullptr;
    if (byte == '|' && p[-1] != '+') {
      value = board ? static_cast<std::int32_t>(digits)
                    : HandValue(std::string_view(begin, static_cast<std::size_t>(p - begin)));
      return p;
    }
    const unsigned digit = byte - unsigned{'0'};
    if (board && digit <= 9) {
      digits = digits * 10 + digit;
      if (digits > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return nullptr;  // out of range
      }
    }
  }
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
  last_ ^= 1;
  remembered_ = true;
}

void PositionDecoder::DecodeWhole(std::string_view text, Position& target) {
  remembered_ = false;
  DecodePosition(text, target);

  // Which field each byte belongs to, up to the "|" closing the last one,
  // and whether all those bytes are plain: then the text can be compared
  // with the next one byte for byte. A "|" closes a field unless a "+"
  // comes right before it.
  if (text.size() < 2 || text.size() > kMostKeptBytes || (text[0] == '+' && text[1] == '|')) {
    return;
  }
  if (!IsPlainByte(static_cast<unsigned char>(text[0]))) return;
  Kept& kept = kept_[last_];
  kept.fields.assign(1, '\0');  // the first byte, dropped, belongs to none
  std::size_t field = 0;
  std::size_t i = 1;
  for (; i < text.size() && field < kFields; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (!IsPlainByte(byte)) return;
    kept.fields.push_back(static_cast<char>(field));
    if (byte == '|' && text[i - 1] != '+') ++field;
  }
  if (field < kFields) return;
  position_ = target;
  kept.text.assign(text.substr(0, i));
  remembered_ = true;
}

bool PositionDecoder::DecodeChanges(std::string_view text) {
  const char* const t = text.data();
  const std::size_t n = text.size();
  if (n < 2 || n > kMostKeptBytes || !IsPlainByte(static_cast<unsigned char>(t[0])) ||
      (t[0] == '+' && t[1] == '|')) {
    return false;
  }
  // From here on position_ is being rewritten for `text`.
  remembered_ = false;
  const Kept& last = kept_[last_];
  Kept& next = kept_[last_ ^ 1];
  const char* const o = last.text.data();
  const std::size_t m = last.text.size();
  const auto oldField = [&last](std::size_t offset) {
    return static_cast<unsigned char>(last.fields[offset]);
  };
  next.fields.assign(1, '\0');
  reread_.clear();

  // Both texts are read from their second byte: the first is dropped, and
  // whatever it is, the "|" after it closes a field in both (neither starts
  // with "+|"). The same holds later on for the "|" closing a field just
  // reread, so a run of equal bytes after such a point holds the same fields
  // in both texts, with the same "|" closing them.
  std::size_t newStart = 1;  // where the next field starts in `text`
  std::size_t oldStart = 1;  // and where the field of that number starts in the last
  int reread = 0;
  for (;;) {
    // Mostly the rest of the texts is equal after the last change: that is
    // asked first, of the system's fastest comparison.
    const std::size_t rest = m - oldStart;
    const std::size_t equalEnd =
        n - newStart == rest && std::memcmp(t + newStart, o + oldStart, rest) == 0
            ? m
            : oldStart + CommonLength(t + newStart, o + oldStart, std::min(n - newStart, rest));
    if (equalEnd == m) {  // every field left is in the equal run
      next.fields.append(last.fields, oldStart, m - oldStart);
      next.text.assign(t, newStart + (m - oldStart));
      return true;
    }
    // Fields before the one holding the first different byte keep their
    // values; they only move.
    const unsigned field = oldField(equalEnd);
    std::size_t fieldStart = equalEnd;
    while (fieldStart > oldStart && oldField(fieldStart - 1) == field) --fieldStart;
    next.fields.append(last.fields, oldStart, fieldStart - oldStart);
    const char* const begin = t + newStart + (fieldStart - oldStart);
    oldStart = equalEnd;
    while (oldStart < m && oldField(oldStart) == field) ++oldStart;  // past its "|"
    if (++reread > kMostRereadFields) return false;

    // That field, read from `text`.
    std::int32_t value = 0;
    const char* const p = ReadField(begin, t + n, field < kBoardFields, value);
    if (p == nullptr) return false;
    reread_.push_back(static_cast<std::uint8_t>(field));
    FieldValue(position_, field) = value;
    next.fields.append(static_cast<std::size_t>(p + 1 - begin), static_cast<char>(field));
    newStart = static_cast<std::size_t>(p + 1 - t);
    if (field + 1 == kFields) {
      next.text.assign(t, newStart);
      return true;
    }
  }
}

}  // namespace fuzeki
