/*
 * Tests that write a record and then look at what the system holds: the bytes, the mode, the inode
 * and the names in a temporary folder. Most cases go through WriteFileWhole, by path, link,
 * device, FIFO or descriptor name; ReplacementFile, FileTarget, StreamTarget and
 * DirectoryTargetPath have cases of their own further down. The helpers at the top read the state
 * back with plain system calls, so a check does not lean on the code it checks. Umask, size limit
 * and signal handling belong to the whole process, so a case changes them inside a scoped object
 * or in a forked child. Where a child must stay alive, pipes fix the order of events between it
 * and the test.
 */
#include "platform/linux/command_line/record_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/failure/delivery_failure.h"
#include "platform/linux/test_support.h"

namespace fuzeki::linux_platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// "棋譜" and a CR LF, in CP932 and in UTF-8.
const std::string kRecordCp932 = "\x8A\xFB\x95\x88\r\n";
const std::string kRecordUtf8 = "棋譜\r\n";

// The directory iterator gives entries in no fixed order, so they are sorted to let callers
// compare with a literal list. Names that begin with a dot are included, which is how a forgotten
// temporary file shows up. Subfolders are listed but not entered.
std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Follows links, so for a link this is the mode of the file it ends at. The mask 07777 drops the
// file type and keeps the permission, set-id and sticky bits.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Runs `body` in a child process and gives its exit code; a child ended by
// a signal fails the test.
int ExitCodeInChild(const std::function<int()>& body) {
  // What the body does to signals, limits or standard descriptors stays in the child; the test
  // process keeps its own.
  const pid_t child = ::fork();
  if (child == 0) {
    // Stays 125 when the body throws, which keeps that case apart from the 126 and 127 some bodies
    // return themselves. The child leaves through _exit, so it runs neither the exit handlers nor
    // the rest of the tests it inherited.
    int code = 125;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  // An exit code lies between 0 and 255, so -1 cannot be mistaken for one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The errno value WriteFileWhole fails with, 0 when it succeeds.
int WriteError(const std::string& path, std::string_view bytes) {
  // Other exception types pass through: in a child they end as exit code 125, in the test itself
  // as a failure.
  try {
    WriteFileWhole(path, bytes);
    return 0;
  } catch (const EOutputError& e) {
    return e.error();
  }
}

// A file the test reaches through a descriptor it holds.
struct OpenFile {
  std::string path;
  UniqueFd fd;
};

OpenFile OpenWith(const std::string& path, const std::string& content, int flags) {
  WriteFile(path, content);
  // O_CLOEXEC closes the descriptor on exec but not on fork, so a forked child still holds it
  // under the same number. The content is written before the open, so the descriptor starts at
  // offset 0 with the text already there.
  OpenFile file{path, UniqueFd(::open(path.c_str(), flags | O_CLOEXEC))};
  EXPECT_TRUE(file.fd.valid()) << path;
  return file;
}

// An unchanged inode shows that a file was written in place; a rename over its name would bring
// another inode.
ino_t InodeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// What `fd` holds from its start, wherever it stands.
std::string ContentOf(int fd) {
  std::string content;
  char buffer[4096];
  ssize_t got;
  // pread leaves the file offset alone, so looking does not disturb where the next write goes. The
  // loop stops at the end of the file or at an error, and the descriptor must be open for reading.
  for (off_t at = 0; (got = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += got) {
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

// Sets the umask for the lifetime of the object.
class ScopedUmask {
 public:
  // umask can only be read by setting it, so the one call both installs the new mask and yields
  // the old one for the destructor.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(WriteFileWholeTest, NewFileHoldsTheBytesWithTheUsualMode) {
  TempDir dir;
  for (const mode_t mask : {022, 027, 077, 0}) {
    ScopedUmask umask(mask);
    // to_string prints decimal, so mask 022 gives record-18.kif. What counts is that the names
    // differ, which makes every round create a new file.
    const std::string path = dir / ("record-" + std::to_string(mask) + ".kif");
    WriteFileWhole(path, kRecordCp932);
    EXPECT_EQ(ReadFile(path), kRecordCp932);
    // A new file gets 0666 less the mask: 022 gives 0644, 027 gives 0640, 077 gives 0600 and 0
    // gives 0666.
    EXPECT_EQ(ModeOf(path), 0666 & ~mask) << "umask " << mask;
  }
}

TEST(WriteFileWholeTest, AnExistingFileKeepsItsPermissions) {
  TempDir dir;
  // With this mask a freshly made file could not be 0664 or 0755, so those rows pass only if the
  // mode is carried over from the old file.
  ScopedUmask umask(022);
  for (const mode_t mode : {0600, 0640, 0664, 0444, 0755}) {
    const std::string path = dir / ("record-" + std::to_string(mode) + ".kif");
    // Far longer than the 6 bytes of the record, so a write that failed to cut the old content
    // would leave a visible tail.
    WriteFile(path, std::string(10000, 'x'));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    WriteFileWhole(path, kRecordCp932);
    EXPECT_EQ(ReadFile(path), kRecordCp932);
    EXPECT_EQ(ModeOf(path), mode) << "mode " << std::oct << mode;
  }
  EXPECT_EQ(Names(dir).size(), 5u) << "no temporary file is left";
}

TEST(WriteFileWholeTest, LinksStayLinksAndTheFileTheyNameIsWritten) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  fs::create_directory(dir.path() / "links");
  WriteFile(dir / "real/record.kif", "old");
  // Differs from the mode a new file usually gets, so the check after the loop can tell whether
  // the mode survived being written through links.
  ASSERT_EQ(::chmod((dir / "real/record.kif").c_str(), 0600), 0);
  // Each link and the file it ends at.
  const struct {
    std::string link;
    // The text stored in the link. A relative one counts from the link's own folder, hence the
    // "../" in the rows under links/, while `file` counts from the temporary folder.
    std::string pointsTo;
    std::string file;
  } cases[] = {
      {"link.kif", "real/record.kif", "real/record.kif"},
      {"links/up.kif", "../real/record.kif", "real/record.kif"},
      {"links/chain.kif", "../link.kif", "real/record.kif"},
      {"absolute.kif", dir / "real/record.kif", "real/record.kif"},
      {"dangling.kif", "real/new.kif", "real/new.kif"},
      {"links/dangling.kif", "../real/new2.kif", "real/new2.kif"},
  };
  // The links are all made before the first write because chain.kif leads through link.kif. Making
  // a link does not need its target to exist, so the dangling rows work too.
  for (const auto& row : cases) {
    fs::create_symlink(row.pointsTo, dir.path() / row.link);
  }
  for (const auto& row : cases) {
    // Four rows end at real/record.kif; bytes that carry the link's name keep an earlier row's
    // write from passing for this one.
    const std::string bytes = "record through " + row.link;
    WriteFileWhole(dir / row.link, bytes);
    // A rename onto the link's own path would leave a regular file here, and the target would keep
    // its old bytes.
    EXPECT_TRUE(fs::is_symlink(dir.path() / row.link)) << row.link;
    EXPECT_EQ(fs::read_symlink(dir.path() / row.link), row.pointsTo) << row.link;
    EXPECT_EQ(ReadFile(dir / row.file), bytes) << row.link;
  }
  EXPECT_EQ(ModeOf(dir / "real/record.kif"), 0600u);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"absolute.kif", "dangling.kif", "link.kif",
                                                  "links", "real"}));
  // A loop of links names no file.
  fs::create_symlink("loop-b", dir.path() / "loop-a");
  // Following either link leads back to the other without end, which the system reports as ELOOP.
  fs::create_symlink("loop-a", dir.path() / "loop-b");
  try {
    WriteFileWhole(dir / "loop-a", kRecordCp932);
    ADD_FAILURE() << "a loop of links was written";
  } catch (const EOutputError& e) {
    EXPECT_EQ(e.error(), ELOOP);
  }
}

TEST(WriteFileWholeTest, NamesAsLongAsTheSystemAllows) {
  TempDir dir;
  // Linux file systems commonly allow 255 bytes in a name. A temporary name made by lengthening
  // the target's would go past that for these lengths, although the target itself is allowed.
  for (const std::size_t length : {248, 250, 255}) {
    const std::string path = dir / std::string(length, 'n');
    WriteFile(path, "old");
    WriteFileWhole(path, kRecordCp932);
    EXPECT_EQ(ReadFile(path), kRecordCp932) << length;
    // The write above replaces an existing file; this one makes a new file with a name of the same
    // length.
    WriteFileWhole(dir / std::string(length, 'm'), kRecordCp932);
  }
  // Three lengths with one 'n' and one 'm' name each make 6.
  EXPECT_EQ(Names(dir).size(), 6u) << "no temporary file is left";
  try {
    WriteFileWhole(dir / std::string(256, 'n'), kRecordCp932);
    ADD_FAILURE() << "a name of 256 bytes was written";
  } catch (const EOutputError& e) {
    EXPECT_EQ(e.error(), ENAMETOOLONG);
  }
}

TEST(WriteFileWholeTest, AHardLinkIsBrokenAndKeepsTheOldContent) {
  TempDir dir;
  WriteFile(dir / "record.kif", "old");
  fs::create_hard_link(dir.path() / "record.kif", dir.path() / "other.kif");
  // Both names share one inode. Putting a new file under record.kif changes that one directory
  // entry, and other.kif goes on naming the old inode with the old bytes.
  WriteFileWhole(dir / "record.kif", kRecordCp932);
  EXPECT_EQ(ReadFile(dir / "record.kif"), kRecordCp932);
  EXPECT_EQ(ReadFile(dir / "other.kif"), "old");
}

TEST(WriteFileWholeTest, DevicesAreWrittenInPlace) {
  WriteFileWhole("/dev/null", kRecordCp932);
  struct stat status {};
  ASSERT_EQ(::stat("/dev/null", &status), 0);
  // Tests run as root could really rename a file over the device, and then this would be a regular
  // file.
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "/dev/null is still the device";
}

TEST(WriteFileWholeTest, AFifoIsWrittenInPlace) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader is there, so the writer's open does not wait.
  UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  // Without O_NONBLOCK the reader's own open would wait for a writer, and the writer comes later
  // in this same thread.
  ASSERT_TRUE(reader.valid());
  WriteFileWhole(fifo, kRecordCp932);
  EXPECT_EQ(testing::ReadAvailable(reader.get()), kRecordCp932);
  struct stat status {};
  // lstat looks at the entry itself, so a link put in the FIFO's place would not pass.
  ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO is still the FIFO";
  EXPECT_EQ(Names(dir), std::vector<std::string>{"fifo"});
}

