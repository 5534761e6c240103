// fuzeki PAGE: the game record of a saved game page onto the clipboard;
// fuzeki [OPTIONS] PAGE...: see the command line's --help.
#include <csignal>

#include "platform/linux/command_line/command_line_run.h"
#include "platform/linux/program/linux_platform.h"

int main(int argc, char** argv) {
  // A helper program that goes away early must give us a write error, not
  // end the run.
  std::signal(SIGPIPE, SIG_IGN);
  // Helper programs are waited for; an ignored SIGCHLD inherited from our
  // parent would have them reaped before we learn how they ended.
  std::signal(SIGCHLD, SIG_DFL);
  try {
    const auto session = fuzeki::linux_platform::Session::OfThisProcess();
    fuzeki::LinuxPlatform platform(argc, argv, session);
    return fuzeki::linux_platform::RunCommandLine(platform, platform.Arguments(), session);
  } catch (...) {
    // Only a failure outside the run's own handlers gets here (no memory
    // before the run, a box that cannot be shown after it): a failed run.
    return 1;
  }
}
