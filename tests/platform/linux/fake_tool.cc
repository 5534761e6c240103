// Stands in for zenity and kdialog in the tests, and for the clipboard
// programs where only their presence counts. What it
// does is set by the environment the test gives it:
//   FAKE_TOOL_DIR     writes there "args" (each argument followed by NUL),
//                     "input" (all of its standard input), "outputs" (where its
//                     standard output and error lead, one per line) and
//                     "sigpipe" ("default" or "changed")
//   FAKE_TOOL_SIGNAL  when set, kills itself with that signal number
//   FAKE_TOOL_EXIT    exit status (0 when unset)
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::string LinkTarget(const char* link) {
  char buffer[4096];
  const ssize_t length = ::readlink(link, buffer, sizeof buffer);
  return length < 0 ? std::string("?") : std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

int main(int argc, char** argv) {
  std::cin >> std::noskipws;
  const std::string input(std::istreambuf_iterator<char>(std::cin),
                          std::istreambuf_iterator<char>{});
  if (const char* dir = std::getenv("FAKE_TOOL_DIR")) {
    const std::string base(dir);
    std::ofstream args(base + "/args", std::ios::binary);
    for (int i = 0; i < argc; ++i) {
      args << argv[i] << '\0';
    }
    std::ofstream(base + "/input", std::ios::binary) << input;
    std::ofstream(base + "/outputs") << LinkTarget("/proc/self/fd/1") << '\n'
                                     << LinkTarget("/proc/self/fd/2") << '\n';
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    std::ofstream(base + "/sigpipe") << (action.sa_handler == SIG_DFL ? "default" : "changed");
  }
  if (const char* signal = std::getenv("FAKE_TOOL_SIGNAL")) {
    ::signal(std::atoi(signal), SIG_DFL);
    ::raise(std::atoi(signal));
  }
  const char* status = std::getenv("FAKE_TOOL_EXIT");
  return status != nullptr ? std::atoi(status) : 0;
}
