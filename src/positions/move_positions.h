// The positions before and after each move of a page, and the squares the
// moves came from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/position.h"

namespace fuzeki {

// Gives, text by text, what DecodePosition and FindMoveOrigin give: the same
// values, the same failures. The position text of a move differs from the
// one before it in a few fields only, so the last text is kept with the
// field each of its bytes belongs to, and of a new text only the fields
// whose bytes changed are read; the bytes in between are compared, not
// decoded, and the origin is looked for among the changed fields alone.
// Pages write an empty field now as "" and now as "0": both texts are
// compared with every field that is a lone "0" written empty, so that a
// change of spelling is no change. Texts holding bytes of double-byte
// characters or NUL before their last field, starting with "+|" or longer
// than a few kilobytes are decoded whole every time.
class MovePositions {
 public:
  // A start-marker entry: the position the text gives becomes the one
  // before the next move. Throws as DecodePosition does, changing nothing.
  void Start(std::string_view positionText);

  // A move: decodes the position after it, which becomes the one before the
  // next move, and returns FindMoveOrigin of the position before it and
  // this one. Throws as DecodePosition does, changing nothing.
  MoveOrigin Next(std::string_view positionText);

  // The position before the next move; all zero at first.
  const Position& Before() const { return before_; }

  // How many texts were read against the one before instead of whole.
  std::size_t TextsCompared() const { return textsCompared_; }

 private:
  // A text as it is kept: up to and including the "|" that closes its last
  // field, every field that is a lone "0" left empty, and for each of its
  // bytes the number of the field (from 0) it belongs to, its closing "|"
  // included. Both buffers are allocated once, as large as a text is kept.
  struct Kept {
    Kept();
    std::vector<char> text;
    std::vector<std::uint8_t> fields;
    std::size_t size = 0;  // of the text
  };
  struct Change {
    std::size_t field;
    std::int32_t value;
  };

  // Reads the fields of `text` whose bytes differ from the kept text's into
  // changes_, and the layout of `text` into the other slot of kept_. False
  // when the text has to be decoded whole; nothing the caller sees changes.
  bool ReadChanges(std::string_view text);
  // Stores changes_ into before_ and keeps the text ReadChanges laid out.
  void ApplyChanges();
  // Keeps `text`, the text before_ now comes from, when the next text can be
  // compared with it.
  void Keep(std::string_view text);

  Position before_;
  Position after_;  // a move's position while its text is decoded whole
  // kept_[last_] is the text before_ comes from, when keptValid_; the other
  // slot takes the layout of the text being read.
  std::array<Kept, 2> kept_;
  std::size_t last_ = 0;
  bool keptValid_ = false;
  std::vector<Change> changes_;
  std::size_t textsCompared_ = 0;
};

}  // namespace fuzeki
