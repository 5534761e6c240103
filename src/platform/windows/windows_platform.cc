/*
 * Joins the Platform interface to the Windows helpers. Arguments become byte strings once, at
 * construction, and a page's name is turned back into wide text just before its file is opened.
 * The record goes onto the clipboard under the window of clipboardOwner_, which
 * CheckCanDeliverRecord tests for without touching the clipboard.
 */
#include "platform/windows/windows_platform.h"

#include "common/errors.h"
#include "platform/windows/argument_text.h"
#include "platform/windows/message_box.h"
#include "platform/windows/page_file.h"

namespace fuzeki {

WindowsPlatform::WindowsPlatform(const std::vector<std::wstring>& arguments) {
  for (const std::wstring& argument : arguments) {
    arguments_.push_back(windows_platform::WideToArgument(argument));
  }
}

std::vector<std::string> WindowsPlatform::Arguments() { return arguments_; }

std::unique_ptr<ByteSource> WindowsPlatform::OpenPage(const std::string& path) {
  const std::optional<std::wstring> name = windows_platform::ArgumentToWide(path);
  // A path that does not convert back to wide text fails with the same exception type as a file
  // that cannot be opened.
  if (!name) {
    throw EInOutError("malformed page name");
  }
  return windows_platform::OpenPageFile(*name);
}

int WindowsPlatform::ShowMessageBox(std::string_view text, unsigned flags) {
  return windows_platform::ShowMessageBox(text, flags);
}

void WindowsPlatform::CheckCanDeliverRecord() {
  if (clipboardOwner_.window() == nullptr) throw EClipboardError("no window to own the clipboard");
}

void WindowsPlatform::DeliverRecord(std::string_view cp932) {
  windows_platform::PutTextOnClipboard(clipboardOwner_.window(), cp932,
                                       windows_platform::DefaultClipboardRetry());
}

void WindowsPlatform::ReportFailure(const FailureReason&) {}

}  // namespace fuzeki
