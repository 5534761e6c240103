// Records written to files and to standard output (the command line's -o).
// Files are replaced whole or not at all.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "platform/linux/system/fd_io.h"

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

// Where one record goes: called with the CP932 record, it writes it there.
// Throws EOutputError.
using RecordTarget = std::function<void(std::string_view cp932)>;

enum class FileEncoding { kCp932, kUtf8 };

// A file, replaced by WriteFileWhole, in `encoding`.
RecordTarget FileTarget(std::string path, FileEncoding encoding);

// A descriptor (standard output), in UTF-8.
RecordTarget StreamTarget(int fd);

// Replaces the file `path` with `bytes`, so that the file holds either its
// old content or all of the new one, never a part: the bytes go to a new
// file in the same folder (a ReplacementFile), which is renamed over `path`
// once complete. An existing file's permissions are kept; a new file gets
// the mode a newly created file gets (0666 less the umask). A symbolic link
// is followed (the file it names is replaced or made, the link stays). A
// hard link is broken: the other names keep the old content.
//
// A name that stands for one of the program's own descriptors (/dev/stdout,
// /dev/stderr, /dev/stdin, /dev/fd/N, /proc/self/fd/N, or a link to one) is
// written to that descriptor as it was inherited, at its offset or appended
// as it appends: what the descriptor holds is the caller's open file, not a
// name to replace. An existing target that is no regular file (a device
// such as /dev/null, a pipe, another process's descriptor in /proc) is
// opened and written in place.
//
// SIGINT, SIGTERM and SIGHUP wait until the new file is renamed or removed;
// SIGXFSZ is ignored while the bytes are written, so that a limit on the
// size of files makes the write fail (EFBIG) instead of ending the program.
// Throws EOutputError; nothing is left behind.
void WriteFileWhole(const std::string& path, std::string_view bytes);

// The new content of a file, made in the folder of the file it is to
// replace and removed unless renamed over it. Where the file system can
// make a file without a name (O_TMPFILE), it has none until RenameTo names
// it, so that a run killed while it is filled leaves nothing behind;
// elsewhere, or with kNamed, it is a hidden ".fuzeki-XXXXXX" from the start.
// Temporary names are short and fixed in length, so that a target of any
// length the system allows can be replaced.
class ReplacementFile {
 public:
  enum class Kind { kUnnamedWherePossible, kNamed };

  explicit ReplacementFile(const std::string& folder, Kind kind = Kind::kUnnamedWherePossible);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  // False with errno set when no file could be made in the folder.
  bool created() const { return file_.valid() || !path_.empty(); }
  // Whether the file has a name in the folder yet.
  bool named() const { return !path_.empty(); }

  // Writes the bytes, gives the file `mode` and flushes it to the disk; false
  // with errno set when any of it fails.
  bool Fill(std::string_view bytes, mode_t mode);

  // Puts the file in place of `target` in one step; false with errno set
  // when it cannot be named there.
  bool RenameTo(const std::string& target);

 private:
  // Gives the unnamed file a temporary name and closes it.
  bool Name();

  std::string folder_;
  std::string path_;  // its name in the folder, once it has one
  UniqueFd file_;
  bool renamed_ = false;
};

// DIR/NAME.kif, NAME being the page's file name without a final ".html",
// ".htm", ".mhtml", ".mht" or ".webarchive" (in any case): the names
// browsers save pages under.
std::string DirectoryTargetPath(const std::string& directory, const std::string& page);

}  // namespace fuzeki::linux_platform
