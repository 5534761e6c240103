// Owning file descriptors, and small blocking helpers on them.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fuzeki::linux_platform {

// The one owner of a file descriptor: closes it when it goes. -1 is none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held, if any, and takes `fd`.
  void Reset(int fd = -1);
  // Closes the descriptor now; false with errno set when close() reports an
  // error. An interrupted close has still released the descriptor on Linux,
  // so it counts as closed and is not retried.
  bool Close();

 private:
  int fd_ = -1;
};

// open() of `path`, going on after interrupted calls; invalid (errno set)
// when it fails.
UniqueFd OpenFile(const std::string& path, int flags, mode_t mode = 0);

// Both ends of a new pipe, close-on-exec; invalid ends (errno set) when no
// pipe could be made.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
  static Pipe Open();
};

// A point in time that waits on helper programs and displays must not pass.
using Deadline = std::chrono::steady_clock::time_point;

// "what: " and the system's message for the errno value `error`.
std::string SystemError(std::string_view what, int error);

// Waits until `fd` is ready for `events` (as poll() takes them), going on
// after interrupted calls. False when `deadline` comes first.
bool WaitUntilReady(int fd, short events, Deadline deadline);

// A new socket connected to `address` by `deadline`, numbered above the
// standard streams (started with one closed, a connection must not take its
// place, which a child fills with /dev/null). Invalid when that fails, with
// `error` the errno value, ETIMEDOUT when the deadline came first.
UniqueFd ConnectSocket(const sockaddr* address, socklen_t length, Deadline deadline, int& error);

// Writes all of `data` to `fd`, going on after interrupted calls. False when
// a write fails.
bool WriteAll(int fd, std::string_view data);

// Reads one line from `fd` one byte at a time, so that nothing after the line
// is consumed. The line ends at LF (not part of the result) or at the end of
// the input; nothing at all before the end (or a read error) gives nullopt.
// Only the first `keep` bytes of a long line are returned; the rest of it is
// read and dropped.
std::optional<std::string> ReadLine(int fd, std::size_t keep = 256);

}  // namespace fuzeki::linux_platform