// The names of one of the program's descriptors: the record goes to the
// descriptor as it was opened, where it stands (appended when it appends),
// and the file behind it is neither replaced nor emptied.
TEST(WriteFileWholeTest, ADescriptorsNameWritesToTheDescriptorItself) {
  TempDir dir;
  // Functions rather than strings, because the descriptor's number is known only once a case below
  // has opened it.
  const std::vector<std::function<std::string(int)>> names = {
      [](int fd) { return "/dev/fd/" + std::to_string(fd); },
      [](int fd) { return "/proc/self/fd/" + std::to_string(fd); },
      [](int fd) { return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd); },
      [](int fd) { return "/dev/./fd/" + std::to_string(fd); },
      [&dir](int fd) {
        const std::string link = dir / ("link-" + std::to_string(fd) + ".kif");
        // Descriptor numbers are used again as the cases open and close files, so the link may
        // exist from an earlier one, and create_symlink fails on a name that is taken.
        fs::remove(link);
        fs::create_symlink("/dev/fd/" + std::to_string(fd), link);
        return link;
      },
      [&dir](int fd) {
        const std::string link = dir / ("proc-link-" + std::to_string(fd) + ".kif");
        fs::remove(link);
        fs::create_symlink("/proc/self/fd/" + std::to_string(fd), link);
        return link;
      },
  };
  for (std::size_t row = 0; row < names.size(); ++row) {
    const std::string tag = "name " + std::to_string(row);
    {
      // Three records appended to a file that holds text.
      OpenFile log = OpenWith(dir / "log.txt", "text\n", O_WRONLY | O_APPEND);
      const ino_t inode = InodeOf(log.path);
      const std::string name = names[row](log.fd.get());
      for (int i = 0; i < 3; ++i) {
        WriteFileWhole(name, kRecordCp932);
      }
      // The 5 bytes of text plus three records of 6 make 23. Emptying the file on the way would
      // lose "text", and replacing it would show in the inode below.
      EXPECT_EQ(ReadFile(log.path), "text\n" + kRecordCp932 + kRecordCp932 + kRecordCp932) << tag;
      EXPECT_EQ(InodeOf(log.path), inode) << tag << ": the file is the same file";
    }
    {
      // A descriptor that does not append writes where it stands.
      OpenFile file = OpenWith(dir / "offset.txt", "0123456789", O_WRONLY);
      // From offset 2 the 6 bytes of the record cover positions 2 to 7, so "01" before and "89"
      // after must survive.
      ASSERT_EQ(::lseek(file.fd.get(), 2, SEEK_SET), 2);
      WriteFileWhole(names[row](file.fd.get()), kRecordCp932);
      EXPECT_EQ(ReadFile(file.path), "01" + kRecordCp932 + "89") << tag;
    }
    {
      Pipe pipe = testing::OutputCollector();
      WriteFileWhole(names[row](pipe.write.get()), kRecordCp932);
      EXPECT_EQ(testing::ReadAvailable(pipe.read.get()), kRecordCp932) << tag;
    }
    {
      // A file removed meanwhile is still written through the descriptor,
      // and no file is made for the name /proc gives it.
      OpenFile gone = OpenWith(dir / "gone.txt", "text\n", O_RDWR | O_APPEND);
      // The link in /proc now reads as the old path with " (deleted)" added. Code that took this
      // for a path would create such a file, and the check of the names after the loop would find
      // it.
      ASSERT_EQ(::unlink(gone.path.c_str()), 0);
      WriteFileWhole(names[row](gone.fd.get()), kRecordCp932);
      // No name leads to the file any more, so it is read through the descriptor, which is why it
      // was opened O_RDWR.
      EXPECT_EQ(ContentOf(gone.fd.get()), "text\n" + kRecordCp932) << tag;
    }
  }
  for (const std::string& name : Names(dir)) {
    // Searching for "link-" covers both link-N.kif and proc-link-N.kif.
    EXPECT_TRUE(name == "log.txt" || name == "offset.txt" ||
                name.find("link-") != std::string::npos)
        << "left behind: " << name;
  }
  // A file named like a descriptor in an ordinary folder is a file.
  fs::create_directory(dir.path() / "fd");
  WriteFile(dir / "fd/1", "old");
  WriteFileWhole(dir / "fd/1", kRecordCp932);
  EXPECT_EQ(ReadFile(dir / "fd/1"), kRecordCp932);
}

