#include "platform/linux/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/linux/fd_io.h"

extern char** environ;

namespace fuzeki::linux_platform {
namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  int* receive() { return &fd_; }

 private:
  int fd_ = -1;
};

class FileActions {
 public:
  FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() {
    if (ok_) {
      posix_spawn_file_actions_destroy(&actions_);
    }
  }
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

class Attributes {
 public:
  Attributes() { ok_ = posix_spawnattr_init(&attributes_) == 0; }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  ~Attributes() {
    if (ok_) {
      posix_spawnattr_destroy(&attributes_);
    }
  }
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
  bool ok_ = false;
};

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, std::optional<std::string_view> input) {
  ToolResult result;
  if (argv.empty()) {
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);

  FileActions actions;
  Attributes attributes;
  if (!actions.ok() || !attributes.ok()) {
    return result;
  }
  // Our own SIGPIPE is ignored; the tool gets default handling of every
  // signal we may have changed.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGTERM);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  if (posix_spawnattr_setsigdefault(attributes.get(), &defaults) != 0 ||
      posix_spawnattr_setsigmask(attributes.get(), &unblocked) != 0 ||
      posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) !=
          0) {
    return result;
  }

  Fd readEnd;
  Fd writeEnd;
  if (input) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      return result;
    }
    *readEnd.receive() = ends[0];
    *writeEnd.receive() = ends[1];
    // The read end becomes the tool's standard input; both originals are
    // close-on-exec, so the tool holds no other end of the pipe.
    if (posix_spawn_file_actions_adddup2(actions.get(), readEnd.get(), STDIN_FILENO) != 0) {
      return result;
    }
  } else if (posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY,
                                              0) != 0) {
    return result;
  }
  if (posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0) !=
          0 ||
      posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO) != 0) {
    return result;
  }

  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ) != 0) {
    return result;
  }
  readEnd.Reset();
  if (input) {
    result.inputDelivered = WriteAll(writeEnd.get(), *input);
    writeEnd.Reset();
  }

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) {
    return result;
  }
  if (WIFEXITED(status)) {
    result.ending = ToolResult::Ending::kExited;
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.ending = ToolResult::Ending::kSignaled;
    result.code = WTERMSIG(status);
  }
  return result;
}

std::optional<std::string> FindProgram(std::string_view name, std::string_view searchPath) {
  if (name.empty() || name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  for (;;) {
    const std::size_t colon = searchPath.find(':');
    std::string_view directory = searchPath.substr(0, colon);
    std::string candidate = directory.empty() ? std::string(".") : std::string(directory);
    candidate += '/';
    candidate += name;
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) {
      return std::nullopt;
    }
    searchPath.remove_prefix(colon + 1);
  }
}

}  // namespace fuzeki::linux_platform
