#include "positions/move_positions.h"

#include <algorithm>
#include <cstring>

#include "positions/common_length.h"
#include "positions/decode_position.h"
#include "positions/find_move_origin.h"
#include "positions/position_fields.h"
#include "positions/zero_fields.h"

namespace fuzeki {
namespace {

// Position texts are a few hundred bytes. Far longer ones (a run of "+|",
// bytes after the last field) are decoded whole and not kept: keeping them
// would only cost memory and time.
constexpr std::size_t kMostKeptBytes = 4096;

// Bytes that the "+|" removal takes as they are: no NUL (where it stops)
// and no byte of a double-byte character (which takes the byte after it).
bool IsPlainByte(char byte) { return byte != 0 && static_cast<unsigned char>(byte) < 0x80; }

// Whether `text` can be compared byte for byte with another such text. Its
// first byte is dropped whatever it is, and the "|" after it closes a field,
// unless the two are a "+|" that goes first.
bool Comparable(std::string_view text) {
  return text.size() >= 2 && text.size() <= kMostKeptBytes && IsPlainByte(text[0]) &&
         !text.starts_with("+|");
}

// Whether the "|" at `p` closes a field: it does unless it is the second
// byte of a "+|", which is removed.
bool ClosesField(const char* p) { return *p == '|' && p[-1] != '+'; }

// The value of a field of nothing but digits, at most nine of them, which
// is what ReadInteger and BoardFieldValue give for it: read here without
// either, as most fields are one or two digits; -1 for any other field.
std::int32_t PlainDigitsValue(const char* begin, const char* end) {
  if (end - begin > 9) return -1;
  std::int32_t value = 0;
  for (const char* p = begin; p != end; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
  }
  return value;
}

// Reads the field that starts at `begin` up to the "|" that closes it and
// returns that "|"; nullptr when the text ends first or holds a byte that
// is not plain. Throws for a rejected number, as decoding the text whole
// does, since every field before this one is closed.
const char* ReadField(const char* begin, const char* end, bool board, std::int32_t& value) {
  const char* p = begin;
  while (p != end && IsPlainByte(*p) && !ClosesField(p)) ++p;
  if (p == end || *p != '|') return nullptr;
  value = PlainDigitsValue(begin, p);
  if (value >= 0) return p;
  const std::string_view field(begin, static_cast<std::size_t>(p - begin));
  if (board) {
    value = BoardFieldValue(field);  // "+" and "|" are no digits
  } else {
    std::string cleaned;  // every "|" inside is the second byte of a "+|"
    for (std::size_t i = 0; i < field.size(); ++i) {
      if (field.substr(i, 2) == "+|") {
        ++i;
      } else {
        cleaned.push_back(field[i]);
      }
    }
    value = HandFieldValue(cleaned);
  }
  return p;
}

}  // namespace

void MovePositions::Start(std::string_view positionText) {
  if (ReadChanges(positionText)) {
    ApplyChanges();
    return;
  }
  DecodePosition(positionText, before_);
  Keep(positionText);
}

MoveOrigin MovePositions::Next(std::string_view positionText) {
  if (ReadChanges(positionText)) {
    // Only a changed field can have been emptied.
    std::size_t first = kBoardFields;  // the first square emptied, as an index of cells
    bool drop = false;
    for (const Change& change : changes_) {
      if (FieldValue(before_, change.field) == 0 || change.value != 0) continue;
      if (change.field >= kBoardFields) {
        drop = true;  // a piece left a hand
      } else {
        first = std::min(first, FieldSquare(change.field));
      }
    }
    ApplyChanges();
    if (drop) return {{}, true};
    if (first == kBoardFields) return {};
    return {OriginText(static_cast<int>(first) / Position::kRanks + 1,
                       static_cast<int>(first) % Position::kRanks + 1),
            false};
  }
  DecodePosition(positionText, after_);
  MoveOrigin origin = FindMoveOrigin(before_, after_);
  before_ = after_;
  Keep(positionText);
  return origin;
}

MovePositions::Kept::Kept() : text(kMostKeptBytes + kZeroFieldsSlack), fields(kMostKeptBytes) {}

bool MovePositions::ReadChanges(std::string_view text) {
  if (!keptValid_ || !Comparable(text)) return false;
  const Kept& last = kept_[last_];
  Kept& next = kept_[last_ ^ 1];
  const std::uint8_t* const oldFields = last.fields.data();
  std::uint8_t* const newFields = next.fields.data();
  // From here on `text` is read as it is kept, in the other slot.
  const std::size_t n = CopyWithoutZeroFields(text, next.text.data());
  const char* const t = next.text.data();
  const char* const o = last.text.data();
  const std::size_t m = last.size;
  changes_.clear();
  newFields[0] = 0;

  // Both texts are read from their second byte, and from the "|" closing a
  // field on, a run of equal bytes holds the same fields in both, closed by
  // the same "|": whether a "|" closes a field depends on the byte before
  // it alone.
  std::size_t newStart = 1;  // where the next field starts in `text`
  std::size_t oldStart = 1;  // and where the field of that number starts in the kept text
  for (;;) {
    // Mostly the rest of the texts is equal after the last change: that is
    // asked first, of the system's fastest comparison.
    const std::size_t rest = m - oldStart;
    const std::size_t equalEnd =
        n - newStart >= rest && std::memcmp(t + newStart, o + oldStart, rest) == 0
            ? m
            : oldStart + CommonLength(t + newStart, o + oldStart, std::min(n - newStart, rest));
    if (equalEnd == m) {  // every field left is among the equal bytes
      std::memcpy(newFields + newStart, oldFields + oldStart, rest);
      next.size = newStart + rest;
      return true;
    }
    // Fields before the one holding the first different byte keep their
    // values; they only move.
    const std::uint8_t field = oldFields[equalEnd];
    std::size_t fieldStart = equalEnd;
    while (fieldStart > oldStart && oldFields[fieldStart - 1] == field) --fieldStart;
    std::memcpy(newFields + newStart, oldFields + oldStart, fieldStart - oldStart);
    const std::size_t begin = newStart + (fieldStart - oldStart);
    oldStart = equalEnd;
    while (oldStart < m && oldFields[oldStart] == field) ++oldStart;  // past its "|"

    // That field, read from `text`.
    std::int32_t value = 0;
    const char* const bar = ReadField(t + begin, t + n, field < kBoardFields, value);
    if (bar == nullptr) return false;
    changes_.push_back({field, value});
    newStart = static_cast<std::size_t>(bar + 1 - t);
    std::memset(newFields + begin, field, newStart - begin);
    if (field + 1u == kPositionFields) {
      next.size = newStart;
      return true;
    }
  }
}

void MovePositions::ApplyChanges() {
  for (const Change& change : changes_) FieldValue(before_, change.field) = change.value;
  last_ ^= 1;
  ++textsCompared_;
}

void MovePositions::Keep(std::string_view text) {
  keptValid_ = false;
  if (!Comparable(text)) return;
  Kept& kept = kept_[last_];
  const std::size_t n = CopyWithoutZeroFields(text, kept.text.data());
  const char* const t = kept.text.data();
  kept.fields[0] = 0;  // the first byte, dropped, belongs to none
  std::size_t field = 0;
  std::size_t i = 1;
  for (; i < n && field < kPositionFields; ++i) {
    if (!IsPlainByte(t[i])) return;
    kept.fields[i] = static_cast<std::uint8_t>(field);
    field += ClosesField(&t[i]);
  }
  if (field < kPositionFields) return;
  kept.size = i;
  keptValid_ = true;
}

}  // namespace fuzeki
