// The one place on Windows where text changes its encoding: CP932 bytes to
// UTF-16 and back, through MultiByteToWideChar and WideCharToMultiByte with
// code page 932, whatever the system's own code page is; and UTF-8 to UTF-16
// with CP_UTF8.
#pragma once

#include <string>
#include <string_view>

#include "common/code_page.h"

namespace fuzeki::windows_platform {

inline constexpr unsigned kCodePage932 = 932;

// CP932 -> UTF-16, flags 0: bytes that are no valid CP932 give whatever the
// system's table gives them. Throws std::runtime_error only when the system
// has no code page 932, std::length_error for texts of 2 GiB and more.
std::wstring Cp932ToWide(std::string_view cp932);
std::u16string Cp932ToUtf16(std::string_view cp932);

// UTF-16 -> CP932, each unit converted on its own with the system's default
// character and WC_NO_BEST_FIT_CHARS: a unit with no CP932 code, each half of
// a surrogate pair included, gives '?', never a look-alike ("e" for "é").
// Every unit that Cp932ToUtf16 gives comes back as the code it came from, or
// as the code the table prefers for a character with two.
std::string Utf16ToCp932(std::u16string_view utf16);

// The same with the system's best-fit look-alikes, as Windows writes a wide
// name in its ANSI code page: the form whose length limits a page's name.
std::string WideToCp932(std::wstring_view wide);

// UTF-8 -> UTF-16 with CP_UTF8 and flags 0: an ill-formed sequence gives
// U+FFFD. Throws std::length_error for texts of 2 GiB and more.
std::u16string Utf8ToUtf16(std::string_view utf8);

// The conversions above as the program's converter, for code that needs one
// without the rest of the platform.
class Cp932Converter final : public CodePageConverter {
 public:
  std::u16string ToUtf16(std::string_view cp932) const override { return Cp932ToUtf16(cp932); }
  std::string FromUtf16(std::u16string_view utf16) const override { return Utf16ToCp932(utf16); }
  std::u16string Utf8ToUtf16(std::string_view utf8) const override {
    return windows_platform::Utf8ToUtf16(utf8);
  }
};

}  // namespace fuzeki::windows_platform
