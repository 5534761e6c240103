/*
 * Holds back SIGINT, SIGTERM and SIGHUP for the life of a watch. The handler notes the first
 * signal in `caught` and kills the program set by Guard; the destructor restores the old handling
 * and raises the noted signal again. This state is global, so two watches would overwrite each
 * other's.
 */
#include "platform/linux/system/interrupt_watch.h"

#include <errno.h>

#include <array>
#include <csignal>

namespace fuzeki::linux_platform {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// What the handler sees. Changed only with the signals blocked.
volatile sig_atomic_t caught = 0;
volatile sig_atomic_t leader = 0;
volatile sig_atomic_t wholeGroup = 0;

std::array<struct sigaction, kSignals.size()> before{};
std::array<bool, kSignals.size()> watched{};

void OnSignal(int signal) {
  // kill() may change errno, which the interrupted code might be about to read.
  const int savedErrno = errno;
  if (caught == 0) caught = signal;
  if (leader > 0) ::kill(wholeGroup != 0 ? -leader : leader, SIGKILL);
  errno = savedErrno;
}

// The watched signals, blocked while what the handler sees changes.
sigset_t Watched() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

InterruptWatch::InterruptWatch() {
  const BlockedSignals blocked(Watched());
  caught = 0;
  leader = 0;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  // No other signal can interrupt the handler between its steps.
  sigfillset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    // A signal ignored by whoever started us stays ignored.
    watched[i] = ::sigaction(kSignals[i], nullptr, &before[i]) == 0 &&
                 before[i].sa_handler != SIG_IGN && ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

InterruptWatch::~InterruptWatch() {
  int signal = 0;
  {
    const BlockedSignals blocked(Watched());
    leader = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (watched[i]) ::sigaction(kSignals[i], &before[i], nullptr);
    }
    signal = caught;
    caught = 0;
  }
  // Raised outside the block, once the old handling and mask are back.
  if (signal != 0) ::raise(signal);
}

void InterruptWatch::Guard(pid_t program, Reach reach) {
  const BlockedSignals blocked(Watched());
  wholeGroup = reach == Reach::kGroup ? 1 : 0;
  leader = program;
  // A signal that came before this call found no leader to kill, so that is made up for here.
  if (caught != 0 && program > 0) ::kill(reach == Reach::kGroup ? -program : program, SIGKILL);
}

void InterruptWatch::Release() {
  const BlockedSignals blocked(Watched());
  leader = 0;
}

bool InterruptWatch::Caught() const { return caught != 0; }

}  // namespace fuzeki::linux_platform
