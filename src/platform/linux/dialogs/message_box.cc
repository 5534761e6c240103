#include "platform/linux/dialogs/message_box.h"

#include "common/message_box.h"
#include "platform/linux/ascii.h"
#include "platform/linux/cp932_iconv.h"
#include "platform/linux/system/fd_io.h"
#include "platform/linux/system/spawn.h"

namespace fuzeki::linux_platform {
namespace {

// The question's buttons, as the Windows program labels them, with the
// same access keys (Alt+Y, Alt+N).
constexpr std::string_view kYesLabel = "はい(_Y)";
constexpr std::string_view kNoLabel = "いいえ(_N)";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string TextLine(std::string_view text) {
  std::string line(kCaption);
  line += ": ";
  line += text;
  return line;
}

// The argument vector that shows the UTF-8 `text` with the icon and buttons
// that `flags` asks for.
std::vector<std::string> DialogCommand(const Dialog& dialog, std::string_view text,
                                       unsigned flags) {
  const unsigned icon = flags & kMbIconMask;
  if (dialog.tool == DialogTool::kZenity) {
    std::string kind = "--info";
    if (IsQuestion(flags)) {
      kind = "--question";
    } else if (icon == kMbIconWarning) {
      kind = "--warning";
    }
    std::vector<std::string> command = {dialog.program, kind, "--title=" + std::string(kCaption),
                                        "--no-markup", "--text=" + std::string(text)};
    if (IsQuestion(flags)) {
      command.insert(command.end(), {"--ok-label=" + std::string(kYesLabel),
                                     "--cancel-label=" + std::string(kNoLabel)});
    }
    return command;
  }
  std::string kind = "--msgbox";
  if (IsQuestion(flags)) {
    kind = "--yesno";
  } else if (icon == kMbIconWarning) {
    kind = "--sorry";
  }
  if (IsQuestion(flags)) {
    return {dialog.program, "--title",  std::string(kCaption),
            "--yes-label",  "はい(&Y)", "--no-label",
            "いいえ(&N)",   kind,       std::string(text)};
  }
  return {dialog.program, "--title", std::string(kCaption), kind, std::string(text)};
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
