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
  std::string x11Display;      // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string runtimeDir;      // XDG_RUNTIME_DIR, where Wayland sockets are
  std::string xauthority;      // the X authority file: XAUTHORITY, else ~/.Xauthority
  std::string searchPath;      // PATH, where helper programs are looked for

  bool HasX11() const { return !x11Display.empty(); }
  bool HasWayland() const { return !waylandDisplay.empty(); }
  bool HasDisplay() const { return HasX11() || HasWayland(); }

  // The session of this process: standard input and error, its environment.
  static Session OfThisProcess();
};

}  // namespace fuzeki::linux_platform