// The standard names, in a child whose standard descriptors are the test's
// file: each appends to it.
TEST(WriteFileWholeTest, TheStandardNamesWriteToTheStandardDescriptors) {
  TempDir dir;
  const struct {
    const char* name;
    int fd;
  } cases[] = {{"/dev/stdout", 1}, {"/dev/stderr", 2}, {"/dev/stdin", 0}};
  for (const auto& c : cases) {
    const std::string log = dir / "log.txt";
    WriteFile(log, "text\n");
    // dup2 on a standard descriptor would redirect the test program's own output, so it happens in
    // a child.
    const int code = ExitCodeInChild([&] {
      const int fd = ::open(log.c_str(), O_RDWR | O_APPEND);
      if (fd < 0 || ::dup2(fd, c.fd) != c.fd) {
        return 126;
      }
      // Error numbers are positive, so the sum is 0 only when both writes succeed. Writing twice
      // shows that the second record follows the first.
      return WriteError(c.name, kRecordCp932) + WriteError(c.name, kRecordCp932);
    });
    EXPECT_EQ(code, 0) << c.name;
    EXPECT_EQ(ReadFile(log), "text\n" + kRecordCp932 + kRecordCp932) << c.name;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"log.txt"}) << c.name;
  }
}

// A descriptor of another process stands for the file it has open: that
// file is opened through /proc and written in place, as a shell's ">"
// writes it, never taken for the path /proc shows.
TEST(WriteFileWholeTest, AnotherProcesssDescriptorIsItsOpenFile) {
  TempDir dir;
  OpenFile gone = OpenWith(dir / "gone.txt", "text\n", O_RDWR | O_APPEND);
  ASSERT_EQ(::unlink(gone.path.c_str()), 0);
  Pipe pipe = testing::OutputCollector();
  // The other process: a child holding the same descriptors until told to go.
  Pipe hold = Pipe::Open();
  // The fork comes after the file and the pipes are open, so the child holds them under the same
  // numbers and the parent can build the child's /proc names from its own.
  const pid_t child = ::fork();
  if (child == 0) {
    // While the child kept a write end itself, its read below would not see the end of the pipe
    // and it would wait for ever.
    hold.write.Reset();
    char byte;
    while (::read(hold.read.get(), &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  hold.read.Reset();
  const std::string folder = "/proc/" + std::to_string(child) + "/fd/";
  EXPECT_EQ(WriteError(folder + std::to_string(gone.fd.get()), kRecordCp932), 0);
  // Opening through /proc makes a new opening of the file, which starts by emptying it. So "text"
  // is gone here, whereas the program's own descriptor in the test above appended to it.
  EXPECT_EQ(ContentOf(gone.fd.get()), kRecordCp932) << "emptied and written";
  EXPECT_EQ(WriteError(folder + std::to_string(pipe.write.get()), kRecordCp932), 0);
  EXPECT_EQ(testing::ReadAvailable(pipe.read.get()), kRecordCp932);
  // Closing the last write end ends the child's read, so this must come before waitpid or the two
  // would wait for each other.
  hold.write.Reset();
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(fs::is_empty(dir.path())) << Names(dir).front();
}

TEST(WriteFileWholeTest, FailuresNameTheTargetAndTheSystemError) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  WriteFile(dir / "file", "a file");
  struct Case {
    std::string path;
    int error;
    std::string folder;  // named when the file could not be made there
    DeliveryFailure failure;
  };
  // dup finds a free number and the close frees it again, which gives a number that stands for no
  // open descriptor.
  const int closed = ::dup(0);
  ::close(closed);
  // An error in reaching the folder names the folder: ENOENT when it is missing, ENOTDIR when a
  // file stands in its place. The other rows leave it empty. /dev/full opens normally and fails on
  // the write, with ENOSPC.
  const Case cases[] = {
      {"/dev/fd/" + std::to_string(closed), EBADF, "", DeliveryFailure::kRecordNotWritten},
      {dir / "missing/record.kif", ENOENT, dir / "missing", DeliveryFailure::kFolderNotWritten},
      {dir / "file/record.kif", ENOTDIR, dir / "file", DeliveryFailure::kFolderNotWritten},
      {dir / "folder", EISDIR, "", DeliveryFailure::kRecordNotWritten},
      {"", ENOENT, "", DeliveryFailure::kRecordNotWritten},
      {"/dev/full", ENOSPC, "", DeliveryFailure::kRecordNotWritten},
  };
  for (const Case& c : cases) {
    try {
      WriteFileWhole(c.path, kRecordCp932);
      ADD_FAILURE() << c.path << " was written";
    } catch (const EOutputError& e) {
      EXPECT_EQ(e.target(), c.path);
      EXPECT_EQ(e.error(), c.error) << c.path;
      EXPECT_EQ(e.folder(), c.folder) << c.path;
      EXPECT_EQ(DeliveryFailureOf(e.Reason()), c.failure) << c.path;
      // The reason shown to the user names the folder when that is the cause, otherwise the path
      // exactly as it was given.
      EXPECT_EQ(e.Reason().subject, c.folder.empty() ? c.path : c.folder);
    }
  }
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"file", "folder"}));
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

