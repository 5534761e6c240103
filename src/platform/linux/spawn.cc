/*
 * Starts helper programs with posix_spawnp() and learns how they ended. RunTool does it in one
 * blocking call, while BackgroundTool splits the work: its constructor starts the program, Feed
 * hands over the input, ReadOutput passes on what it prints, and Complaint finds its first line of
 * errors. Ending only looks, without reaping, so the process id stays valid until the destructor
 * kills the group and reaps it. SIGPIPE has to be ignored in this process, or writing to a program
 * that is gone would end the run instead of giving EPIPE.
 */
#include "platform/linux/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "platform/linux/fd_io.h"

extern char** environ;

namespace fuzeki::linux_platform {
namespace {

// Closes its descriptor when it goes out of scope, so the early returns below leave no pipe end
// open; -1 is none.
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
  // For use only while nothing is held: a value stored through the pointer replaces the old one
  // without closing it.
  int* receive() { return &fd_; }

 private:
  int fd_ = -1;
};

// Destroys the actions only when their init succeeded; callers check ok() before adding to them.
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

// Our own SIGPIPE is ignored and others may be changed; a program we start
// gets default handling of all of them, with nothing blocked.
bool ResetSignals(Attributes& attributes, short flags) {
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  // The two flags make the signal set and the mask count; posix_spawn ignores both without them.
  // The caller's `flags` are added because setflags replaces the whole value.
  return posix_spawnattr_setsigdefault(attributes.get(), &defaults) == 0 &&
         posix_spawnattr_setsigmask(attributes.get(), &unblocked) == 0 &&
         posix_spawnattr_setflags(
             attributes.get(),
             static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | flags)) == 0;
}

// The pointers lead into the strings of `argv`, which must stay alive and unchanged until the
// program is started. The null at the end closes the vector, as exec requires.
std::vector<char*> ArgumentPointers(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  return args;
}

