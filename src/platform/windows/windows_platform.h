// The Platform of the Windows program: the wide command line, the page file,
// MessageBoxW, the clipboard and code page 932.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/clipboard.h"
#include "platform/windows/cp932_windows.h"
#include "run/platform.h"

namespace fuzeki {

class WindowsPlatform : public Platform {
 public:
  // `arguments` are those after the program path. Makes the window that
  // owns the clipboard; it goes with the platform.
  explicit WindowsPlatform(const std::vector<std::wstring>& arguments);

  const CodePageConverter& Converter() const override { return converter_; }
  // Each argument in WTF-8 (see argument_text.h).
  std::vector<std::string> Arguments() override;
  std::unique_ptr<ByteSource> OpenPage(const std::string& path) override;
  int ShowMessageBox(std::string_view text, unsigned flags) override;
  // The session's clipboard is always there: delivery needs only the window
  // that owns it.
  void CheckCanDeliverRecord() override;
  void DeliverRecord(std::string_view cp932) override;
  // The boxes say their own text and nothing more.
  void ReportRecord(const GameSummary&) override {}
  // A program without a window of its own has no place to show it: the
  // failure box says all there is.
  void ReportFailure(const FailureReason& reason) override;

  HWND ClipboardOwnerWindow() const { return clipboardOwner_.window(); }

 private:
  windows_platform::Cp932Converter converter_;
  std::vector<std::string> arguments_;
  windows_platform::ClipboardOwner clipboardOwner_;
};

}  // namespace fuzeki