// A limit on the size of files makes the write stop half-way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a write fails with EFBIG instead
    rlimit limit = old_;
    // Only the soft limit goes down. An unprivileged process may raise it again up to the hard
    // limit, which the destructor relies on.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    // Comes after the limit is lifted, the reverse of the constructor, so there is no moment when
    // the limit holds and the signal could end the tests.
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

TEST(WriteFileWholeTest, AWriteThatStopsHalfWayLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir / "record.kif";
  WriteFile(path, "the old record");
  {
    // The block ends the limit before the checks. 100000 bytes cannot fit into 4096, so both
    // writes start and then fail, one over an old file and one for a new name.
    FileSizeLimit limit(4096);
    EXPECT_THROW(WriteFileWhole(path, std::string(100000, 'r')), EOutputError);
    EXPECT_THROW(WriteFileWhole(dir / "new.kif", std::string(100000, 'r')), EOutputError);
  }
  EXPECT_EQ(ReadFile(path), "the old record");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"record.kif"});
}

// Past a limit on the size of files the system sends SIGXFSZ, which ends
// the program unless ignored: the write must fail instead, leave nothing
// behind and give SIGXFSZ its handling back.
TEST(WriteFileWholeTest, AFileSizeLimitFailsTheWriteAndLeavesNothing) {
  TempDir dir;
  const std::string old = dir / "record.kif";
  WriteFile(old, "the old record");
  const std::string big(300000, 'r');
  const std::string log = dir / "log.txt";
  const std::vector<std::function<int()>> writes = {
      [&] { return WriteError(old, big); },
      [&] { return WriteError(dir / "new.kif", big); },
      [&] {
        // The third writer goes straight to an open descriptor. Its log stays in the folder with
        // whatever was written before the limit, so the end of the test expects its name and does
        // not look at its content.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        try {
          StreamTarget(fd)(big);
          return 0;
        } catch (const EOutputError& e) {
          return e.error();
        }
      },
  };
  for (std::size_t row = 0; row < writes.size(); ++row) {
    const int code = ExitCodeInChild([&] {
      // Unlike FileSizeLimit, the child leaves the signal at its default, so the code under test
      // has to keep it from ending the process.
      std::signal(SIGXFSZ, SIG_DFL);
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 100000;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 126;
      }
      const int error = writes[row]();
      // sigaction with a null new action only reports the handling in force, so asking does not
      // change the answer.
      struct sigaction after {};
      ::sigaction(SIGXFSZ, nullptr, &after);
      // 127 means the write did not put the default back; otherwise the child's exit code is the
      // error number itself.
      return after.sa_handler == SIG_DFL ? error : 127;
    });
    EXPECT_EQ(code, EFBIG) << "write " << row;
  }
  EXPECT_EQ(ReadFile(old), "the old record");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"log.txt", "record.kif"}));
}

