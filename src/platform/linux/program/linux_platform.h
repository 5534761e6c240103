// The Platform of the Linux program: command line, page file, message boxes
// on the terminal or the desktop, the CLIPBOARD selection, failure reasons on
// standard error, and iconv.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/clipboard/clipboard.h"
#include "platform/linux/cp932_iconv.h"
#include "platform/linux/system/session.h"
#include "run/platform.h"

namespace fuzeki {

class LinuxPlatform : public Platform {
 public:
  // `argv` as main() received it, in `session` (normally that of this
  // process); `timeouts` are the clipboard's (shorter in a build for tests).
  LinuxPlatform(int argc, const char* const* argv, linux_platform::Session session,
                linux_platform::ClipboardTimeouts timeouts = {});

  const CodePageConverter& Converter() const override { return converter_; }
  std::vector<std::string> Arguments() override;
  std::unique_ptr<ByteSource> OpenPage(const std::string& path) override;
  int ShowMessageBox(std::string_view text, unsigned flags) override;
  void CheckCanDeliverRecord() override;
  void DeliverRecord(std::string_view cp932) override;
  // The game, under the confirmation of a dialog.
  void ReportRecord(const GameSummary& game) override;
  // One line "fuzeki: <reason>" on standard error, where a launcher keeps it
  // in the user's journal, and the reason under the warning of a dialog.
  void ReportFailure(const FailureReason& reason) override;

 private:
  linux_platform::IconvConverter converter_;
  std::vector<std::string> arguments_;
  linux_platform::Session session_;
  linux_platform::Clipboard clipboard_;
  // What the next box shows under its text, UTF-8: set right before the
  // confirmation or a warning, taken by that box.
  std::string note_;
};

namespace linux_platform {

// The whole program: what main() does, with the clipboard's `timeouts`.
int RunProgram(int argc, char** argv, ClipboardTimeouts timeouts = {});

}  // namespace linux_platform
}  // namespace fuzeki
