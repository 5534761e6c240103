// DecodePosition and FindMoveOrigin on any pair of texts (the input split at
// its first LF). Each text decodes to what a plain field-by-field reading
// gives, or fails with one of the run's failures exactly when that reading
// does, leaving the target untouched; the origin is always the first square
// emptied between the two, or empty after a drop. A PositionDecoder given
// all the input's LF-separated texts in turn, and then the first two again,
// decodes each exactly as DecodePosition does; the fields it says it did not
// read again are those of the text before, and the origin found among the
// others is the origin.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "common/cp932.h"
#include "common/errors.h"
#include "common/position.h"
#include "common/read_integer.h"
#include "fuzz_check.h"
#include "positions/decode_position.h"
#include "positions/find_move_origin.h"
#include "positions/position_decoder.h"
#include "positions/position_fields.h"

namespace {

using fuzeki::Position;

// "+|" removed character by character up to the first NUL byte, then the
// first byte dropped, then 161 fields read one after another.
std::optional<Position> Expected(std::string_view text) {
  std::string cleaned;
  std::size_t i = 0;
  while (i < text.size() && text[i] != '\0') {
    if (text.substr(i, 2) == "+|") {
      i += 2;
    } else {
      const std::size_t length =
          fuzeki::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
      cleaned.append(text.substr(i, length));
      i += length;
    }
  }
  cleaned.append(text.substr(i));
  if (cleaned.empty()) return std::nullopt;

  std::string_view rest = std::string_view(cleaned).substr(1);
  Position position;
  try {
    for (int k = 1; k <= 161; ++k) {
      const std::size_t bar = rest.find('|');
      if (bar == std::string_view::npos) return std::nullopt;
      const std::string_view field = rest.substr(0, bar);
      rest.remove_prefix(bar + 1);
      if (k <= 81) {
        std::string digits;
        for (const char c : field) {
          if (c >= '0' && c <= '9') digits.push_back(c);
        }
        position.Cell(9 - (k - 1) % 9, (k - 1) / 9 + 1) =
            digits.empty() ? 0 : fuzeki::ReadInteger(digits);
      } else {
        const int slot = k - 82;
        position.hands[slot / 40][slot % 40] = field.empty() ? 0 : fuzeki::ReadInteger(field);
      }
    }
  } catch (const fuzeki::EConvertError&) {
    return std::nullopt;
  }
  return position;
}

// A position that no text decodes to by accident, to see what was written.
Position Marked() {
  Position position;
  position.cells.fill(-7);
  for (auto& hand : position.hands) hand.fill(-7);
  return position;
}

Position Decode(std::string_view text) {
  const std::optional<Position> expected = Expected(text);
  Position target = Marked();
  try {
    fuzeki::DecodePosition(text, target);
  } catch (const fuzeki::Failure&) {
    FUZZ_CHECK(!expected.has_value());
    FUZZ_CHECK(target == Marked());
    return Position{};
  }
  FUZZ_CHECK(expected.has_value());
  FUZZ_CHECK(target == *expected);
  return target;
}

std::string ExpectedOrigin(const Position& before, const Position& after) {
  for (int list = 0; list < 2; ++list) {
    for (int slot = 0; slot < Position::kHandSlots; ++slot) {
      if (before.hands[list][slot] != 0 && after.hands[list][slot] == 0) return "";
    }
  }
  for (int file = 1; file <= 9; ++file) {
    for (int rank = 1; rank <= 9; ++rank) {
      if (before.Cell(file, rank) != 0 && after.Cell(file, rank) == 0) {
        return "(" + std::to_string(file) + std::to_string(rank) + ")";
      }
    }
  }
  return "";
}

// The outcome of one decoding: the target afterwards and the failure's type.
template <typename Decode>
std::pair<Position, std::string> Outcome(Decode decode) {
  Position target = Marked();
  try {
    decode(target);
  } catch (const fuzeki::Failure& failure) {
    FUZZ_CHECK(target == Marked());
    return {target, typeid(failure).name()};
  }
  return {target, ""};
}

void CheckDecoder(std::string_view input, std::string_view first, std::string_view second) {
  std::vector<std::string_view> texts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = input.find('\n', start);
    texts.push_back(input.substr(start, lf == std::string_view::npos ? lf : lf - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  texts.push_back(first);
  texts.push_back(second);
  fuzeki::PositionDecoder decoder;
  Position last;  // what the last text that decoded gave
  for (const std::string_view text : texts) {
    const auto expected = Outcome([&](Position& target) { fuzeki::DecodePosition(text, target); });
    const auto actual = Outcome([&](Position& target) { decoder.Decode(text, target); });
    FUZZ_CHECK(actual == expected);
    if (!actual.second.empty()) continue;
    // Only the fields it read again can differ from the text before, and
    // the origin is found among them.
    if (const std::vector<std::uint8_t>* reread = decoder.FieldsReadAgain()) {
      Position unchanged = actual.first;
      for (const std::uint8_t field : *reread) {
        fuzeki::FieldValue(unchanged, field) = fuzeki::FieldValue(last, field);
      }
      FUZZ_CHECK(unchanged == last);
      FUZZ_CHECK(fuzeki::FindMoveOrigin(last, actual.first, *reread) ==
                 fuzeki::FindMoveOrigin(last, actual.first));
    }
    last = actual.first;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view input = fuzeki::fuzz::AsText(data, size);
  const std::size_t split = input.find('\n');
  const std::string_view first = input.substr(0, split);
  const std::string_view second =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const Position before = Decode(first);
  const Position after = Decode(second);
  const std::string origin = fuzeki::FindMoveOrigin(before, after);
  FUZZ_CHECK(origin == ExpectedOrigin(before, after));
  FUZZ_CHECK(fuzeki::FindMoveOrigin(before, before).empty());
  CheckDecoder(input, first, second);
  return 0;
}
