// Decoding the position texts of a page one after another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/position.h"

namespace fuzeki {

// Decodes like DecodePosition: the same values, the same failures, `target`
// untouched when it fails. The position text of a move differs from the one
// before it in a few fields only, so the decoder keeps the last text it
// decoded together with its Position and where each of its fields ends, and
// of a new text reads again only the fields whose bytes changed; the bytes
// in between are compared, not decoded. Texts holding bytes of double-byte
// characters or NUL before their last field, starting with "+|" or longer
// than a few kilobytes are decoded whole every time.
class PositionDecoder {
 public:
  void Decode(std::string_view text, Position& target);

  // After a successful Decode: the fields (numbered from 0, board first)
  // that it read again, when it compared the text with the one decoded just
  // before it, so that every other field holds the same value as in the
  // Position decoded then; nullptr when the text was decoded whole.
  const std::vector<std::uint8_t>* FieldsReadAgain() const {
    return comparedWithLast_ ? &reread_ : nullptr;
  }

 private:
  static constexpr std::size_t kFields = 161;  // of a position text

  // Decodes `text` with nothing reused; remembers it when it can be reused.
  void DecodeWhole(std::string_view text, Position& target);
  // Rereads the changed fields of `text` into `position_`. False when the
  // text has to be decoded whole (something the shortcut does not cover, or
  // a failure, which decoding it whole reports).
  bool DecodeChanges(std::string_view text);

  // A text as it is kept: up to and including the "|" that closes its last
  // field, and for each of its bytes the number of the field (from 0) it
  // belongs to, its closing "|" included.
  struct Kept {
    std::string text;
    std::string fields;
  };
  // The last text decoded (valid only while `remembered_`) and the one
  // being decoded, taking turns.
  std::array<Kept, 2> kept_;
  std::size_t last_ = 0;
  Position position_;  // what the last text decoded gave
  bool remembered_ = false;
  std::vector<std::uint8_t> reread_;
  bool comparedWithLast_ = false;
};

}  // namespace fuzeki
