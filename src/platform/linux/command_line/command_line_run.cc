#include "platform/linux/command_line/command_line_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "common/box_texts.h"
#include "common/failure_text.h"
#include "platform/linux/command_line/page_file.h"
#include "platform/linux/command_line/record_output.h"
#include "platform/linux/cp932_iconv.h"
#include "platform/linux/dialogs/message_box.h"
#include "platform/linux/failure/delivery_failure.h"
#include "platform/linux/system/fd_io.h"
#include "platform/linux/system/session.h"
#include "run/run_main.h"

namespace fuzeki::linux_platform {
namespace {

constexpr std::string_view kStandardInputPage = "-";

std::string NoTerminalNote(MessageLanguage language) {
  return language == MessageLanguage::kJapanese
             ? "fuzeki: 質問に答えられる端末がないため、コメントは出力しません (-c か -n "
               "で事前に指定できます)\n"
             : "fuzeki: no terminal to answer the comment question: comments are left out "
               "(-c or -n answers it in advance)\n";
}

// Asks the comment question of a -o run on the terminal: on standard input
// when that is one, else on the terminal the program runs in, if any.
int AskOnTerminal(const Session& session, const std::string& text, unsigned flags) {
  if (session.inputIsTerminal) {
    return ShowTextBox(session, text, flags, true);
  }
  const UniqueFd terminal = OpenFile(session.terminalPath, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (!terminal.valid()) {
    WriteAll(session.errorFd, NoTerminalNote(session.language));
    return kIdNo;
  }
  Session onTerminal = session;
  onTerminal.inputFd = terminal.get();
  onTerminal.errorFd = terminal.get();
  return ShowTextBox(onTerminal, text, flags, true);
}

// The platform one run of the core sees when started with options: the
// pages as its arguments, "-" read from standard input, the question
// answered in advance (or, with a record target, on the terminal, and that
// answer kept in `comments` for the pages after), and with a record target
// the record written there instead of the clipboard, with no box shown: a
// failure is kept as a reason to print.
class DirectedPlatform final : public Platform {
 public:
  DirectedPlatform(Platform& system, std::vector<std::string> arguments, const Session& session,
                   std::optional<bool>& comments, RecordTarget target)
      : system_(system),
        arguments_(std::move(arguments)),
        session_(session),
        comments_(comments),
        target_(std::move(target)) {}

  const CodePageConverter& Converter() const override { return system_.Converter(); }

  std::vector<std::string> Arguments() override { return arguments_; }

  std::unique_ptr<ByteSource> OpenPage(const std::string& path) override {
    if (path == kStandardInputPage) {
      return OpenInputStream(session_.inputFd);
    }
    return system_.OpenPage(path);
  }

  int ShowMessageBox(std::string_view text, unsigned flags) override {
    if (IsQuestion(flags)) {
      if (!comments_ && target_) {
        comments_ = AskOnTerminal(session_, Cp932ToUtf8(text), flags) == kIdYes;
      }
      if (comments_) {
        return *comments_ ? kIdYes : kIdNo;
      }
      return system_.ShowMessageBox(text, flags);
    }
    if (!target_) {
      return system_.ShowMessageBox(text, flags);
    }
    return kIdOk;
  }

  // A record target needs no clipboard.
  void CheckCanDeliverRecord() override {
    if (!target_) {
      system_.CheckCanDeliverRecord();
    }
  }

  void DeliverRecord(std::string_view cp932) override {
    if (target_) {
      target_(cp932);
    } else {
      system_.DeliverRecord(cp932);
    }
  }

  // A record target has no confirmation box to name the game under.
  void ReportRecord(const GameSummary& game) override {
    if (!target_) {
      system_.ReportRecord(game);
    }
  }

  // With a record target the reason is kept for the page's line on standard
  // error; without, the system reports it as for a dropped page.
  void ReportFailure(const FailureReason& reason) override {
    if (!target_) {
      system_.ReportFailure(reason);
    } else {
      failure_ = reason;
    }
  }

  // Why the run failed, once it has reported it.
  const std::optional<FailureReason>& failure() const { return failure_; }

 private:
  Platform& system_;
  std::vector<std::string> arguments_;
  const Session& session_;
  std::optional<bool>& comments_;
  RecordTarget target_;  // empty: the clipboard
  std::optional<FailureReason> failure_;
};

// Whether the file `target` is the page itself, under any name (a link, a
// hard link): replacing it would destroy the page it is made from.
bool TargetIsPage(const std::string& target, const std::string& page, const Session& session) {
  struct stat targetStatus {};
  struct stat pageStatus {};
  if (::stat(target.c_str(), &targetStatus) != 0 || !S_ISREG(targetStatus.st_mode)) {
    return false;
  }
  const int found = page == kStandardInputPage ? ::fstat(session.inputFd, &pageStatus)
                                               : ::stat(page.c_str(), &pageStatus);
  return found == 0 && targetStatus.st_dev == pageStatus.st_dev &&
         targetStatus.st_ino == pageStatus.st_ino;
}

bool ReadsStandardInput(const CommandLine& line) {
  return std::ranges::find(line.pages, kStandardInputPage) != line.pages.end();
}

// Converts one page of a -o run; nothing when its record was delivered.
// `written` holds the files earlier pages of a directory run were given.
std::optional<FailureReason> ConvertPage(Platform& system, const CommandLine& line,
                                         const std::string& page, const Session& session,
                                         std::optional<bool>& comments,
                                         std::set<std::string>& written) {
  try {
    const std::string path = line.output == OutputKind::kDirectory
                                 ? DirectoryTargetPath(line.outputPath, page)
                                 : line.outputPath;
    if (line.output == OutputKind::kDirectory && !written.insert(path).second) {
      return DeliveryReason(DeliveryFailure::kSameTarget, path);
    }
    const bool toStandardOutput = line.output == OutputKind::kStandardOutput;
    if (!toStandardOutput && TargetIsPage(path, page, session)) {
      return DeliveryReason(DeliveryFailure::kTargetIsPage, path);
    }
    const FileEncoding encoding =
        line.output == OutputKind::kFileUtf8 ? FileEncoding::kUtf8 : FileEncoding::kCp932;
    DirectedPlatform platform(
        system, {page}, session, comments,
        toStandardOutput ? StreamTarget(session.outputFd) : FileTarget(path, encoding));
    if (RunMain(platform) == 0) {
      return std::nullopt;
    }
    return platform.failure().value_or(FailureReason{});
  } catch (...) {
    return ReasonOfCurrentFailure();
  }
}

int RunOutputPages(Platform& system, const CommandLine& line, const Session& session) {
  // Standard input read as a page cannot answer the question.
  Session asking = session;
  asking.inputIsTerminal = session.inputIsTerminal && !ReadsStandardInput(line);
  std::optional<bool> comments = line.comments;
  std::set<std::string> written;
  bool failed = false;
  // Every page is tried, whatever became of those before it.
  for (const std::string& page : line.pages) {
    if (const std::optional<FailureReason> reason =
            ConvertPage(system, line, page, asking, comments, written)) {
      failed = true;
      WriteAll(session.errorFd,
               "fuzeki: " + page + ": " + LinuxFailureText(*reason, session.language) + "\n");
    }
  }
  return failed ? 1 : 0;
}

}  // namespace

int RunCommandLine(Platform& system, const std::vector<std::string>& arguments,
                   const Session& session) {
  const CommandLine line = ParseCommandLine(arguments, PathKindOnDisk);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      return WriteAll(session.outputFd, HelpText(session.language)) ? 0 : 1;
    case CommandLine::Action::kVersion:
      return WriteAll(session.outputFd, VersionText()) ? 0 : 1;
    case CommandLine::Action::kUsageError:
      WriteAll(session.errorFd, UsageErrorText(*line.error, session.language));
      return 2;
    case CommandLine::Action::kConvert:
      break;
  }
  if (line.output != OutputKind::kClipboard) {
    return RunOutputPages(system, line, session);
  }
  if (!line.hasOptions && !ReadsStandardInput(line)) {
    return RunMain(system);  // the desktop's own way of starting the program
  }
  std::optional<bool> comments = line.comments;
  DirectedPlatform platform(system, line.pages, session, comments, {});
  return RunMain(platform);
}

}  // namespace fuzeki::linux_platform
