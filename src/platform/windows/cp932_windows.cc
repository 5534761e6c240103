#include "platform/windows/cp932_windows.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace fuzeki::windows_platform {

std::wstring Cp932ToWide(std::string_view cp932) {
  if (cp932.empty()) {
    return {};
  }
  if (cp932.size() > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("text too long to convert");
  }
  const int length = static_cast<int>(cp932.size());
  const int units = MultiByteToWideChar(kCodePage932, 0, cp932.data(), length, nullptr, 0);
  if (units <= 0) {
    throw std::runtime_error("code page 932 is not available");
  }
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(kCodePage932, 0, cp932.data(), length, wide.data(), units) != units) {
    throw std::runtime_error("code page 932 conversion failed");
  }
  return wide;
}

std::u16string Cp932ToUtf16(std::string_view cp932) {
  const std::wstring wide = Cp932ToWide(cp932);
  return std::u16string(wide.begin(), wide.end());
}

std::string WideToCp932(std::wstring_view wide) {
  std::string cp932;
  cp932.reserve(wide.size() * 2);
  for (const wchar_t unit : wide) {
    // One unit at a time, so a surrogate pair is two unconvertible units and
    // never one character: the result does not depend on the neighbours.
    char bytes[4];
    const int length =
        WideCharToMultiByte(kCodePage932, 0, &unit, 1, bytes, sizeof bytes, nullptr, nullptr);
    if (length <= 0) {
      throw std::runtime_error("code page 932 is not available");
    }
    cp932.append(bytes, static_cast<std::size_t>(length));
  }
  return cp932;
}

std::string Utf16ToCp932(std::u16string_view utf16) {
  return WideToCp932(std::wstring(utf16.begin(), utf16.end()));
}

}  // namespace fuzeki::windows_platform
