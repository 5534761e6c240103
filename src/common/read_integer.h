// The one way this program reads an integer out of a text.
#pragma once

#include <cstdint>
#include <string_view>

namespace fuzeki {

// Reads a signed 32-bit integer. Accepts leading blanks (0x20), an optional
// sign, then either decimal digits in the int32 range, or a hexadecimal form
// ("$", "x", "X", "0x", "0X" and hex digits) read as the bits of an unsigned
// 32-bit value, on which a sign has no effect. The text must end right after
// the digits; a NUL byte counts as its end. Anything else throws
// EConvertError.
std::int32_t ReadInteger(std::string_view text);

}  // namespace fuzeki
