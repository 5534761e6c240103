#include "platform/linux/dialogs/message_box.h"

#include "common/message_box.h"
#include "platform/linux/ascii.h"
#include "platform/linux/cp932_iconv.h"
#include "platform/linux/system/fd_io.h"
#include "platform/linux/system/spawn.h"

namespace fuzeki::linux_platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string TextLine(std::string_view text) {
  std::string line(kCaption);
  line += ": ";
  line += text;
  return line;
}

// The argument vector that shows the UTF-8 `text` with the icon and buttons
// that `flags` asks for. The question's buttons are labelled as the Windows
// program labels them, with the same access keys (Alt+Y, Alt+N).
std::vector<std::string> DialogCommand(const Dialog& dialog, std::string_view text,
                                       unsigned flags) {
  const bool question = IsQuestion(flags);
  const bool warning = (flags & kMbIconMask) == kMbIconWarning;
  const std::string caption(kCaption);
  if (dialog.tool == DialogTool::kZenity) {
    const char* kind = question ? "--question" : warning ? "--warning" : "--info";
    std::vector<std::string> command = {dialog.program, kind, "--title=" + caption, "--no-markup",
                                        "--text=" + std::string(text)};
    if (question) {
      command.insert(command.end(), {"--ok-label=はい(_Y)", "--cancel-label=いいえ(_N)"});
    }
    return command;
  }
  std::vector<std::string> command = {dialog.program, "--title", caption};
  if (question) {
    command.insert(command.end(), {"--yes-label", "はい(&Y)", "--no-label", "いいえ(&N)"});
  }
  const char* kind = question ? "--yesno" : warning ? "--sorry" : "--msgbox";
  command.insert(command.end(), {kind, std::string(text)});
  return command;
}

}  // namespace

bool IsQuestion(unsigned flags) { return (flags & kMbButtonMask) == kMbYesNo; }

bool IsYesAnswer(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  std::string lower;
  for (const char c : line) lower.push_back(AsciiLower(c));
  return lower == "y" || lower == "yes" || lower == "\xE3\x81\xAF\xE3\x81\x84";  // はい
}

std::optional<Dialog> FindDialog(const Session& session) {
  if (!session.HasDisplay()) return std::nullopt;
  if (auto zenity = FindProgram("zenity", session.searchPath)) {
    return Dialog{DialogTool::kZenity, *zenity};
  }
  if (auto kdialog = FindProgram("kdialog", session.searchPath)) {
    return Dialog{DialogTool::kKdialog, *kdialog};
  }
  return std::nullopt;
}

int ShowTextBox(const Session& session, std::string_view text, unsigned flags, bool readAnswer) {
  std::string line = TextLine(text);
  if (!IsQuestion(flags)) {
    line += '\n';
    WriteAll(session.errorFd, line);
    return kIdOk;
  }
  line += " [y/N] ";
  if (!readAnswer) {
    // Nobody can answer: say which answer was taken.
    line += "no\n";
    WriteAll(session.errorFd, line);
    return kIdNo;
  }
  WriteAll(session.errorFd, line);
  const std::optional<std::string> answer = ReadLine(session.inputFd);
  if (!answer) {
    WriteAll(session.errorFd, "\n");  // end of input: finish the prompt's line
    return kIdNo;
  }
  return IsYesAnswer(*answer) ? kIdYes : kIdNo;
}

int ShowMessageBox(const Session& session, std::string_view cp932, unsigned flags) {
  const std::string text = Cp932ToUtf8(cp932);
  if (session.inputIsTerminal) return ShowTextBox(session, text, flags, true);
  if (const std::optional<Dialog> dialog = FindDialog(session)) {
    const ToolResult result = RunTool(DialogCommand(*dialog, text, flags));
    // Exit status 0 is OK or Yes, 1 is No or a closed window; anything else
    // means the dialog never appeared.
    if (result.ExitedWith(0)) return IsQuestion(flags) ? kIdYes : kIdOk;
    if (result.ExitedWith(1)) return IsQuestion(flags) ? kIdNo : kIdOk;
  }
  return ShowTextBox(session, text, flags, false);
}

}  // namespace fuzeki::linux_platform
