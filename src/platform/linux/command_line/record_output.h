// Records written to files and to standard output (the command line's -o).
// Files are replaced whole or not at all.
#pragma once

#include <string>
#include <string_view>

#include "common/errors.h"

namespace fuzeki::linux_platform {

// A record could not be written. `target` names the file as the user gave it
// (or "standard output"); `error` is the errno value. `folder`, when given,
// is where the new file could not be made or named: the folder, not the
// file, is what the user must change.
class EOutputError : public Failure {
 public:
  EOutputError(std::string target, int error, std::string folder = {});
  const std::string& target() const { return target_; }
  int error() const { return error_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string target_;
  int error_;
  std::string folder_;
};

// Where one record goes.
class RecordTarget {
 public:
  virtual ~RecordTarget() = default;
  // Writes the CP932 record. Throws EOutputError.
  virtual void Deliver(std::string_view cp932) = 0;
};

enum class FileEncoding { kCp932, kUtf8 };

// A file, replaced by WriteFileWhole.
class FileTarget : public RecordTarget {
 public:
  FileTarget(std::string path, FileEncoding encoding)
      : path_(std::move(path)), encoding_(encoding) {}
  void Deliver(std::string_view cp932) override;

 private:
  std::string path_;
  FileEncoding encoding_;
};

// A descriptor (standard output), in UTF-8.
class StreamTarget : public RecordTarget {
 public:
  explicit StreamTarget(int fd) : fd_(fd) {}
  void Deliver(std::string_view cp932) override;

 private:
  int fd_;
};

// Replaces the file `path` with `bytes`, so that the file holds either its
// old content or all of the new one, never a part: the bytes go to a new
// file in the same folder, which is renamed over `path` once complete. An
// existing file's permissions are kept; a new file gets the mode a newly
// created file gets (0666 less the umask). A symbolic link is followed (the
// file it names is replaced or made, the link stays). A hard link is broken:
// the other names keep the old content. An existing target that is no
// regular file (a device such as /dev/null, a pipe) is written directly.
// SIGINT, SIGTERM and SIGHUP wait until the new file is renamed or removed.
// Throws EOutputError; nothing is left behind.
void WriteFileWhole(const std::string& path, std::string_view bytes);

// DIR/NAME.kif, NAME being the page's file name without a final ".html" or
// ".htm" (in any case).
std::string DirectoryTargetPath(const std::string& directory, const std::string& page);

}  // namespace fuzeki::linux_platform
