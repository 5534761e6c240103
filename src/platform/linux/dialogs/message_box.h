// Message boxes on Linux: a line on standard error (with the answer typed in
// the terminal) when started from a terminal, a zenity or kdialog dialog when
// started from the desktop, and standard error again when no dialog can be
// shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/system/session.h"

namespace fuzeki::linux_platform {

inline constexpr std::string_view kCaption = "Fuzeki";

// Whether the box that `flags` describes asks Yes or No.
bool IsQuestion(unsigned flags);

// "y" or "yes" in any case, or "はい" (UTF-8), with blanks (spaces, tabs,
// CR) around it. Every other answer ("n", "no", "いいえ", an empty line) is No.
bool IsYesAnswer(std::string_view line);

enum class DialogTool { kZenity, kKdialog };

struct Dialog {
  DialogTool tool;
  std::string program;  // full name of the executable
};

// The dialog program to use in `session`: zenity, else kdialog, and neither
// without a display.
std::optional<Dialog> FindDialog(const Session& session);

// The box as text on session.errorFd. A question is a prompt answered by one
// line from session.inputFd when `readAnswer`, else it is answered No.
int ShowTextBox(const Session& session, std::string_view text, unsigned flags, bool readAnswer);

// Shows the CP932 `text` as the box that `flags` describes and returns the
// button id: kIdOk for a box without a question, kIdYes or kIdNo for one.
int ShowMessageBox(const Session& session, std::string_view cp932, unsigned flags);

}  // namespace fuzeki::linux_platform
