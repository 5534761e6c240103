#include "platform/linux/clipboard/x11/x11_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/linux/clipboard/x11/xcb_display.h"
#include "platform/linux/system/interrupt_watch.h"
#include "platform/linux/system/system_message.h"

namespace fuzeki::linux_platform {
namespace {

using Clock = std::chrono::steady_clock;

// Every signal that can be held: all but those of a fault in the program
// itself.
sigset_t Holdable() {
  sigset_t all;
  ::sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    ::sigdelset(&all, fault);
  }
  return all;
}

// In the serving process: standard input, output and error on /dev/null (it
// holds no terminal or pipe of anyone), and no descriptor but `keep` (above
// those three) and `other` (moved above them when among them).
void DetachDescriptors(int keep, int& other) {
  if (other <= STDERR_FILENO) other = ::fcntl(other, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, fd);
  }
  const int low = std::min(keep, other);
  const int high = std::max(keep, other);
  if (low > 3) ::close_range(3, low - 1, 0);
  if (high > low + 1) ::close_range(low + 1, high - 1, 0);
  ::close_range(high + 1, ~0U, 0);
}

// Starts the serving process; true once it runs, false (with `why`) when it
// does not by `deadline`.
bool StartServingProcess(ClipboardOwner& owner, XcbDisplay& link, const sigset_t& signals,
                         Deadline deadline, std::string& why) {
  Pipe ready = Pipe::Open();
  if (!ready.read.valid()) {
    why = SystemMessage(errno);
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    int tell = ready.write.Release();
    DetachDescriptors(link.Descriptor(), tell);
    ::pthread_sigmask(SIG_SETMASK, &signals, nullptr);
    const char running = 1;
    const bool told = ::write(tell, &running, 1) == 1;
    ::close(tell);
    if (told) owner.Serve();
    ::_exit(0);
  }
  const int error = errno;
  ready.write.Reset();
  char running = 0;
  const bool runs = pid > 0 && WaitUntilReady(ready.read.get(), POLLIN, deadline) &&
                    ::read(ready.read.get(), &running, 1) == 1;
  if (!runs) {
    why = pid < 0 ? SystemMessage(error) : "it did not start in time";
    if (pid > 0) ::kill(pid, SIGKILL);
  }
  return runs;
}

}  // namespace

X11Clipboard::X11Clipboard(std::string display, std::chrono::milliseconds answer)
    : display_(std::move(display)), answer_(answer) {}

X11Clipboard::~X11Clipboard() = default;

std::optional<X11Failure> X11Clipboard::Open() {
  const Deadline deadline = Clock::now() + answer_;
  std::string why;
  link_ = XcbDisplay::Open(display_, deadline, why);
  if (!link_) return X11Failure{X11Failure::Kind::kNotAnswering, why};
  const std::optional<SelectionAtoms> atoms = SelectionAtoms::Intern(*link_, deadline);
  if (!atoms) {
    link_.reset();
    return X11Failure{X11Failure::Kind::kNotAnswering, "no answer in time"};
  }
  atoms_ = *atoms;
  window_ = link_->CreateWindow();
  return std::nullopt;
}

std::optional<X11Failure> X11Clipboard::Put(std::string_view text) {
  if (!link_ || link_->Broken())
    if (std::optional<X11Failure> failed = Open()) return failed;
  const X11Failure silent{X11Failure::Kind::kNotAnswering, "no answer in time"};
  ClipboardOwner owner(*link_, atoms_, window_, text);
  const std::optional<XTime> time = owner.ServerTime(Clock::now() + answer_);
  if (!time) return silent;
  const BlockedSignals held(Holdable());
  switch (owner.Take(*time, Clock::now() + answer_)) {
    case ClipboardOwner::Claim::kNoAnswer:
      return silent;
    case ClipboardOwner::Claim::kRefused:
      return X11Failure{X11Failure::Kind::kSelectionRefused, {}};
    case ClipboardOwner::Claim::kOwned:
      break;
  }
  std::string why;
  if (!StartServingProcess(owner, *link_, held.before(), Clock::now() + answer_, why))
    return X11Failure{X11Failure::Kind::kServingNotStarted, why};
  link_->LeaveToOtherProcess();
  link_.reset();
  return std::nullopt;
}

}  // namespace fuzeki::linux_platform
