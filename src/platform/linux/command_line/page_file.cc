/*
 * Turns a path or an already open descriptor into a ByteSource that reads with plain system calls.
 * Both openers return the same class: one gives it the descriptor to own, the other only lends it
 * the number. A failed system call becomes an EInOutError with the system's message for its errno.
 */
#include "platform/linux/command_line/page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/errors.h"
#include "platform/linux/system/fd_io.h"
#include "platform/linux/system/system_message.h"

namespace fuzeki::linux_platform {
namespace {

std::string Describe(const char* what, const std::string& path, int error) {
  return SystemError(std::string(what) + " '" + path + "'", error);
}

class FileByteSource : public ByteSource {
 public:
  // Reads and owns `fd`.
  explicit FileByteSource(UniqueFd fd) : fd_(fd.get()), owner_(std::move(fd)) {}
  // Reads `fd`, which stays open.
  explicit FileByteSource(int fd) : fd_(fd) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    if (fd_ < 0) {
      throw EInOutError("read after close");
    }
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) {
        return static_cast<std::size_t>(got);
      }
      // A signal that arrives before any byte is read gives EINTR, and the loop reads again.
      if (const int error = errno; error != EINTR) {
        throw EInOutError(SystemError("read", error), {}, SystemMessage(error));
      }
    }
  }

  void Close() override {
    // Cleared first, so that a later Read throws even if the close fails or a lent descriptor is
    // still open.
    fd_ = -1;
    if (!owner_.Close()) {
      const int error = errno;
      throw EInOutError(SystemError("close", error), {}, SystemMessage(error));
    }
  }

 private:
  // Must stay declared before owner_: the owning constructor takes the number before the
  // descriptor is moved away.
  int fd_;
  UniqueFd owner_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenPageFile(const std::string& path) {
  // A C string ends at the first NUL, so "a.html\0x" would otherwise open "a.html".
  if (path.find('\0') != std::string::npos) {
    throw EInOutError("page name holds a NUL byte", path, SystemMessage(EINVAL));
  }
  UniqueFd fd = OpenFile(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (!fd.valid()) {
    const int error = errno;
    throw EInOutError(Describe("cannot open", path, error), path, SystemMessage(error));
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    const int error = errno;
    throw EInOutError(Describe("cannot examine", path, error), path, SystemMessage(error));
  }
  // Opening a directory read-only succeeds on Linux, so it is refused here instead of at the first
  // read.
  if (S_ISDIR(status.st_mode)) {
    throw EInOutError(Describe("cannot read", path, EISDIR), path, SystemMessage(EISDIR));
  }
  return std::make_unique<FileByteSource>(std::move(fd));
}

std::unique_ptr<ByteSource> OpenInputStream(int fd) { return std::make_unique<FileByteSource>(fd); }

}  // namespace fuzeki::linux_platform