TEST(ReplacementFileTest, IsGoneUnlessRenamedAndTakesTheTargetsPlaceWhole) {
  for (const auto kind :
       {ReplacementFile::Kind::kUnnamedWherePossible, ReplacementFile::Kind::kNamed}) {
    TempDir dir;
    WriteFile(dir / "record.kif", "old");
    {
      // Filled but not renamed, so the end of the block must remove it, whichever kind it is.
      ReplacementFile dropped(dir.path().string(), kind);
      ASSERT_TRUE(dropped.created());
      ASSERT_TRUE(dropped.Fill(kRecordCp932, 0644));
    }
    EXPECT_EQ(Names(dir), std::vector<std::string>{"record.kif"});
    ReplacementFile kept(dir.path().string(), kind);
    ASSERT_TRUE(kept.Fill(kRecordCp932, 0640));
    // The other kind may have a name or not, depending on the file system, so the name is checked
    // just for kNamed.
    if (kind == ReplacementFile::Kind::kNamed) {
      EXPECT_TRUE(kept.named());
      EXPECT_EQ(Names(dir).size(), 2u);
      // The list is sorted and '.' comes before 'r', so the temporary file stands ahead of
      // record.kif. rfind with position 0 tests for a prefix.
      EXPECT_EQ(Names(dir).front().rfind(".fuzeki-", 0), 0u) << Names(dir).front();
    }
    ASSERT_TRUE(kept.RenameTo(dir / "record.kif"));
    EXPECT_EQ(ReadFile(dir / "record.kif"), kRecordCp932);
    // The mode is the one given to Fill, not that of the file replaced.
    EXPECT_EQ(ModeOf(dir / "record.kif"), 0640u);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"record.kif"});
  }
}

