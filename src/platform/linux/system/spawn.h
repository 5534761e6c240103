// Starting helper programs (dialog and clipboard tools). A program is always
// started from an argument vector, never through a shell, and every one is
// set up the same way: its standard streams are the descriptors it is given
// (or /dev/null), its signal handling is the default.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/system/fd_io.h"

namespace fuzeki::linux_platform {

struct ToolResult {
  enum class Ending {
    kNotStarted,  // no such program, it could not be started, or its end is unknown
    kExited,      // `code` holds its exit status
    kSignaled,    // killed by signal `code`
  };
  Ending ending = Ending::kNotStarted;
  int code = 0;

  bool ExitedWith(int status) const { return ending == Ending::kExited && code == status; }
};

// Runs argv[0] (looked up on PATH when it holds no slash) with `argv` and
// waits for it; its standard streams are /dev/null.
ToolResult RunTool(const std::vector<std::string>& argv);

// A clipboard program, which may have to outlive us: it runs in a session
// of its own (no terminal's hang-up reaches it, and whatever it starts is in
// its process group, not ours), its standard input a pipe for the record,
// its standard output /dev/null or a pipe to us, its standard error kept in
// an anonymous memory file (so that its complaint can be read, while it holds
// no terminal or pipe of anyone), and no other descriptor of ours. Unless
// Keep() is called, the whole group is killed when the object goes.
class BackgroundTool {
 public:
  enum class Output { kDiscard, kPipe };

  // Starts argv[0] (a full name) with `argv`. started() tells whether it ran.
  // With `endsWithUs`, it is killed when we end before Keep() (see ChildSetup).
  BackgroundTool(const std::vector<std::string>& argv, Output output, bool endsWithUs = false);
  BackgroundTool(const BackgroundTool&) = delete;
  BackgroundTool& operator=(const BackgroundTool&) = delete;
  ~BackgroundTool();

  bool started() const { return pid_ > 0; }
  // Why it did not start: the system's message.
  const std::string& startError() const { return startError_; }
  pid_t pid() const { return pid_; }

  // Writes all of `input` to its standard input, waits until it has read
  // every byte, and closes that. False when it stops reading, ends, or has
  // not read everything by `deadline`.
  bool Feed(std::string_view input, Deadline deadline);

  // Hands its standard output (Output::kPipe) to `take` as it comes, to its
  // end. False when that does not come by `deadline`, or reading fails.
  bool ReadOutput(const std::function<void(std::string_view)>& take, Deadline deadline);

  // How the program we started has ended, if it has. It is left unreaped,
  // so that its process id (its group's too) stays its own.
  std::optional<ToolResult> Ending() const;
  std::optional<ToolResult> WaitForEnding(Deadline deadline) const;

  // The first line it wrote to standard error, control bytes made blanks.
  std::string Complaint() const;

  // Lets it run on after us.
  void Keep() { kept_ = true; }

 private:
  pid_t pid_ = -1;
  std::string startError_;
  UniqueFd input_;
  UniqueFd output_;
  UniqueFd errors_;
  bool kept_ = false;
};

// The full name of the executable `name` in the ':'-separated `searchPath`,
// or nothing. An empty entry of the path means the current directory.
std::optional<std::string> FindProgram(std::string_view name, std::string_view searchPath);

}  // namespace fuzeki::linux_platform
