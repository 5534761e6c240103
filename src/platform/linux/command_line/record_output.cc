#include "platform/linux/command_line/record_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// Writes all of `bytes` into the existing `path` in place (devices, pipes).
void WriteInPlace(const std::string& path, std::string_view bytes) {
  UniqueFd file;
  do {
    file.Reset(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  } while (!file.valid() && errno == EINTR);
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

// The name of the file `path` stands for: where a symbolic link points, link
// after link, even when no file is there yet; `path` itself otherwise.
std::string FollowLinks(const std::string& path) {
  std::string name = path;
  // As many links as the system follows in one path.
  for (int links = 0; links < 40; ++links) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return name;
    }
    std::string link(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t size = ::readlink(name.c_str(), link.data(), link.size());
    if (size < 0 || static_cast<std::size_t>(size) >= link.size()) {
      return name;  // changed meanwhile: the name as it is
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

// A new file in the folder of the target, removed unless it was renamed
// over the target. Its name is short and fixed in length, so that a target
// of any length the system allows can be replaced, and hidden, so that a
// folder listing does not show it while it grows.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& folder) : path_(folder + "/.fuzeki-XXXXXX") {
    file_.Reset(::mkostemp(path_.data(), O_CLOEXEC));
    created_ = file_.valid();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    file_.Reset();
    if (created_ && !renamed_) {
      ::unlink(path_.c_str());
    }
  }

  bool created() const { return created_; }

  // Writes, gives the file `mode`, flushes it to the disk and closes it;
  // false with errno set when any of it fails.
  bool Fill(std::string_view bytes, mode_t mode) {
    if (!WriteAll(file_.get(), bytes) || ::fchmod(file_.get(), mode) != 0 ||
        ::fsync(file_.get()) != 0) {
      return false;
    }
    return file_.Close();
  }

  bool RenameTo(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      return false;
    }
    renamed_ = true;
    return true;
  }

 private:
  std::string path_;
  UniqueFd file_;
  bool created_ = false;
  bool renamed_ = false;
};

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

void FileTarget::Deliver(std::string_view cp932) {
  if (encoding_ == FileEncoding::kUtf8) {
    WriteFileWhole(path_, Cp932ToUtf8(cp932));
  } else {
    WriteFileWhole(path_, cp932);
  }
}

void StreamTarget::Deliver(std::string_view cp932) {
  if (!WriteAll(fd_, Cp932ToUtf8(cp932))) {
    throw EOutputError("standard output", errno);
  }
}

void WriteFileWhole(const std::string& path, std::string_view bytes) {
  if (path.empty()) {
    throw EOutputError(path, ENOENT);
  }
  // The file a link points to is replaced, not the link.
  const std::string target = FollowLinks(path);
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
  // An interrupt waits until the temporary file is gone (renamed or
  // removed): declared first, the watch goes last and only then lets the
  // signal end the program.
  InterruptWatch watch;
  // The new file is made and named in the target's folder: when that fails,
  // the folder is what stands in the way, even of a file that is writable.
  const std::string folder = FolderOf(target);
  TemporaryFile temporary(folder);
  if (!temporary.created()) {
    throw EOutputError(path, errno, folder);
  }
  if (!temporary.Fill(bytes, mode)) {
    throw EOutputError(path, errno);
  }
  // Interrupted: the user no longer wants the file replaced.
  if (watch.Caught()) {
    throw EOutputError(path, EINTR);
  }
  if (!temporary.RenameTo(target)) {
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
  for (const std::string_view suffix : {".html", ".htm"}) {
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
