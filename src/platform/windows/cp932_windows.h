// The one place on Windows where text changes its encoding: CP932 bytes to
// UTF-16 and back, through MultiByteToWideChar and WideCharToMultiByte with
// code page 932, whatever the system's own code page is.
#pragma once

#include <string>
#include <string_view>

namespace fuzeki::windows_platform {

inline constexpr unsigned kCodePage932 = 932;

// CP932 -> UTF-16, flags 0: bytes that are no valid CP932 give whatever the
// system's table gives them. Throws std::runtime_error only when the system
// has no code page 932, std::length_error for texts of 2 GiB and more.
std::wstring Cp932ToWide(std::string_view cp932);
std::u16string Cp932ToUtf16(std::string_view cp932);

// UTF-16 -> CP932, each unit converted on its own with flags 0 and the
// system's default character: a unit with no CP932 code, each half of a
// surrogate pair included, gives '?'.
std::string Utf16ToCp932(std::u16string_view utf16);
std::string WideToCp932(std::wstring_view wide);

}  // namespace fuzeki::windows_platform
