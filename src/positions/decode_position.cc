#include "positions/decode_position.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/cp932.h"
#include "common/errors.h"
#include "positions/hand_field.h"

namespace fuzeki {
namespace {

constexpr int kBoardFields = Position::kFiles * Position::kRanks;
constexpr int kHandFields = 2 * Position::kHandSlots;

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
// first NUL byte (the rest is kept as it is). Only the fields are read, so
// the copy ends once it holds enough "|" to close all of them (one more, for
// the first byte, dropped, may be one): a long text is never held twice.
std::string RemovePlusBars(std::string_view text) {
  constexpr std::size_t kEnoughBars = kBoardFields + kHandFields + 1;
  std::string out;
  out.reserve(std::min<std::size_t>(text.size(), 4096));
  std::size_t bars = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && bars < kEnoughBars) {
    // Up to the next "+", NUL or byte of a double-byte character, bytes
    // are single characters and are copied as they are.
    const char* q = p;
    while (q != end && bars < kEnoughBars) {
      const unsigned char byte = static_cast<unsigned char>(*q);
      if (byte == '+' || byte == 0 || byte >= 0x80) break;
      bars += byte == '|';
      ++q;
    }
    if (q != p) {  // runs of "+|" have nothing between them
      out.append(p, q);
      p = q;
    }
    if (p == end || bars == kEnoughBars) break;
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (byte == 0) {
      // The rest as it is, up to the "|" that makes enough.
      const char* stop = end;
      for (const char* from = p; bars < kEnoughBars;) {
        const void* bar = std::memchr(from, '|', static_cast<std::size_t>(end - from));
        if (bar == nullptr) break;
        from = static_cast<const char*>(bar) + 1;
        if (++bars == kEnoughBars) stop = from;
      }
      out.append(p, stop);
      break;
    }
    if (byte == '+' && end - p >= 2 && p[1] == '|') {
      p += 2;
    } else if (IsLeadByte(byte) && end - p >= 2) {
      bars += p[1] == '|';  // a "|" as second byte still closes a field
      out.append(p, 2);
      p += 2;
    } else {
      out.push_back(*p++);
    }
  }
  return out;
}

[[noreturn]] void EndsEarly(int field) {
  throw EPositionError("position text ends before field " + std::to_string(field));
}

// Reads board fields without a branch per byte: every byte updates the
// running value of field k, and a "|" moves on to the next field. A board
// field is worth the number its digit bytes spell; every other byte is
// dropped. The value runs in 64 bits; once it has passed 2147483647 the
// field is out of range whatever follows (it cannot wrap round before that
// is noticed).
struct BoardChain {
  const char* p;
  std::uint64_t value;
  std::uint64_t tooLarge;
  std::size_t k;  // the field being read

  void Step(std::array<std::int32_t, kBoardFields>& board) {
    const unsigned c = static_cast<unsigned char>(*p++);
    const std::uint64_t digit = c - unsigned{'0'};
    const std::uint64_t bar = c == '|';
    // All ones for a digit, else zero; a mask, since a branch here would be
    // mispredicted at nearly every field.
    const std::uint64_t isDigit = 0 - static_cast<std::uint64_t>(digit <= 9);
    value = ((value * 10 + digit) & isDigit) | (value & ~isDigit);
    tooLarge |= value >> 31;
    board[k] = static_cast<std::int32_t>(value);
    k += bar;
    value &= bar - 1;
  }
};

// Whether the eight bytes from `p` on are all "|".
bool AllBars(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word == 0x7C7C7C7C7C7C7C7Cull;
}

// One pass over the fields, in order. A board field is worth the number its
// digit bytes spell (every other byte is dropped); a hand field is read
// whole. `target` is written only when all 161 fields were read.
void DecodeFields(std::string_view fields, Position& target) {
  std::array<std::int32_t, kBoardFields> board;  // in field order
  std::array<std::int32_t, kHandFields> hands;
  const char* p = fields.data();
  const char* const end = p + fields.size();

  BoardChain chain{p, 0, 0, 0};
  while (chain.k < kBoardFields && chain.p != end) chain.Step(board);
  if (chain.tooLarge != 0) throw EConvertError("board field out of range");
  if (chain.k < kBoardFields) EndsEarly(static_cast<int>(chain.k) + 1);
  p = chain.p;

  // The hands: first where each field ends, again without a branch per byte
  // (hands are mostly empty: eight empty slots at a time where it can), then
  // the fields themselves.
  std::array<const char*, kHandFields> bars;
  std::size_t found = 0;
  const char* const handsBegin = p;
  while (found < kHandFields && p != end) {
    if (kHandFields - found >= 8 && end - p >= 8 && AllBars(p)) {  // eight empty slots
      for (std::size_t i = 0; i < 8; ++i) bars[found + i] = p + i;
      found += 8;
      p += 8;
      continue;
    }
    bars[found] = p;
    found += *p++ == '|';
  }
  // A rejected number fails before a missing field further on, as when
  // reading field by field.
  const char* begin = handsBegin;
  for (std::size_t slot = 0; slot < found; ++slot) {
    hands[slot] =
        bars[slot] == begin
            ? 0
            : HandFieldValue(std::string_view(begin, static_cast<std::size_t>(bars[slot] - begin)));
    begin = bars[slot] + 1;
  }
  if (found < kHandFields) EndsEarly(kBoardFields + static_cast<int>(found) + 1);

  // Field k is the square of rank k / 9 + 1 and file 9 - k % 9.
  for (std::size_t file = 0; file < Position::kFiles; ++file) {
    for (std::size_t rank = 0; rank < Position::kRanks; ++rank) {
      target.cells[file * Position::kRanks + rank] =
          board[rank * Position::kFiles + (Position::kFiles - 1 - file)];
    }
  }
  for (std::size_t list = 0; list < 2; ++list) {
    for (std::size_t slot = 0; slot < Position::kHandSlots; ++slot) {
      target.hands[list][slot] = hands[list * Position::kHandSlots + slot];
    }
  }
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
