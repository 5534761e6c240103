#include "platform/linux/system/spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "common/failure_text.h"
#include "platform/linux/system/fd_io.h"
#include "platform/linux/system/system_message.h"

namespace fuzeki::linux_platform {
namespace {

// How a program is set up before it runs. What is not asked for stays as
// the default: a descriptor of -1 stands for /dev/null.
struct ChildSetup {
  int input = -1;   // becomes its standard input
  int output = -1;  // becomes its standard output
  int errors = -1;  // becomes its standard error
  // A session of its own: no terminal's hang-up reaches it, and whatever it
  // starts is in its process group, not ours.
  bool newSession = false;
  // No descriptor of ours but its standard streams, close-on-exec or not (a
  // launcher's pipe, say).
  bool closeOthers = false;
  // Killed by the system the moment we end, however we end, so that it cannot
  // act for a run that has gone. What it starts itself does not inherit that.
  bool endsWithUs = false;
};

// A program started, or why not: the system's message, after the step that
// failed ("fork: ...") unless starting the program itself failed.
struct StartedChild {
  pid_t pid = -1;
  std::string error;
};

std::vector<char*> ArgumentPointers(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

std::optional<ToolResult> ResultOf(const siginfo_t& info) {
  if (info.si_pid == 0) return std::nullopt;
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

// A descriptor of the process `pid`, which becomes readable the moment the
// process ends; invalid where the system has none.
UniqueFd OpenProcess(pid_t pid) {
  return UniqueFd(pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1);
}

// Waits until `fd` is ready for `events`, the process of `process` (when
// valid) has ended, or `until` has come, whichever is first.
void WaitForEither(int fd, short events, const UniqueFd& process, Deadline until) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  if (left.count() <= 0) return;
  pollfd entries[] = {{fd, events, 0}, {process.get(), POLLIN, 0}};
  ::poll(entries, process.valid() ? 2 : 1,
         static_cast<int>(std::min<long long>(left.count(), 60000)));
}

// Shrinks the pipe whose writing end is `fd` to one page, which the system
// allows once what it holds fits in one. Such a pipe is ready for writing
// only when it is empty: its page is taken again only once it has been read
// to its end.
bool ShrinkToOnePage(int fd) {
  return ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(::sysconf(_SC_PAGESIZE))) >= 0;
}

// Starts argv[0] (looked up on PATH when it holds no slash) with `argv`, set
// up as `setup` says, with default handling of every signal we change and
// none blocked. The descriptors in `setup` stay ours. By fork and exec, not
// posix_spawn, which cannot ask for the signal at the parent's end: between
// fork and exec the child calls only what is safe there, with every signal
// blocked until its handling is the default; why exec failed comes back
// through a close-on-exec pipe.
StartedChild StartChild(const std::vector<std::string>& argv, const ChildSetup& setup) {
  StartedChild child;
  if (argv.empty()) {
    child.error = SystemError("start", EINVAL);
    return child;
  }
  std::vector<char*> args = ArgumentPointers(argv);
  Pipe report = Pipe::Open();
  if (!report.read.valid()) {
    child.error = SystemError("pipe", errno);
    return child;
  }
  const UniqueFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!devNull.valid()) {
    child.error = SystemError("/dev/null", errno);
    return child;
  }
  const pid_t parent = ::getpid();
  sigset_t all;
  sigset_t none;
  sigset_t old;
  sigfillset(&all);
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &all, &old);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const auto fail = [&report](int error) {
      [[maybe_unused]] const ssize_t ignored = ::write(report.write.get(), &error, sizeof error);
      ::_exit(127);
    };
    // Our own SIGPIPE is ignored and others may be changed.
    for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    if (setup.newSession && ::setsid() < 0) fail(errno);
    if (setup.endsWithUs) {
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
      if (::getppid() != parent) ::_exit(127);  // we ended before it was set
    }
    // Each standard stream is the descriptor given or /dev/null. The ones
    // given are close-on-exec, so the program holds no other copy of them.
    const int streams[] = {setup.input, setup.output, setup.errors};
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
      if (::dup2(streams[stream] >= 0 ? streams[stream] : devNull.get(), stream) < 0) fail(errno);
    }
    if (setup.closeOthers && ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvp(args[0], args.data());
    fail(errno);
  }
  const int forkError = errno;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) {
    child.error = SystemError("fork", forkError);
    return child;
  }
  report.write.Reset();
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report.read.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof error)) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.error = SystemMessage(error);
    return child;
  }
  child.pid = pid;
  return child;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv) {
  ToolResult result;
  const pid_t pid = StartChild(argv, {}).pid;
  if (pid <= 0) return result;
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) != 0) {
    if (errno != EINTR) return result;
  }
  return ResultOf(info).value_or(result);
}

