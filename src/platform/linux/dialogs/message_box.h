// Message boxes on Linux: a line on standard error (with the answer typed in
// the terminal) when started from a terminal; when started from the desktop,
// a zenity or kdialog dialog, else xmessage (which any X11 desktop has), else
// a notification for a box that asks nothing; and standard error again when
// no dialog can be shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure_text.h"
#include "common/game_record.h"
#include "platform/linux/system/session.h"

namespace fuzeki::linux_platform {

inline constexpr std::string_view kCaption = "Fuzeki";

// Whether the box that `flags` describes asks Yes or No.
bool IsQuestion(unsigned flags);

// "y" or "yes" in any case, or "はい" (UTF-8), with blanks (spaces, tabs,
// CR) around it. Every other answer ("n", "no", "いいえ", an empty line) is No.
bool IsYesAnswer(std::string_view line);

enum class DialogTool {
  kZenity,
  kKdialog,
  kXmessage,    // X11 only, and in one font: the note is a plain second line
  kNotifySend,  // a notification: it cannot ask, and a question goes to the text box
};

struct Dialog {
  DialogTool tool;
  std::string program;  // full name of the executable
};

// The dialog program to use in `session`: zenity, else kdialog, else
// xmessage under X11, else notify-send; none without a display.
std::optional<Dialog> FindDialog(const Session& session);

// The box as text on session.errorFd. A question is a prompt answered by one
// line from session.inputFd when `readAnswer`, else it is answered No.
int ShowTextBox(const Session& session, std::string_view text, unsigned flags, bool readAnswer);

// The note under the confirmation, in UTF-8: which game was copied, as
// "朝比奈 蒼 六段 対 久遠寺 灯 五段・42手" ("... vs ..., 42 moves" in English).
// A player the page does not name is 先手 or 後手; with neither named, the
// moves alone.
std::string GameNote(const GameSummary& game, MessageLanguage language);

// Shows the CP932 `text` as the box that `flags` describes and returns the
// button id: kIdOk for a box without a question, kIdYes or kIdNo for one. A
// dialog shows the UTF-8 `note` under the text (why a run failed, which game
// was copied); on standard error the note is left out, as the failure's
// reason has its own line there.
int ShowMessageBox(const Session& session, std::string_view cp932, unsigned flags,
                   std::string_view note = {});

}  // namespace fuzeki::linux_platform
