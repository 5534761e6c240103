#include "platform/linux/clipboard/x11/x11_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

// The words the serving process and we say to each other, one byte each,
// over a socket pair (where a word to a process that has gone fails and
// raises nothing).
enum Word : char {
  kReady = 'r',    // it runs, detached, and waits for our word
  kTake = 't',     // to take the selection
  kOwned = 'o',    // the server names its window the owner
  kRefused = 'x',  // it names another one
  kLost = 'l',     // the connection broke first
  kServe = 's',    // the write counts: it serves the record
  kPutBack = 'p',  // it failed: the clipboard gets back what it held
};

bool Tell(int channel, Word word) {
  const char byte = word;
  return ::send(channel, &byte, 1, MSG_NOSIGNAL) == 1;
}

// The next word, or '\0' when the other side has gone; nothing when it says
// nothing by `deadline`.
std::optional<char> Hear(int channel, Deadline deadline) {
  if (!WaitUntilReady(channel, POLLIN, deadline)) return std::nullopt;
  char byte = 0;
  ssize_t got = 0;
  while ((got = ::recv(channel, &byte, 1, 0)) < 0 && errno == EINTR) {
  }
  return got == 1 ? byte : '\0';
}

// The serving process: detaches itself, takes the selection at our word and
// serves the record, or what the clipboard held when we say the write
// failed after all.
[[noreturn]] void ServeInChild(ClipboardOwner& owner, XcbDisplay& link, XTime time,
                               const HeldContent& held, int channel, const sigset_t& signals) {
  ::setsid();
  DetachDescriptors(link.Descriptor(), channel);
  ::pthread_sigmask(SIG_SETMASK, &signals, nullptr);
  if (!Tell(channel, kReady) || Hear(channel, Deadline::max()) != kTake) ::_exit(0);
  // However long the server takes: only its answer says whether the
  // selection is ours, and if it is, the clipboard must hold something.
  const ClipboardOwner::Claim claim = owner.Take(time, Deadline::max());
  Tell(channel, claim == ClipboardOwner::Claim::kOwned     ? kOwned
                : claim == ClipboardOwner::Claim::kRefused ? kRefused
                                                           : kLost);
  if (claim != ClipboardOwner::Claim::kOwned) ::_exit(0);
  // Our word, or our end (we are gone): then the write did not count.
  if (Hear(channel, Deadline::max()) != kServe) {
    // Nobody held the selection, or what it held could not be read: ending
    // leaves it to nobody.
    if (!held.owned || !held.text) ::_exit(0);
    owner.ServeInstead(*held.text);
  }
  ::close(channel);
  owner.Serve();
  ::_exit(0);
}

}  // namespace

X11Clipboard::X11Clipboard(std::string display, std::chrono::milliseconds answer,
                           std::function<pid_t()> fork)
    : display_(std::move(display)), answer_(answer), fork_(std::move(fork)) {}

X11Clipboard::~X11Clipboard() = default;

std::optional<X11Failure> X11Clipboard::Open() {
  const Deadline deadline = Clock::now() + answer_;
  std::string why;
  link_ = XcbDisplay::Open(display_, deadline, why);
  if (!link_) return X11Failure{X11Failure::Kind::kNotAnswering, why};
  const std::optional<SelectionAtoms> atoms = SelectionAtoms::Intern(*link_, deadline);
  if (!atoms) {
    const X11Failure failed = Unanswered();
    link_.reset();
    return failed;
  }
  atoms_ = *atoms;
  window_ = link_->CreateWindow();
  return std::nullopt;
}

X11Failure X11Clipboard::Unanswered() const {
  if (link_->Broken()) return X11Failure{X11Failure::Kind::kGone, {}};
  return X11Failure{X11Failure::Kind::kStoppedAnswering, {}};
}

std::optional<X11Failure> X11Clipboard::Put(std::string_view text) {
  if (!link_ || link_->Broken())
    if (std::optional<X11Failure> failed = Open()) return failed;
  ClipboardOwner owner(*link_, atoms_, window_, text);
  const std::optional<XTime> time = owner.ServerTime(Clock::now() + answer_);
  if (!time) return Unanswered();
  const std::optional<HeldContent> held =
      ReadClipboard(*link_, atoms_, window_, *time, Clock::now() + answer_);
  if (!held) return Unanswered();

  const BlockedSignals blocked(Holdable());
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return X11Failure{X11Failure::Kind::kServingNotStarted, SystemMessage(errno)};
  }
  const UniqueFd channel(ends[0]);
  UniqueFd theirs(ends[1]);
  const pid_t pid = fork_();
  if (pid == 0) ServeInChild(owner, *link_, *time, *held, theirs.Release(), blocked.before());
  if (pid < 0) return X11Failure{X11Failure::Kind::kServingNotStarted, SystemMessage(errno)};
  theirs.Reset();
  if (const std::optional<char> ready = Hear(channel.get(), Clock::now() + answer_);
      ready != kReady) {
    // It has not touched the connection or the selection: both are as they
    // were.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return X11Failure{X11Failure::Kind::kServingNotStarted,
                      ready ? "it ended" : "it did not start in time"};
  }
  // From our word on, the connection is the serving process's alone.
  const bool told = Tell(channel.get(), kTake);
  link_->LeaveToOtherProcess();
  link_.reset();
  if (!told) return X11Failure{X11Failure::Kind::kServingNotStarted, "it ended"};
  const std::optional<char> claim = Hear(channel.get(), Clock::now() + answer_);
  if (claim == kOwned && Tell(channel.get(), kServe)) return std::nullopt;
  if (claim == kRefused) return X11Failure{X11Failure::Kind::kSelectionRefused, {}};
  if (claim == kLost) return X11Failure{X11Failure::Kind::kGone, {}};
  if (!claim) {
    // Should the selection turn out to be ours, it puts back what it held.
    Tell(channel.get(), kPutBack);
    return X11Failure{X11Failure::Kind::kTakingUnconfirmed, {}};
  }
  return X11Failure{X11Failure::Kind::kServingNotStarted, "it ended"};
}

}  // namespace fuzeki::linux_platform
