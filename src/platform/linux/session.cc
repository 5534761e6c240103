#include "platform/linux/session.h"

#include <unistd.h>

#include <cstdlib>

namespace fuzeki::linux_platform {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

Session Session::OfThisProcess() {
  Session session;
  session.inputFd = STDIN_FILENO;
  session.errorFd = STDERR_FILENO;
  session.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  session.x11 = IsSet("DISPLAY");
  session.wayland = IsSet("WAYLAND_DISPLAY");
  const char* path = std::getenv("PATH");
  // The same default search path the C library uses when PATH is unset.
  session.searchPath = path != nullptr ? path : "/bin:/usr/bin";
  return session;
}

}  // namespace fuzeki::linux_platform
