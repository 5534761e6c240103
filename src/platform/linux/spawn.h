// Starting helper programs (dialog and clipboard tools). A program is always
// started from an argument vector, never through a shell; data reaches it
// through a pipe on its standard input, and whatever it prints goes to
// /dev/null so that nothing it leaves running holds our terminal or pipes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzeki::linux_platform {

struct ToolResult {
  enum class Ending {
    kNotStarted,  // no such program, it could not be started, or its end is unknown
    kExited,      // `code` holds its exit status
    kSignaled,    // killed by signal `code`
  };
  Ending ending = Ending::kNotStarted;
  int code = 0;
  // False when `input` could not be written completely (the program closed
  // its standard input early, ...).
  bool inputDelivered = true;

  bool ExitedWith(int status) const { return ending == Ending::kExited && code == status; }
};

// Runs argv[0] (looked up on PATH when it holds no slash) with `argv` and
// waits for it. With `input`, the program's standard input is a pipe that
// receives all of `input` and is then closed; without, it is /dev/null.
// Signal dispositions are reset to their defaults in the program.
ToolResult RunTool(const std::vector<std::string>& argv,
                   std::optional<std::string_view> input = std::nullopt);

// The full name of the executable `name` in the ':'-separated `searchPath`,
// or nothing. An empty entry of the path means the current directory.
std::optional<std::string> FindProgram(std::string_view name, std::string_view searchPath);

}  // namespace fuzeki::linux_platform
