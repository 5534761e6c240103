// What the program sees of the desktop session it was started in. Taken once
// from the process and handed to the message box and clipboard code, so that
// tests can describe any session they like.
#pragma once

#include <string>

namespace fuzeki::linux_platform {

struct Session {
  int inputFd = 0;  // where answers are read from
  int errorFd = 2;  // where texts go without a dialog
  bool inputIsTerminal = false;
  bool x11 = false;        // DISPLAY is set and not empty
  bool wayland = false;    // WAYLAND_DISPLAY is set and not empty
  std::string searchPath;  // PATH, where helper programs are looked for

  bool HasDisplay() const { return x11 || wayland; }

  // The session of this process: standard input and error, its environment.
  static Session OfThisProcess();
};

}  // namespace fuzeki::linux_platform
