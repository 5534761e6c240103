/*
 * Blocking reads and writes that go on after EINTR: one loop shortens its view until nothing is
 * left, the other takes single bytes up to a line end.
 */
#include "platform/linux/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace fuzeki::linux_platform {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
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
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    gotAny = true;
    if (byte == '\n') {
      break;
    }
    // Reading goes on past the limit: with `keep` 3, "abcdef\n" gives "abc".
    if (line.size() < keep) {
      line.push_back(byte);
    }
  }
  if (!gotAny) {
    return std::nullopt;
  }
  return line;
}

}  // namespace fuzeki::linux_platform
