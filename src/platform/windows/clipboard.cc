#include "platform/windows/clipboard.h"

#include <cstring>
#include <string>
#include <utility>

#include "common/errors.h"
#include "platform/windows/cp932_windows.h"

namespace fuzeki::windows_platform {
namespace {

std::string Describe(const char* what, DWORD error) {
  return std::string(what) + " (error " + std::to_string(error) + ")";
}

// A movable global block that is ours until the clipboard takes it.
class GlobalBlock {
 public:
  GlobalBlock(const void* data, std::size_t size) {
    block_ = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block_ == nullptr) {
      throw EClipboardError(Describe("GlobalAlloc failed", GetLastError()));
    }
    void* target = GlobalLock(block_);
    if (target == nullptr) {
      const DWORD error = GetLastError();
      GlobalFree(block_);
      throw EClipboardError(Describe("GlobalLock failed", error));
    }
    std::memcpy(target, data, size);
    GlobalUnlock(block_);
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock() {
    if (block_ != nullptr) {
      GlobalFree(block_);
    }
  }

  // Hands the block to the clipboard; it is the system's from then on.
  void SetAs(UINT format) {
    if (SetClipboardData(format, block_) == nullptr) {
      throw EClipboardError(Describe("SetClipboardData failed", GetLastError()));
    }
    block_ = nullptr;
  }

 private:
  HGLOBAL block_ = nullptr;
};

// The clipboard, open from construction until Close() or destruction.
class OpenedClipboard {
 public:
  OpenedClipboard(HWND owner, const ClipboardRetry& retry) {
    for (int attempt = 1;; ++attempt) {
      if (OpenClipboard(owner)) {
        return;
      }
      if (attempt >= retry.attempts) {
        throw EClipboardError(Describe("the clipboard stays busy", GetLastError()));
      }
      retry.pause();
    }
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  ~OpenedClipboard() {
    if (open_) {
      CloseClipboard();
    }
  }

  void Close() {
    open_ = false;
    if (!CloseClipboard()) {
      throw EClipboardError(Describe("CloseClipboard failed", GetLastError()));
    }
  }

 private:
  bool open_ = true;
};

LRESULT CALLBACK OwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

ClipboardOwner::ClipboardOwner() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = OwnerWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  registered_ = RegisterClassExW(&windowClass) != 0;
  if (!registered_ && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return;
  }
  // Top-level (no parent, not message-only), zero size, never shown.
  window_ = CreateWindowExW(0, kClassName, L"Fuzeki", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            instance, nullptr);
}

ClipboardOwner::~ClipboardOwner() {
  if (window_ != nullptr) {
    DestroyWindow(window_);
  }
  // Fails, harmlessly, while another owner's window still uses the class.
  if (registered_) {
    UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
  }
}

ClipboardRetry DefaultClipboardRetry() {
  return {25, [] { Sleep(20); }};
}

void PutTextOnClipboard(HWND owner, std::string_view cp932, const ClipboardRetry& retry) {
  if (owner == nullptr) {
    throw EClipboardError("no window to own the clipboard");
  }
  // Everything is prepared before the clipboard is touched, so a failure
  // here leaves it as it was.
  const std::string text = std::string(cp932) + '\0';
  const std::wstring wide = Cp932ToWide(cp932) + L'\0';
  const LCID locale = kJapaneseLocale;
  GlobalBlock textBlock(text.data(), text.size());
  GlobalBlock wideBlock(wide.data(), wide.size() * sizeof(wchar_t));
  GlobalBlock localeBlock(&locale, sizeof locale);

  OpenedClipboard clipboard(owner, retry);
  if (!EmptyClipboard()) {
    throw EClipboardError(Describe("EmptyClipboard failed", GetLastError()));
  }
  textBlock.SetAs(CF_TEXT);
  wideBlock.SetAs(CF_UNICODETEXT);
  localeBlock.SetAs(CF_LOCALE);
  clipboard.Close();
}

}  // namespace fuzeki::windows_platform
