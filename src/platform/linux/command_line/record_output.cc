#include "platform/linux/command_line/record_output.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "platform/linux/ascii.h"
#include "platform/linux/cp932_iconv.h"
#include "platform/linux/failure/delivery_failure.h"
#include "platform/linux/system/fd_io.h"
#include "platform/linux/system/interrupt_watch.h"
#include "platform/linux/system/system_message.h"

namespace fuzeki::linux_platform {
namespace {

mode_t CurrentUmask() {
  // The only way to read the umask is to set it; the program has one thread.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Ignores SIGXFSZ for its lifetime: past a limit on the size of files, a
// write then fails with EFBIG, and the run cleans up and says why.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    restore_ = ::sigaction(SIGXFSZ, &ignore, &before_) == 0;
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;
  ~FileSizeSignalIgnored() {
    if (restore_) ::sigaction(SIGXFSZ, &before_, nullptr);
  }

 private:
  struct sigaction before_ {};
  bool restore_ = false;
};

// Writes all of `bytes` into the existing `path` in place (devices, pipes).
// O_TRUNC empties only a regular file; the system ignores it for others.
void WriteInPlace(const std::string& path, std::string_view bytes) {
  UniqueFd file = OpenFile(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (!file.valid()) {
    throw EOutputError(path, errno);
  }
  if (!WriteAll(file.get(), bytes)) {
    const int error = errno;
    file.Reset();
    throw EOutputError(path, error);
  }
  if (!file.Close()) {
    throw EOutputError(path, errno);
  }
}

// The folder of the file `path`, as a user would name it.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The descriptor `text` names in a folder of descriptors: decimal digits
// as /proc writes them (no sign, no leading zero).
std::optional<int> DescriptorNumber(std::string_view text) {
  const char* end = text.data() + text.size();
  int number = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9' ||
      (text.size() > 1 && text.front() == '0') ||
      std::from_chars(text.data(), end, number) != std::from_chars_result{end, std::errc{}}) {
    return std::nullopt;
  }
  return number;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor of this process that `name` stands for: one of the
// standard names, or N in this process's folder of descriptors in /proc
// (however it is reached: /proc/self/fd, /dev/fd, /proc/PID/fd); nullopt
// for any other name.
std::optional<int> OwnDescriptorNamed(const std::string& name) {
  // Known by name too, so that they mean the same where /proc is missing.
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  const std::size_t slash = name.rfind('/');
  const std::optional<int> fd = DescriptorNumber(
      slash == std::string::npos ? name : std::string_view(name).substr(slash + 1));
  if (!fd) {
    return std::nullopt;
  }
  const std::string folder = FolderOf(name);
  if (folder == "/dev/fd" || folder == "/proc/self/fd") {
    return fd;
  }
  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode)) {
    return std::nullopt;
  }
  // A single thread: its own folder lists the process's descriptors too.
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat ownStatus {};
    if (::stat(own, &ownStatus) == 0 && SameFile(folderStatus, ownStatus)) {
      return fd;
    }
  }
  return std::nullopt;
}

