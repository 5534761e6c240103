/*
 * Fills a Session from the standard descriptors and the environment, where an unset variable reads
 * as empty and only PATH has a default.
 */
#include "platform/linux/session.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/linux/command_line.h"

namespace fuzeki::linux_platform {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

Session Session::OfThisProcess() {
  Session session;
  session.inputFd = STDIN_FILENO;
  session.outputFd = STDOUT_FILENO;
  session.errorFd = STDERR_FILENO;
  session.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  session.language = MessageLanguageOfThisProcess();
  session.x11Display = Variable("DISPLAY");
  session.waylandDisplay = Variable("WAYLAND_DISPLAY");
  session.runtimeDir = Variable("XDG_RUNTIME_DIR");
  session.xauthority = Variable("XAUTHORITY");
  // With HOME=/home/u this gives /home/u/.Xauthority; without HOME it stays empty.
  if (session.xauthority.empty() && !Variable("HOME").empty()) {
    session.xauthority = Variable("HOME") + "/.Xauthority";
  }
  // Variable() would hide whether PATH is unset or empty. An empty one is kept, and FindProgram()
  // then looks only in the current directory.
  const char* path = std::getenv("PATH");
  // The same default search path the C library uses when PATH is unset.
  session.searchPath = path != nullptr ? path : "/bin:/usr/bin";
  return session;
}

}  // namespace fuzeki::linux_platform
