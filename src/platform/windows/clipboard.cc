#include "platform/windows/clipboard.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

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
  GlobalBlock(GlobalBlock&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock() {
    if (block_ != nullptr) {
      GlobalFree(block_);
    }
  }

  // Hands the block to the clipboard, whose it is from then on. False when
  // the clipboard refuses it; GetLastError() tells why.
  bool SetAs(UINT format, ClipboardCalls& calls) {
    if (calls.Set(format, block_) == nullptr) {
      return false;
    }
    block_ = nullptr;
    return true;
  }

 private:
  HGLOBAL block_ = nullptr;
};

// The clipboard, open from construction until Close() or destruction.
class OpenedClipboard {
 public:
  OpenedClipboard(HWND owner, const ClipboardRetry& retry, ClipboardCalls& calls) : calls_(calls) {
    for (int attempt = 1;; ++attempt) {
      if (calls_.Open(owner)) {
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
      calls_.Close();
    }
  }

  void Close() {
    open_ = false;
    if (!calls_.Close()) {
      throw EClipboardError(Describe("CloseClipboard failed", GetLastError()));
    }
  }

 private:
  ClipboardCalls& calls_;
  bool open_ = true;
};

// The text formats the open clipboard holds, each copied into a block of
// our own (the system answers for the formats it can make from another).
std::vector<std::pair<UINT, GlobalBlock>> SaveText(ClipboardCalls& calls) {
  std::vector<std::pair<UINT, GlobalBlock>> saved;
  for (const UINT format : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT, CF_LOCALE}) {
    const HANDLE data = calls.Get(format);
    const void* memory = data != nullptr ? GlobalLock(data) : nullptr;
    if (memory == nullptr) {
      continue;
    }
    GlobalBlock copy(memory, GlobalSize(data));
    GlobalUnlock(data);
    saved.emplace_back(format, std::move(copy));
  }
  return saved;
}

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

void PutTextOnClipboard(HWND owner, std::string_view cp932, const ClipboardRetry& retry,
                        ClipboardCalls& calls) {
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

  OpenedClipboard clipboard(owner, retry, calls);
  std::vector<std::pair<UINT, GlobalBlock>> before = SaveText(calls);
  if (!calls.Empty()) {
    throw EClipboardError(Describe("EmptyClipboard failed", GetLastError()));
  }
  if (!textBlock.SetAs(CF_TEXT, calls) || !wideBlock.SetAs(CF_UNICODETEXT, calls) ||
      !localeBlock.SetAs(CF_LOCALE, calls)) {
    const DWORD error = GetLastError();
    // A failed run leaves the clipboard as it was: what it held goes back.
    calls.Empty();
    for (auto& [format, block] : before) {
      block.SetAs(format, calls);
    }
    throw EClipboardError(Describe("SetClipboardData failed", error));
  }
  clipboard.Close();
}

void PutTextOnClipboard(HWND owner, std::string_view cp932, const ClipboardRetry& retry) {
  ClipboardCalls system;
  PutTextOnClipboard(owner, cp932, retry, system);
}

}  // namespace fuzeki::windows_platform
