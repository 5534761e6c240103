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

// `text` with the characters that start or end mark-up written as entities,
// for the tools that read their text as mark-up (Pango's or HTML).
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped.push_back(c);
    }
  }
  return escaped;
}

std::string TwoLines(std::string_view text, std::string_view note) {
  std::string lines(text);
  if (!note.empty()) lines.append("\n").append(note);
  return lines;
}

// What the question's buttons give back through xmessage's exit status; 0 and
// 1 are its own (a closed window, an error).
constexpr int kXmessageYes = 10;
constexpr int kXmessageNo = 11;

// The argument vector that shows the UTF-8 `text` as the box that `flags`
// describes, with the UTF-8 `note` as a second, smaller line under it (none
// when empty). Neither is ever read as markup, and zenity wraps neither. The
// question's buttons are labelled as the Windows program labels them, with
// the same access keys (Alt+Y, Alt+N) where the tool has them.
std::vector<std::string> DialogCommand(const Dialog& dialog, std::string_view text,
                                       std::string_view note, unsigned flags) {
  const bool question = IsQuestion(flags);
  const bool warning = (flags & kMbIconMask) == kMbIconWarning;
  const std::string caption(kCaption);
  switch (dialog.tool) {
    case DialogTool::kZenity: {
      const char* kind = question ? "--question" : warning ? "--warning" : "--info";
      // Unwrapped, the box is as wide as its longest line: Japanese text has
      // no blanks, and zenity would break it inside a word.
      std::vector<std::string> command = {dialog.program, kind, "--title=" + caption, "--no-wrap"};
      if (note.empty()) {
        command.insert(command.end(), {"--no-markup", "--text=" + std::string(text)});
      } else {
        command.push_back("--text=" + Escaped(text) + "\n<small>" + Escaped(note) + "</small>");
      }
      if (question) {
        command.insert(command.end(), {"--ok-label=はい(_Y)", "--cancel-label=いいえ(_N)"});
      }
      return command;
    }
    case DialogTool::kKdialog: {
      std::vector<std::string> command = {dialog.program, "--title", caption};
      if (question) {
        command.insert(command.end(), {"--yes-label", "はい(&Y)", "--no-label", "いいえ(&N)"});
      }
      const char* kind = question ? "--yesno" : warning ? "--sorry" : "--msgbox";
      // A text in <qt> is rich text to kdialog; any other is shown as it is.
      const std::string shown = note.empty()
                                    ? std::string(text)
                                    : "<qt><p style=\"white-space:pre\">" + Escaped(text) +
                                          "<br><small>" + Escaped(note) + "</small></p></qt>";
      command.insert(command.end(), {kind, shown});
      return command;
    }
    case DialogTool::kXmessage: {
      // Its widgets draw UTF-8 only in international mode, from a font set
      // of the X server's fonts for the locale's characters: the 18-pixel
      // fixed fonts where the server has them (xfonts-base has them for
      // Latin and Japanese text alike), else any.
      const std::string buttons = question ? "はい:" + std::to_string(kXmessageYes) +
                                                 ",いいえ:" + std::to_string(kXmessageNo)
                                           : std::string("OK:0");
      return {dialog.program,
              "-title",
              caption,
              "-center",
              "-xrm",
              "*international: true",
              "-xrm",
              "*fontSet: "
              "-*-fixed-medium-r-normal--18-*-*-*-*-*-*-*,-*-*-medium-r-normal--*-*-*-*-*-*-*-*,*",
              "-buttons",
              buttons,
              "-default",
              question ? "はい" : "OK",
              TwoLines(text, note)};
    }
    case DialogTool::kNotifySend:
      return {dialog.program, "--app-name=" + caption,
              warning ? "--icon=dialog-warning" : "--icon=dialog-information", caption,
              Escaped(TwoLines(text, note))};
  }
  return {};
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

std::string GameNote(const GameSummary& game, MessageLanguage language) {
  const bool ja = language == MessageLanguage::kJapanese;
  const std::string moves = std::to_string(game.moves);
  const std::string count = ja ? moves + "手" : moves + (game.moves == 1 ? " move" : " moves");
  if (game.sentePlayer.empty() && game.gotePlayer.empty()) return count;
  const auto name = [](const std::string& player, const char* side) {
    return player.empty() ? std::string(side) : Cp932ToUtf8(player);
  };
  const std::string players =
      name(game.sentePlayer, "先手") + (ja ? " 対 " : " vs ") + name(game.gotePlayer, "後手");
  return players + (ja ? "・" : ", ") + count;
}

std::optional<Dialog> FindDialog(const Session& session) {
  if (!session.HasDisplay()) return std::nullopt;
  struct Candidate {
    DialogTool tool;
    const char* name;
    bool x11Only;
  };
  constexpr Candidate kCandidates[] = {{DialogTool::kZenity, "zenity", false},
                                       {DialogTool::kKdialog, "kdialog", false},
                                       {DialogTool::kXmessage, "xmessage", true},
                                       {DialogTool::kNotifySend, "notify-send", false}};
  for (const Candidate& candidate : kCandidates) {
    if (candidate.x11Only && !session.HasX11()) continue;
    if (auto program = FindProgram(candidate.name, session.searchPath)) {
      return Dialog{candidate.tool, *program};
    }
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

int ShowMessageBox(const Session& session, std::string_view cp932, unsigned flags,
                   std::string_view note) {
  const std::string text = Cp932ToUtf8(cp932);
  if (session.inputIsTerminal) return ShowTextBox(session, text, flags, true);
  const bool question = IsQuestion(flags);
  const std::optional<Dialog> dialog = FindDialog(session);
  if (dialog && !(question && dialog->tool == DialogTool::kNotifySend)) {
    const ToolResult result = RunTool(DialogCommand(*dialog, text, note, flags));
    if (dialog->tool == DialogTool::kXmessage) {
      // The button's own status; a closed window or an error says nothing.
      if (question && result.ExitedWith(kXmessageYes)) return kIdYes;
      if (question && result.ExitedWith(kXmessageNo)) return kIdNo;
      if (!question && result.ExitedWith(0)) return kIdOk;
    } else {
      // Exit status 0 is OK or Yes (or a notification sent), 1 is No or a
      // closed window; anything else means the dialog never appeared.
      if (result.ExitedWith(0)) return question ? kIdYes : kIdOk;
      if (result.ExitedWith(1) && dialog->tool != DialogTool::kNotifySend) {
        return question ? kIdNo : kIdOk;
      }
    }
  }
  return ShowTextBox(session, text, flags, false);
}

}  // namespace fuzeki::linux_platform
