#include "platform/linux/program/linux_platform.h"

#include <csignal>
#include <utility>

#include "platform/linux/clipboard/clipboard.h"
#include "platform/linux/command_line/command_line_run.h"
#include "platform/linux/command_line/page_file.h"
#include "platform/linux/cp932_iconv.h"
#include "platform/linux/dialogs/message_box.h"
#include "platform/linux/failure/delivery_failure.h"
#include "platform/linux/system/fd_io.h"

namespace fuzeki {

LinuxPlatform::LinuxPlatform(int argc, const char* const* argv, linux_platform::Session session,
                             linux_platform::ClipboardTimeouts timeouts)
    : session_(std::move(session)), clipboard_(session_, timeouts) {
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

std::vector<std::string> LinuxPlatform::Arguments() { return arguments_; }

std::unique_ptr<ByteSource> LinuxPlatform::OpenPage(const std::string& path) {
  return linux_platform::OpenPageFile(path);
}

int LinuxPlatform::ShowMessageBox(std::string_view text, unsigned flags) {
  return linux_platform::ShowMessageBox(session_, text, flags, std::exchange(note_, {}));
}

void LinuxPlatform::ReportRecord(const GameSummary& game) {
  note_ = linux_platform::GameNote(game, session_.language);
}

void LinuxPlatform::CheckCanDeliverRecord() { clipboard_.Check(); }

void LinuxPlatform::DeliverRecord(std::string_view cp932) {
  // CR LF stays as it is: the clipboard gets the record's own line ends.
  clipboard_.Put(linux_platform::Cp932ToUtf8(cp932));
}

void LinuxPlatform::ReportFailure(const FailureReason& reason) {
  note_ = linux_platform::LinuxFailureText(reason, session_.language);
  std::string text = "fuzeki: " + note_ + "\n";
  // Started with no page or several, from a terminal most likely: where the
  // command line is explained.
  if (reason.kind == FailureKind::kNotOnePage) {
    text += session_.language == MessageLanguage::kJapanese
                ? "fuzeki: 使い方は 'fuzeki --help' で確認できます\n"
                : "fuzeki: 'fuzeki --help' shows how to use it\n";
  }
  linux_platform::WriteAll(session_.errorFd, text);
}

int linux_platform::RunProgram(int argc, char** argv, ClipboardTimeouts timeouts) {
  // A helper program that goes away early must give us a write error, not
  // end the run.
  std::signal(SIGPIPE, SIG_IGN);
  // Helper programs are waited for; an ignored SIGCHLD inherited from our
  // parent would have them reaped before we learn how they ended.
  std::signal(SIGCHLD, SIG_DFL);
  try {
    const auto session = Session::OfThisProcess();
    LinuxPlatform platform(argc, argv, session, timeouts);
    return RunCommandLine(platform, platform.Arguments(), session);
  } catch (...) {
    // Only a failure outside the run's own handlers gets here (no memory
    // before the run, a box that cannot be shown after it): a failed run.
    return 1;
  }
}

}  // namespace fuzeki