// A run killed while the new file is filled leaves nothing: the file has no
// name in the folder until it is renamed over the target.
TEST(ReplacementFileTest, AKillBeforeTheRenameLeavesNothingBehind) {
  TempDir dir;
  // Where O_TMPFILE is refused, nothing can be filled without a name, so the promise tested here
  // cannot be made.
  if (!UniqueFd(::open(dir.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)).valid()) {
    GTEST_SKIP() << "the file system of " << dir.path() << " makes no unnamed files";
  }
  WriteFile(dir / "record.kif", "old");
  // Two pipes order the steps: `filled` tells the parent that the 8 MiB are written, and `hold`
  // keeps the child waiting with the file still open.
  Pipe filled = Pipe::Open();
  Pipe hold = Pipe::Open();
  const pid_t child = ::fork();
  if (child == 0) {
    filled.read.Reset();
    hold.write.Reset();
    ReplacementFile replacement(dir.path().string());
    const bool done = replacement.created() && replacement.Fill(std::string(8 << 20, 'r'), 0644);
    WriteAll(filled.write.get(), done ? "y" : "n");
    char byte;
    while (::read(hold.read.get(), &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  // With the parent's write end closed, a child that dies early ends the read below with 0 bytes,
  // and `state` stays '\0' instead of the test hanging.
  filled.write.Reset();
  hold.read.Reset();
  char state = '\0';
  while (::read(filled.read.get(), &state, 1) < 0 && errno == EINTR) {
  }
  // Taken while the child still holds the filled file, before the kill: a temporary name would be
  // visible now.
  const std::vector<std::string> whileFilled = Names(dir);
  ::kill(child, SIGKILL);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(state, 'y') << "the child filled its file";
  EXPECT_EQ(whileFilled, std::vector<std::string>{"record.kif"});
  EXPECT_EQ(Names(dir), std::vector<std::string>{"record.kif"});
  EXPECT_EQ(ReadFile(dir / "record.kif"), "old");
}

TEST(FileTargetTest, KifGetsTheBytesAndKifuGetsUtf8) {
  TempDir dir;
  FileTarget(dir / "a.kif", FileEncoding::kCp932)(kRecordCp932);
  // The input is CP932 for both targets; here the characters are converted and the CR LF is kept.
  FileTarget(dir / "a.kifu", FileEncoding::kUtf8)(kRecordCp932);
  EXPECT_EQ(ReadFile(dir / "a.kif"), kRecordCp932);
  EXPECT_EQ(ReadFile(dir / "a.kifu"), kRecordUtf8);
}

TEST(StreamTargetTest, WritesUtf8AndReportsAClosedReader) {
  Pipe pipe = testing::OutputCollector();
  StreamTarget(pipe.write.get())(kRecordCp932);
  EXPECT_EQ(testing::ReadAvailable(pipe.read.get()), kRecordUtf8);
  // Once the last read end is closed, a write to the pipe fails with EPIPE.
  pipe.read.Reset();
  try {
    StreamTarget(pipe.write.get())(kRecordCp932);  // SIGPIPE is ignored in the tests
    ADD_FAILURE() << "nobody reads the pipe";
  } catch (const EOutputError& e) {
    EXPECT_EQ(e.target(), "standard output");
    EXPECT_EQ(e.error(), EPIPE);
  }
}

TEST(DirectoryTargetPathTest, PageNameWithoutTheEndingABrowserSavedItUnder) {
  struct Case {
    const char* directory;
    const char* page;
    const char* expected;
  };
  // One saved-page ending is taken off, in any letter case, before .kif is added: game.html.html
  // keeps its inner .html. A name that is nothing but the ending stays whole, as .html.kif, and
  // endings not known, such as .txt or .xhtml, are kept.
  const Case cases[] = {
      {"out", "game.html", "out/game.kif"},
      {"out/", "game.html", "out/game.kif"},
      {"out", "pages/game.htm", "out/game.kif"},
      {"out", "/abs/pages/Game.HTML", "out/Game.kif"},
      {"out", "game.html.html", "out/game.html.kif"},
      {"out", "game.txt", "out/game.txt.kif"},
      {"out", "game", "out/game.kif"},
      {"out", ".html", "out/.html.kif"},
      {"out", "pages/", "out/pages.kif"},
      {"out", "棋譜.html", "out/棋譜.kif"},
      {"out", "game.mhtml", "out/game.kif"},
      {"out", "game.MHT", "out/game.kif"},
      {"out", "game.mht.html", "out/game.mht.kif"},
      {"out", "Game.WebArchive", "out/Game.kif"},
      {"out", "game.webarchive.htm", "out/game.webarchive.kif"},
      {"out", ".mhtml", "out/.mhtml.kif"},
      {"out", "game.xhtml", "out/game.xhtml.kif"},
      {"out", "game.mhtm", "out/game.mhtm.kif"},
      {"/", "a.html", "/a.kif"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryTargetPath(c.directory, c.page), c.expected) << c.directory << " " << c.page;
  }
}

}  // namespace
}  // namespace fuzeki::linux_platform