// Whether the symbolic link `name` is one the kernel keeps in /proc. Such a
// link stands for an open file or a process's folder: it is reached by
// opening it, not by reading it as a path ("pipe:[123]", a removed file's
// "/x/log.txt (deleted)").
bool IsKernelLink(const std::string& name) {
  struct statfs system {};
  return ::statfs(FolderOf(name).c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// What a name given for a record stands for.
struct Destination {
  enum class Kind {
    kDescriptor,  // one of this process's descriptors, `fd`
    kOpenFile,    // a file reached through a link of the kernel: written in place
    kName,        // `name`, where a file is or is to be made
  };
  Kind kind;
  int fd = -1;
  std::string name;
};

// Follows the links of `path` one by one: the name where a symbolic link
// points, link after link, even when no file is there yet. A descriptor's
// name is recognised before its link is read.
Destination Resolve(const std::string& path) {
  std::string name = path;
  // As many links as the system follows in one path.
  for (int links = 0; links < 40; ++links) {
    if (const std::optional<int> fd = OwnDescriptorNamed(name)) {
      return {Destination::Kind::kDescriptor, *fd, {}};
    }
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return {Destination::Kind::kName, -1, std::move(name)};
    }
    if (IsKernelLink(name)) {
      return {Destination::Kind::kOpenFile, -1, std::move(name)};
    }
    std::string link(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t size = ::readlink(name.c_str(), link.data(), link.size());
    if (size < 0 || static_cast<std::size_t>(size) >= link.size()) {
      return {Destination::Kind::kName, -1, std::move(name)};  // changed meanwhile: as it is
    }
    link.resize(static_cast<std::size_t>(size));
    if (!link.starts_with('/') && name.find('/') != std::string::npos) {
      const std::string folder = FolderOf(name);
      link = (folder == "/" ? "" : folder) + "/" + link;
    }
    name = std::move(link);
  }
  throw EOutputError(path, ELOOP);
}

// The name /proc gives the descriptor `fd`.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

EOutputError::EOutputError(std::string target, int error, std::string folder)
    : Failure(
          folder.empty()
              ? DeliveryReason(DeliveryFailure::kRecordNotWritten, target, SystemMessage(error))
              : DeliveryReason(DeliveryFailure::kFolderNotWritten, folder, SystemMessage(error)),
          "cannot write '" + target + "': " + std::strerror(error)),
      target_(std::move(target)),
      error_(error),
      folder_(std::move(folder)) {}

RecordTarget FileTarget(std::string path, FileEncoding encoding) {
  return [path = std::move(path), encoding](std::string_view cp932) {
    if (encoding == FileEncoding::kUtf8) {
      WriteFileWhole(path, Cp932ToUtf8(cp932));
    } else {
      WriteFileWhole(path, cp932);
    }
  };
}

RecordTarget StreamTarget(int fd) {
  return [fd](std::string_view cp932) {
    FileSizeSignalIgnored fileSizeLimitFailsTheWrite;
    if (!WriteAll(fd, Cp932ToUtf8(cp932))) {
      throw EOutputError("standard output", errno);
    }
  };
}

ReplacementFile::ReplacementFile(const std::string& folder, Kind kind) : folder_(folder) {
  if (kind == Kind::kUnnamedWherePossible) {
    file_ = OpenFile(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file_.valid()) {
      // It is named through /proc; without it, it could never be named.
      if (::access(DescriptorPath(file_.get()).c_str(), F_OK) == 0) {
        return;
      }
      file_.Reset();
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return;  // the folder stands in the way, whatever the file
    }
    // Else the file system (or the kernel) has no unnamed files.
  }
  std::string path = folder + "/.fuzeki-XXXXXX";
  file_.Reset(::mkostemp(path.data(), O_CLOEXEC));
  if (file_.valid()) {
    path_ = std::move(path);
  }
}

ReplacementFile::~ReplacementFile() {
  file_.Reset();
  if (named() && !renamed_) {
    ::unlink(path_.c_str());
  }
}

bool ReplacementFile::Fill(std::string_view bytes, mode_t mode) {
  if (!WriteAll(file_.get(), bytes) || ::fchmod(file_.get(), mode) != 0 ||
      ::fsync(file_.get()) != 0) {
    return false;
  }
  // A named file is closed at once, so that an error the system reports
  // only then fails the write; an unnamed one is gone with its descriptor.
  return !named() || file_.Close();
}

bool ReplacementFile::Name() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The name need only be free: linkat never follows or replaces what a
  // name already holds, and another is tried then.
  std::mt19937_64 random(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::getpid()) << 32));
  const std::string descriptor = DescriptorPath(file_.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder_ + "/.fuzeki-";
    for (int i = 0; i < 6; ++i) {
      path += kLetters[random() % kLetters.size()];
    }
    if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      path_ = std::move(path);
      return file_.Close();
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

bool ReplacementFile::RenameTo(const std::string& target) {
  if (!named() && !Name()) {
    return false;
  }
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    return false;
  }
  renamed_ = true;
  return true;
}

void WriteFileWhole(const std::string& path, std::string_view bytes) {
  if (path.empty()) {
    throw EOutputError(path, ENOENT);
  }
  FileSizeSignalIgnored fileSizeLimitFailsTheWrite;
  const Destination destination = Resolve(path);
  switch (destination.kind) {
    case Destination::Kind::kDescriptor:
      if (!WriteAll(destination.fd, bytes)) {
        throw EOutputError(path, errno);
      }
      return;
    case Destination::Kind::kOpenFile:
      WriteInPlace(path, bytes);
      return;
    case Destination::Kind::kName:
      break;
  }
  // The file a link points to is replaced, not the link.
  const std::string& target = destination.name;
  // A file that is replaced keeps its permissions; a new one gets the usual.
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      throw EOutputError(path, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
      WriteInPlace(path, bytes);
      return;
    }
    mode = status.st_mode & 0777;
  }
  // An interrupt waits until the new file is gone (renamed or removed):
  // declared first, the watch goes last and only then lets the signal end
  // the program.
  InterruptWatch watch;
  // The new file is made and named in the target's folder: when that fails,
  // the folder is what stands in the way, even of a file that is writable.
  const std::string folder = FolderOf(target);
  ReplacementFile replacement(folder);
  if (!replacement.created()) {
    throw EOutputError(path, errno, folder);
  }
  if (!replacement.Fill(bytes, mode)) {
    throw EOutputError(path, errno);
  }
  // Interrupted: the user no longer wants the file replaced.
  if (watch.Caught()) {
    throw EOutputError(path, EINTR);
  }
  if (!replacement.RenameTo(target)) {
    throw EOutputError(path, errno, folder);
  }
}

std::string DirectoryTargetPath(const std::string& directory, const std::string& page) {
  std::string_view name = page;
  while (name.size() > 1 && name.ends_with('/')) {
    name.remove_suffix(1);
  }
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  for (const std::string_view suffix : {".html", ".htm", ".mhtml", ".mht", ".webarchive"}) {
    if (name.size() > suffix.size() && EndsWithIgnoringAsciiCase(name, suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  std::string result = directory;
  if (!result.empty() && !result.ends_with('/')) {
    result += '/';
  }
  result += name;
  result += ".kif";
  return result;
}

}  // namespace fuzeki::linux_platform
