/*
 * Turns wide text into bytes and back, and splits a command line into its wide arguments.
 * WideToArgument joins each surrogate pair into one code point and encodes any other unit on its
 * own. ArgumentToWide reverses this and accepts only bytes that WideToArgument can write, so a
 * wide text has exactly one byte form. A change to what one of them writes or accepts must be
 * matched in the other.
 */
#include "platform/windows/argument_text.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>

namespace fuzeki::windows_platform {
namespace {

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Expects a code of at most 0x10FFFF and does not check it. A lone surrogate takes the three-byte
// branch: 0xD800 becomes ED A0 80.
void AppendCodePoint(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | code >> 18));
    out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::string WideToArgument(std::wstring_view wide) {
  std::string out;
  // Three bytes per unit is the most needed, since a pair takes four bytes for its two units.
  out.reserve(wide.size() * 3);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(wide[i]);
    if (IsHighSurrogate(unit) && i + 1 < wide.size() &&
        IsLowSurrogate(static_cast<char16_t>(wide[i + 1]))) {
      const char32_t low = static_cast<char16_t>(wide[++i]);
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else {
      AppendCodePoint(out, unit);  // a lone surrogate too
    }
  }
  return out;
}

std::optional<std::wstring> ArgumentToWide(std::string_view argument) {
  std::wstring wide;
  wide.reserve(argument.size());
  bool afterHighSurrogate = false;
  for (std::size_t i = 0; i < argument.size();) {
    const auto lead = static_cast<unsigned char>(argument[i]);
    std::size_t length;
    char32_t code;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return std::nullopt;
    }
    // Checked before the loop below, which would otherwise read past the end of a truncated
    // sequence.
    if (argument.size() - i < length) {
      return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(argument[i + k]);
      if ((next & 0xC0) != 0x80) {
        return std::nullopt;
      }
      code = code << 6 | (next & 0x3F);
    }
    // Shortest form only, and no pair written as two surrogates: what
    // WideToArgument never writes is refused.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80 yields 0, below 0x800, and is refused; F4 90 80 80 yields 0x110000, past the last
    // code point.
    if (code < smallest[length] || code > 0x10FFFF) {
      return std::nullopt;
    }
    // ED A0 80 ED B0 80 is refused, because the pair D800 DC00 is written as F0 90 80 80.
    if (IsLowSurrogate(code) && afterHighSurrogate) {
      return std::nullopt;
    }
    afterHighSurrogate = IsHighSurrogate(code);
    if (code >= 0x10000) {
      wide.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(code));
    }
    i += length;
  }
  return wide;
}

std::vector<std::wstring> ArgumentsAfterProgram(const wchar_t* commandLine) {
  int count = 0;
  // The strings lie in the one block that LocalFree releases, so they are copied out before
  // returning. A failed split gives an empty list, just like a command line without arguments.
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(commandLine, &count),
                                                           &LocalFree);
  std::vector<std::wstring> arguments;
  if (!argv) {
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    arguments.emplace_back(argv.get()[i]);
  }
  return arguments;
}

}  // namespace fuzeki::windows_platform
