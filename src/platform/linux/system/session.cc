/*
 * Takes a snapshot of the process's standard streams and environment into a Session; later changes
 * to the environment do not reach it.
 */
#include "platform/linux/system/session.h"

#include <unistd.h>

#include <cstdlib>

namespace fuzeki::linux_platform {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  // A std::string cannot be built from null, so unset and empty both become "", and HasX11() and
  // HasWayland() treat them alike.
  return value != nullptr ? value : "";
}

}  // namespace

MessageLanguage MessageLanguageOf(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value != nullptr && *value != '\0') {
      // The first non-empty value decides alone: LC_ALL=C with LANG=ja_JP.UTF-8 gives English.
      return std::string_view(value).starts_with("ja") ? MessageLanguage::kJapanese
                                                       : MessageLanguage::kEnglish;
    }
  }
  return MessageLanguage::kEnglish;
}

Session Session::OfThisProcess() {
  Session session;
  session.inputFd = STDIN_FILENO;
  session.outputFd = STDOUT_FILENO;
  session.errorFd = STDERR_FILENO;
  session.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  session.language =
      MessageLanguageOf(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  session.x11Display = Variable("DISPLAY");
  session.waylandDisplay = Variable("WAYLAND_DISPLAY");
  session.runtimeDir = Variable("XDG_RUNTIME_DIR");
  // Not read through Variable(), since unset and empty differ here: FindProgram takes an empty
  // path as the current directory.
  const char* path = std::getenv("PATH");
  // The same default search path the C library uses when PATH is unset.
  session.searchPath = path != nullptr ? path : "/bin:/usr/bin";
  return session;
}

}  // namespace fuzeki::linux_platform
