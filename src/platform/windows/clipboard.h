// The clipboard: the record goes there as CF_TEXT (its CP932 bytes), with
// CF_UNICODETEXT (the same text in UTF-16) and CF_LOCALE (Japanese) so that
// it reads right on every system locale.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

namespace fuzeki::windows_platform {

// Japanese, the locale whose code page the CF_TEXT bytes are in.
inline constexpr LCID kJapaneseLocale = 0x0411;

// The program's own top-level window that owns what it puts on the
// clipboard: hidden, of zero size and never shown. It lives from the start of
// the run to its end; when it cannot be made, window() is null and writing
// the clipboard fails.
class ClipboardOwner {
 public:
  static constexpr const wchar_t* kClassName = L"FuzekiClipboardOwner";

  ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;
  ~ClipboardOwner();

  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
  bool registered_ = false;
};

// How long to wait for a clipboard that another program holds open: up to
// `attempts` tries of OpenClipboard with `pause` between two of them.
struct ClipboardRetry {
  int attempts;
  std::function<void()> pause;
};

// About half a second in all.
ClipboardRetry DefaultClipboardRetry();

// The calls on the system clipboard that writing it takes: the system's own,
// unless a test puts others in their place.
class ClipboardCalls {
 public:
  virtual ~ClipboardCalls() = default;
  virtual BOOL Open(HWND owner) { return OpenClipboard(owner); }
  virtual BOOL Empty() { return EmptyClipboard(); }
  virtual HANDLE Get(UINT format) { return GetClipboardData(format); }
  virtual HANDLE Set(UINT format, HANDLE data) { return SetClipboardData(format, data); }
  virtual BOOL Close() { return CloseClipboard(); }
};

// Replaces the clipboard's contents with `cp932` in one opening: empty, then
// CF_TEXT, CF_UNICODETEXT and CF_LOCALE, each in a movable global block.
// Throws EClipboardError when there is no owner window, the clipboard stays
// held by another program through all attempts, or the system refuses the
// data. When it refuses the data after the clipboard was emptied, the text
// the clipboard held (read before emptying it) is put back first. Nothing it
// allocated is left behind on any path.
void PutTextOnClipboard(HWND owner, std::string_view cp932, const ClipboardRetry& retry,
                        ClipboardCalls& calls);
void PutTextOnClipboard(HWND owner, std::string_view cp932, const ClipboardRetry& retry);

}  // namespace fuzeki::windows_platform
