/*
 * Gives descriptors one owner and bounds waits by a Deadline. ConnectSocket builds on both: it
 * starts a non-blocking connect, lets WaitUntilReady sit out the rest, and hands back an owned
 * socket or an error number. Failures are reported through errno or `error`, so callers must read
 * errno before another call changes it.
 */
#include "platform/linux/system/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/system/system_message.h"

namespace fuzeki::linux_platform {

void UniqueFd::Reset(int fd) {
  // Handing in the number already held must not close it, or the owner would keep a dead
  // descriptor.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

bool UniqueFd::Close() {
  const int fd = Release();
  return fd < 0 || ::close(fd) == 0 || errno == EINTR;
}

UniqueFd OpenFile(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

Pipe Pipe::Open() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return {};
  }
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

std::string SystemError(std::string_view what, int error) {
  std::string text(what);
  text += ": ";
  text += SystemMessage(error);
  return text;
}

bool WaitUntilReady(int fd, short events, Deadline deadline) {
  for (;;) {
    // Rounded up, so 0.3 ms left still waits 1 ms instead of counting as over.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    // One poll lasts 60000 ms at most, which keeps a distant deadline within int; the loop then
    // works out what is left.
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (ready > 0) {
      return true;  // ready, or an error or hang-up the next call will meet
    }
    if (ready < 0 && errno != EINTR) return false;
  }
}

UniqueFd ConnectSocket(const sockaddr* address, socklen_t length, Deadline deadline, int& error) {
  UniqueFd fd(::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.valid() && fd.get() <= STDERR_FILENO) {
    // The copy shares the non-blocking state, but close-on-exec belongs to each descriptor and is
    // asked for again.
    fd = UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  }
  error = fd.valid() ? 0 : errno;
  if (error == 0 && ::connect(fd.get(), address, length) != 0) {
    error = errno;
    if (error == EINPROGRESS || error == EAGAIN) {
      socklen_t size = sizeof error;
      if (!WaitUntilReady(fd.get(), POLLOUT, deadline)) {
        // Writable only means that connecting is over; SO_ERROR below tells how, with 0 for
        // success.
        error = ETIMEDOUT;
      } else if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
      }
    }
  }
  if (error != 0) fd.Reset();
  return fd;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::string> ReadLine(int fd, std::size_t keep) {
  std::string line;
  bool gotAny = false;
  for (;;) {
    char byte;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    gotAny = true;
    if (byte == '\n') break;
    if (line.size() < keep) line.push_back(byte);
  }
  if (!gotAny) return std::nullopt;
  return line;
}

}  // namespace fuzeki::linux_platform
