#include "positions/move_positions.h"

#include <algorithm>
#include <cstring>

#include "positions/common_length.h"
#include "positions/decode_position.h"
#include "positions/find_move_origin.h"
#include "positions/position_fields.h"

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

// Reads the field that starts at `begin` up to the "|" that closes it and
// returns that "|"; nullptr when the text ends first or holds a byte that
// is not plain. Throws for a rejected number, as decoding the text whole
// does, since every field before this one is closed.
const char* ReadField(const char* begin, const char* end, bool board, std::int32_t& value) {
  const char* p = begin;
  while (p != end && IsPlainByte(*p) && !ClosesField(p)) ++p;
  if (p == end || *p != '|') return nullptr;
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

bool MovePositions::ReadChanges(std::string_view text) {
  if (!keptValid_ || !Comparable(text)) return false;
  const Kept& last = kept_[last_];
  Kept& next = kept_[last_ ^ 1];
  const auto oldField = [&last](std::size_t offset) {
    return static_cast<unsigned char>(last.fields[offset]);
  };
  const char* const t = text.data();
  const std::size_t n = text.size();
  const char* const o = last.text.data();
  const std::size_t m = last.text.size();
  changes_.clear();
  next.fields.assign(1, '\0');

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

    // That field, read from `text`.
    std::int32_t value = 0;
    const char* const bar = ReadField(begin, t + n, field < kBoardFields, value);
    if (bar == nullptr) return false;
    changes_.push_back({field, value});
    next.fields.append(static_cast<std::size_t>(bar + 1 - begin), static_cast<char>(field));
    newStart = static_cast<std::size_t>(bar + 1 - t);
    if (field + 1 == kPositionFields) {
      next.text.assign(t, newStart);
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
  kept.fields.assign(1, '\0');  // the first byte, dropped, belongs to none
  std::size_t field = 0;
  std::size_t i = 1;
  for (; i < text.size() && field < kPositionFields; ++i) {
    if (!IsPlainByte(text[i])) return;
    kept.fields.push_back(static_cast<char>(field));
    field += ClosesField(&text[i]);
  }
  if (field < kPositionFields) return;
  kept.text.assign(text.substr(0, i));
  keptValid_ = true;
}

}  // namespace fuzeki
