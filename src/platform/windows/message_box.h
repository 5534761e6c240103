// The program's message boxes.
#pragma once

#include <string_view>

namespace fuzeki::windows_platform {

inline constexpr const wchar_t* kCaption = L"Fuzeki";

// A modal MessageBoxW with no owner window, the caption "Fuzeki" and
// `flags` as given; the CP932 `text` is converted with code page 932, so it
// reads the same on every system locale. Returns the pressed button's id, 0
// when the box could not be shown. Never throws.
int ShowMessageBox(std::string_view text, unsigned flags) noexcept;

}  // namespace fuzeki::windows_platform
