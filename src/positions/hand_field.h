// The value of a hand field of a position text, shared by the decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/read_integer.h"

namespace fuzeki {

// A hand field is read whole: empty gives 0, anything else goes through
// ReadInteger. Most are empty or a few plain digits, which ReadInteger would
// read the same way, so those are read here.
inline std::int32_t HandFieldValue(std::string_view field) {
  if (field.empty()) return 0;
  if (field.size() <= 9) {
    std::int32_t value = 0;
    std::size_t i = 0;
    for (; i != field.size(); ++i) {
      const unsigned digit = static_cast<unsigned char>(field[i]) - unsigned{'0'};
      if (digit > 9) break;
      value = value * 10 + static_cast<std::int32_t>(digit);
    }
    if (i == field.size()) return value;
  }
  return ReadInteger(field);
}

}  // namespace fuzeki
