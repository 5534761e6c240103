// The program as started from the command line: reads the options, then runs
// the unchanged core once for the clipboard, or once per page with -o, on a
// platform that directs the record to its file or to standard output.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/command_line.h"
#include "run/platform.h"

namespace fuzeki::linux_platform {

// The standard streams and the terminal the program was started with.
struct Console {
  int inputFd = 0;
  int outputFd = 1;
  int errorFd = 2;
  bool inputIsTerminal = false;
  // Where the question is asked with -o when standard input is no terminal.
  std::string terminalPath = "/dev/tty";
  MessageLanguage language = MessageLanguage::kEnglish;

  static Console OfThisProcess();
};

// Runs the program for `arguments` (those after the program's name) and
// returns the exit code: 0 when every record was delivered, 1 when a page
// failed (or the clipboard run failed), 2 for a wrong command line.
// `system` is the platform of the desktop session: a command line without
// options is handed to the core on it as it is.
int RunCommandLine(Platform& system, const std::vector<std::string>& arguments,
                   const Console& console);

}  // namespace fuzeki::linux_platform