// With WNOHANG, waitid() leaves si_pid at 0 for a program still running, hence nullopt. Otherwise
// si_status is an exit status or a signal number, depending on si_code.
std::optional<ToolResult> ResultOf(const siginfo_t& info) {
  if (info.si_pid == 0) {
    return std::nullopt;
  }
  ToolResult result;
  if (info.si_code == CLD_EXITED) {
    result.ending = ToolResult::Ending::kExited;
  } else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
    result.ending = ToolResult::Ending::kSignaled;
  }
  result.code = info.si_status;
  return result;
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, std::optional<std::string_view> input) {
  ToolResult result;
  if (argv.empty()) {
    return result;
  }
  std::vector<char*> args = ArgumentPointers(argv);
  FileActions actions;
  Attributes attributes;
  if (!actions.ok() || !attributes.ok() || !ResetSignals(attributes, 0)) {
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
  // The actions run in the order they are added: standard output must be open before it is copied
  // to standard error.
  if (posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0) !=
          0 ||
      posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO) != 0) {
    return result;
  }

  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ) != 0) {
    return result;
  }
  // Our copy of the read end goes before the write. Were it still open, a tool that stopped
  // reading would not cause EPIPE, and a full pipe would block us for good.
  readEnd.Reset();
  if (input) {
    // A failed write does not end the call: the tool is still waited for, and its ending is
    // reported beside the flag.
    result.inputDelivered = WriteAll(writeEnd.get(), *input);
    // This is the tool's end of input; a tool that reads to the end would otherwise never finish,
    // nor would the wait below.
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

// A step that fails leaves its reason in startError_ and returns normally, so the destructor still
// runs and closes the descriptors stored in members by then.
BackgroundTool::BackgroundTool(const std::vector<std::string>& argv, Output output) {
  const auto fail = [this](const char* what, int error) {
    startError_ = std::string(what) + ": " + std::strerror(error);
  };
  if (argv.empty()) {
    fail("start", EINVAL);
    return;
  }
  std::vector<char*> args = ArgumentPointers(argv);
  FileActions actions;
  Attributes attributes;
  // In a session of its own the program leads a process group whose id is its pid, which is what
  // the destructor's kill of -pid_ relies on.
  if (!actions.ok() || !attributes.ok() || !ResetSignals(attributes, POSIX_SPAWN_SETSID)) {
    fail("posix_spawn", ENOMEM);
    return;
  }
  int inputEnds[2];
  if (::pipe2(inputEnds, O_CLOEXEC) != 0) {
    fail("pipe", errno);
    return;
  }
  Fd inputRead(inputEnds[0]);
  input_ = inputEnds[1];
  Fd outputWrite;
  if (output == Output::kPipe) {
    int outputEnds[2];
    if (::pipe2(outputEnds, O_CLOEXEC) != 0) {
      fail("pipe", errno);
      return;
    }
    output_ = outputEnds[0];
    *outputWrite.receive() = outputEnds[1];
  }
  // A file in memory, unlike a pipe, needs nobody reading it to keep the program from blocking,
  // and can still be read after the program has ended.
  errors_ = ::memfd_create("fuzeki-tool-errors", MFD_CLOEXEC);
  if (errors_ < 0) {
    fail("memfd_create", errno);
    return;
  }
  // These calls return the error number instead of setting errno, so the first one that is not 0
  // is carried down to the check.
  int status = posix_spawn_file_actions_adddup2(actions.get(), inputRead.get(), STDIN_FILENO);
  if (status == 0) {
    status = output == Output::kPipe
                 ? posix_spawn_file_actions_adddup2(actions.get(), outputWrite.get(), STDOUT_FILENO)
                 : posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null",
                                                    O_WRONLY, 0);
  }
  if (status == 0) {
    status = posix_spawn_file_actions_adddup2(actions.get(), errors_, STDERR_FILENO);
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Nothing we inherited (a launcher's pipe, say) is held open by a program
  // that may serve the clipboard for hours.
  if (status == 0) {
    // Added last, since the copies above still need their source descriptors open.
    status = posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
  }
#endif
  if (status != 0) {
    fail("posix_spawn", status);
    return;
  }
  pid_t pid = -1;
  status = posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ);
  if (status != 0) {
    startError_ = std::strerror(status);
    return;
  }
  pid_ = pid;
  // The flag sits on our ends alone. The program's ends are separate open file descriptions and go
  // on blocking, as programs expect of their standard streams.
  SetNonBlocking(input_);
  if (output_ >= 0) {
    SetNonBlocking(output_);
  }
}

BackgroundTool::~BackgroundTool() {
  for (const int fd : {input_, output_, errors_}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  // A kept program is neither killed nor waited for. The test of pid_ matters too: with 0, the
  // kill below would hit our own process group.
  if (pid_ <= 0 || kept_) {
    return;
  }
  // The group is ours: the program we started leads it and is not reaped
  // yet, so its id cannot have passed to anyone else.
  ::kill(-pid_, SIGKILL);
  int status;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

// The pipe moves from input_ into a local owner, so it is closed on every way out, which the
// program sees as the end of its input.
bool BackgroundTool::Feed(std::string_view input, Deadline deadline) {
  Fd pipe(input_);
  input_ = -1;
  while (!input.empty()) {
    const ssize_t written = ::write(pipe.get(), input.data(), input.size());
    if (written > 0) {
      input.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    // EAGAIN means the pipe is full, so the loop waits for room until the deadline.
    if ((written < 0 && errno != EAGAIN) || !WaitUntilReady(pipe.get(), POLLOUT, deadline)) {
      return false;  // EPIPE: it stopped reading
    }
  }
  // What is still in the pipe has not reached the program yet.
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    int unread = 0;
    if (::ioctl(pipe.get(), FIONREAD, &unread) != 0 || unread == 0) {
      return true;
    }
    // A program that has ended will not read the rest, so the wait stops without using up the
    // deadline.
    if (Ending() || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(pause);
    // The pauses run 100, 200, 400, 800 and then 1000 microseconds: short for a quick reader,
    // without spinning for a slow one.
    pause = std::min(pause * 2, std::chrono::microseconds(1000));
  }
}

// True means the end of the output was reached, with all write ends closed. On false, `take` may
// already have received part of it. The deadline is only looked at when the pipe is empty.
bool BackgroundTool::ReadOutput(const std::function<void(std::string_view)>& take,
                                Deadline deadline) {
  char buffer[65536];
  while (output_ >= 0) {
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got > 0) {
      take(std::string_view(buffer, static_cast<std::size_t>(got)));
    } else if (got == 0) {
      return true;
    } else if (errno == EAGAIN) {
      if (!WaitUntilReady(output_, POLLIN, deadline)) {
        return false;
      }
    } else if (errno != EINTR) {
      return false;
    }
  }
  return false;
}

std::optional<ToolResult> BackgroundTool::Ending() const {
  if (pid_ <= 0) {
    return ToolResult{};
  }
  siginfo_t info{};
  // WNOWAIT leaves the ended program unreaped, so the question can be asked again and the id
  // cannot pass to another process.
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return ToolResult{};  // its end cannot be known
  }
  return ResultOf(info);
}

std::optional<ToolResult> BackgroundTool::WaitForEnding(Deadline deadline) const {
  // A process descriptor becomes readable the moment the process ends; where
  // the system has none, a short sleep between two looks does.
  Fd process(pid_ > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)) : -1);
  for (;;) {
    if (std::optional<ToolResult> result = Ending()) {
      return result;
    }
    // Checked after Ending(), so that even a deadline already past gets one look.
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    if (process.get() >= 0) {
      // The result is not needed: the loop looks again whether the program ended or time ran out.
      WaitUntilReady(process.get(), POLLIN, deadline);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

std::string BackgroundTool::Complaint() const {
  if (errors_ < 0) {
    return {};
  }
  char buffer[4096];
  // The program writes through a copy of this descriptor, sharing its file position. pread()
  // leaves that position alone, where a seek back to 0 would make later messages overwrite earlier
  // ones.
  const ssize_t got = ::pread(errors_, buffer, sizeof buffer, 0);
  std::string_view text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  // The first line that says something.
  std::string line;
  // Lines left empty after trimming are passed over: "\n  \nbad name\n" gives "bad name".
  while (line.empty() && !text.empty()) {
    const std::size_t end = text.find('\n');
    for (const char c : text.substr(0, end)) {
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
      // become blanks.
      line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
    }
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return line;
}

// Entries are tried from left to right: "x" in "/a::/b" is looked for as /a/x, ./x and /b/x. A
// name with a slash is refused, as it would not be a search.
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
    // The check for a regular file is needed because directories usually pass X_OK as well.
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