BackgroundTool::BackgroundTool(const std::vector<std::string>& argv, Output output,
                               bool endsWithUs) {
  const auto fail = [this](const char* what, int error) { startError_ = SystemError(what, error); };
  Pipe input = Pipe::Open();
  if (!input.read.valid()) {
    fail("pipe", errno);
    return;
  }
  Pipe outputPipe;
  if (output == Output::kPipe) {
    outputPipe = Pipe::Open();
    if (!outputPipe.read.valid()) {
      fail("pipe", errno);
      return;
    }
  }
  errors_.Reset(::memfd_create("fuzeki-tool-errors", MFD_CLOEXEC));
  if (!errors_.valid()) {
    fail("memfd_create", errno);
    return;
  }
  // Nothing we inherited is held open by a program that may serve the
  // clipboard for hours.
  StartedChild child = StartChild(argv, {.input = input.read.get(),
                                         .output = outputPipe.write.get(),
                                         .errors = errors_.get(),
                                         .newSession = true,
                                         .closeOthers = true,
                                         .endsWithUs = endsWithUs});
  if (child.pid <= 0) {
    startError_ = std::move(child.error);
    return;
  }
  pid_ = child.pid;
  input_ = std::move(input.write);
  output_ = std::move(outputPipe.read);
  SetNonBlocking(input_.get());
  if (output_.valid()) SetNonBlocking(output_.get());
}

BackgroundTool::~BackgroundTool() {
  input_.Reset();
  output_.Reset();
  errors_.Reset();
  if (pid_ <= 0 || kept_) return;
  // The group is ours: the program we started leads it and is not reaped
  // yet, so its id cannot have passed to anyone else.
  ::kill(-pid_, SIGKILL);
  int status;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

bool BackgroundTool::Feed(std::string_view input, Deadline deadline) {
  const UniqueFd pipe = std::move(input_);
  while (!input.empty()) {
    const ssize_t written = ::write(pipe.get(), input.data(), input.size());
    if (written > 0) {
      input.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if ((written < 0 && errno != EAGAIN) || !WaitUntilReady(pipe.get(), POLLOUT, deadline)) {
      return false;  // EPIPE: it stopped reading
    }
  }
  // What is still in the pipe has not reached the program yet. Nothing says
  // when a pipe has been emptied, but a pipe of one page is ready for
  // writing only then: the wait is for that, or for the program's end. While
  // the pipe holds more than a page (a large record the program has only
  // begun to read), it cannot be shrunk and is ready for writing all along,
  // so it is looked at again every millisecond.
  const UniqueFd process = OpenProcess(pid_);
  bool onePage = false;
  for (;;) {
    int unread = 0;
    if (::ioctl(pipe.get(), FIONREAD, &unread) != 0 || unread == 0) return true;
    const auto now = std::chrono::steady_clock::now();
    if (Ending() || now >= deadline) return false;
    onePage = onePage || ShrinkToOnePage(pipe.get());
    if (onePage) {
      WaitForEither(pipe.get(), POLLOUT, process, deadline);
    } else {
      WaitForEither(pipe.get(), 0, process, std::min(deadline, now + std::chrono::milliseconds(1)));
    }
  }
}

bool BackgroundTool::ReadOutput(const std::function<void(std::string_view)>& take,
                                Deadline deadline) {
  char buffer[65536];
  while (output_.valid()) {
    const ssize_t got = ::read(output_.get(), buffer, sizeof buffer);
    if (got > 0) {
      take(std::string_view(buffer, static_cast<std::size_t>(got)));
    } else if (got == 0) {
      return true;
    } else if (errno == EAGAIN) {
      if (!WaitUntilReady(output_.get(), POLLIN, deadline)) return false;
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
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return ToolResult{};  // its end cannot be known
  }
  return ResultOf(info);
}

std::optional<ToolResult> BackgroundTool::WaitForEnding(Deadline deadline) const {
  // A process descriptor becomes readable the moment the process ends; where
  // the system has none, a short sleep between two looks does.
  const UniqueFd process = OpenProcess(pid_);
  for (;;) {
    if (std::optional<ToolResult> result = Ending()) return result;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (process.get() >= 0) {
      WaitUntilReady(process.get(), POLLIN, deadline);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

std::string BackgroundTool::Complaint() const {
  if (!errors_.valid()) {
    return {};
  }
  char buffer[4096];
  const ssize_t got = ::pread(errors_.get(), buffer, sizeof buffer, 0);
  std::string_view text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  // The first line that says something.
  std::string line;
  while (line.empty() && !text.empty()) {
    const std::size_t end = text.find('\n');
    line = OneLine(text.substr(0, end));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return line;
}

std::optional<std::string> FindProgram(std::string_view name, std::string_view searchPath) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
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
    if (colon == std::string_view::npos) return std::nullopt;
    searchPath.remove_prefix(colon + 1);
  }
}

}  // namespace fuzeki::linux_platform
