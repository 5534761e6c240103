#include "platform/windows/message_box.h"

#include <windows.h>

#include <string>

#include "platform/windows/cp932_windows.h"

namespace fuzeki::windows_platform {

int ShowMessageBox(std::string_view text, unsigned flags) noexcept {
  try {
    const std::wstring wide = Cp932ToWide(text);
    return MessageBoxW(nullptr, wide.c_str(), kCaption, flags);
  } catch (...) {
    // Without the conversion (out of memory), the bytes as they are: right
    // at least where the system's own code page is 932.
    return MessageBoxA(nullptr, std::string(text).c_str(), "Fuzeki", flags);
  }
}

}  // namespace fuzeki::windows_platform
