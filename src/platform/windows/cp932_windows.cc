/*
 * Converts between CP932 or UTF-8 bytes and UTF-16 through the Windows conversion calls. Decoding
 * passes the whole text to ToWide, while encoding goes unit by unit in ToCp932. The u16string
 * variants copy unit for unit, which works because wchar_t is 16 bits wide on Windows.
 */
#include "platform/windows/cp932_windows.h"

#include <windows.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace fuzeki::windows_platform {

namespace {

std::wstring ToWide(unsigned codePage, std::string_view bytes) {
  // The system call returns 0 for a zero length, which would look like a failure below.
  if (bytes.empty()) {
    return {};
  }
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("text too long to convert");
  }
  const int length = static_cast<int>(bytes.size());
  // This call only measures. With flags 0, malformed bytes do not make it fail.
  const int units = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  if (units <= 0) {
    throw std::runtime_error("code page " + std::to_string(codePage) + " is not available");
  }
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), units) != units) {
    throw std::runtime_error("code page " + std::to_string(codePage) + " conversion failed");
  }
  return wide;
}

// The flags decide what happens to a unit without an exact code: 0 lets Windows pick a similar
// character, WC_NO_BEST_FIT_CHARS makes it write the default character.
std::string ToCp932(std::wstring_view wide, DWORD flags) {
  std::string cp932;
  // CP932 needs at most two bytes per unit.
  cp932.reserve(wide.size() * 2);
  for (const wchar_t unit : wide) {
    // One unit at a time, so a surrogate pair is two unconvertible units and
    // never one character: the result does not depend on the neighbours.
    char bytes[4];
    const int length =
        WideCharToMultiByte(kCodePage932, flags, &unit, 1, bytes, sizeof bytes, nullptr, nullptr);
    if (length <= 0) {
      throw std::runtime_error("code page 932 is not available");
    }
    cp932.append(bytes, static_cast<std::size_t>(length));
  }
  return cp932;
}

}  // namespace

std::wstring Cp932ToWide(std::string_view cp932) { return ToWide(kCodePage932, cp932); }

std::u16string Cp932ToUtf16(std::string_view cp932) {
  const std::wstring wide = Cp932ToWide(cp932);
  return std::u16string(wide.begin(), wide.end());
}

std::string WideToCp932(std::wstring_view wide) { return ToCp932(wide, 0); }

std::string Utf16ToCp932(std::u16string_view utf16) {
  return ToCp932(std::wstring(utf16.begin(), utf16.end()), WC_NO_BEST_FIT_CHARS);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  const std::wstring wide = ToWide(CP_UTF8, utf8);
  return std::u16string(wide.begin(), wide.end());
}

}  // namespace fuzeki::windows_platform
