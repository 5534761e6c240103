// What the program sees of the session it was started in: its standard
// streams and terminal, its message language and its desktop. Taken once
// from the process and handed to the command line, message box and
// clipboard code, so that tests can describe any session they like.
#pragma once

#include <string>

#include "common/failure_text.h"

namespace fuzeki::linux_platform {

// Japanese when the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty begins with "ja"; English otherwise. Null means unset.
MessageLanguage MessageLanguageOf(const char* lcAll, const char* lcMessages, const char* lang);

struct Session {
  int inputFd = 0;   // where answers are read from, and a page named "-"
  int outputFd = 1;  // where -o - writes records, and --help its text
  int errorFd = 2;   // where texts go without a dialog
  bool inputIsTerminal = false;
  // Where the question is asked with -o when standard input is no terminal.
  std::string terminalPath = "/dev/tty";
  MessageLanguage language = MessageLanguage::kEnglish;  // of the command line's texts
  std::string x11Display;                                // DISPLAY
  std::string waylandDisplay;                            // WAYLAND_DISPLAY
  std::string runtimeDir;  // XDG_RUNTIME_DIR, where Wayland sockets are
  std::string searchPath;  // PATH, where helper programs are looked for

  bool HasX11() const { return !x11Display.empty(); }
  bool HasWayland() const { return !waylandDisplay.empty(); }
  bool HasDisplay() const { return HasX11() || HasWayland(); }

  // The session of this process: its standard streams and environment.
  static Session OfThisProcess();
};

}  // namespace fuzeki::linux_platform
