// SIGINT, SIGTERM and SIGHUP while the clipboard changes hands or a file is
// being replaced. Ended at once, the run could leave a clipboard program
// behind that takes the clipboard later, a clipboard emptied half-way, or a
// temporary file. While a watch lives, such a signal only ends the helper
// program being waited for, so that every wait returns at once; the run then
// puts the clipboard back as it was (or removes its temporary file), and the
// signal takes its course when the watch goes.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace fuzeki::linux_platform {

// The signals of `set` blocked in this thread for its lifetime.
class BlockedSignals {
 public:
  explicit BlockedSignals(const sigset_t& set) { ::pthread_sigmask(SIG_BLOCK, &set, &before_); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;
  ~BlockedSignals() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

  // The mask from before.
  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

class InterruptWatch {
 public:
  // What a signal ends of the program being waited for.
  enum class Reach {
    kGroup,   // it and everything it started (nothing of it is to stay)
    kLeader,  // the program itself: what it has started may already serve
              // the clipboard, and must stay should it end well meanwhile
  };

  // Catches the three signals, those that are not ignored. One watch at a time.
  InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  // Gives the signals their handling back; a signal caught meanwhile is then
  // raised again, which ends the process where it was not caught before.
  ~InterruptWatch();

  // The program `leader` (the leader of its own process group, not reaped
  // before Release()) is ended by a signal, as far as `reach` says; at once
  // when one has come already.
  void Guard(pid_t leader, Reach reach);
  // No program is ended any more.
  void Release();

  // Whether a signal has come.
  bool Caught() const;
};

}  // namespace fuzeki::linux_platform
