#include "platform/linux/command_line/record_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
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

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets the umask for the lifetime of the object.
class ScopedUmask {
 public:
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
    const std::string path = dir / ("record-" + std::to_string(mask) + ".kif");
    WriteFileWhole(path, kRecordCp932);
    EXPECT_EQ(ReadFile(path), kRecordCp932);
    EXPECT_EQ(ModeOf(path), 0666 & ~mask) << "umask " << mask;
  }
}

TEST(WriteFileWholeTest, AnExistingFileKeepsItsPermissions) {
  TempDir dir;
  ScopedUmask umask(022);
  for (const mode_t mode : {0600, 0640, 0664, 0444, 0755}) {
    const std::string path = dir / ("record-" + std::to_string(mode) + ".kif");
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
  ASSERT_EQ(::chmod((dir / "real/record.kif").c_str(), 0600), 0);
  // Each link and the file it ends at.
  const struct {
    std::string link;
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
  for (const auto& row : cases) {
    fs::create_symlink(row.pointsTo, dir.path() / row.link);
  }
  for (const auto& row : cases) {
    const std::string bytes = "record through " + row.link;
    WriteFileWhole(dir / row.link, bytes);
    EXPECT_TRUE(fs::is_symlink(dir.path() / row.link)) << row.link;
    EXPECT_EQ(fs::read_symlink(dir.path() / row.link), row.pointsTo) << row.link;
    EXPECT_EQ(ReadFile(dir / row.file), bytes) << row.link;
  }
  EXPECT_EQ(ModeOf(dir / "real/record.kif"), 0600u);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"absolute.kif", "dangling.kif", "link.kif",
                                                  "links", "real"}));
  // A loop of links names no file.
  fs::create_symlink("loop-b", dir.path() / "loop-a");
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
  for (const std::size_t length : {248, 250, 255}) {
    const std::string path = dir / std::string(length, 'n');
    WriteFile(path, "old");
    WriteFileWhole(path, kRecordCp932);
    EXPECT_EQ(ReadFile(path), kRecordCp932) << length;
    WriteFileWhole(dir / std::string(length, 'm'), kRecordCp932);
  }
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
  WriteFileWhole(dir / "record.kif", kRecordCp932);
  EXPECT_EQ(ReadFile(dir / "record.kif"), kRecordCp932);
  EXPECT_EQ(ReadFile(dir / "other.kif"), "old");
}

TEST(WriteFileWholeTest, DevicesAreWrittenInPlace) {
  WriteFileWhole("/dev/null", kRecordCp932);
  struct stat status {};
  ASSERT_EQ(::stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "/dev/null is still the device";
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
  const Case cases[] = {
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
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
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
    FileSizeLimit limit(4096);
    EXPECT_THROW(WriteFileWhole(path, std::string(100000, 'r')), EOutputError);
    EXPECT_THROW(WriteFileWhole(dir / "new.kif", std::string(100000, 'r')), EOutputError);
  }
  EXPECT_EQ(ReadFile(path), "the old record");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"record.kif"});
}

TEST(FileTargetTest, KifGetsTheBytesAndKifuGetsUtf8) {
  TempDir dir;
  FileTarget(dir / "a.kif", FileEncoding::kCp932).Deliver(kRecordCp932);
  FileTarget(dir / "a.kifu", FileEncoding::kUtf8).Deliver(kRecordCp932);
  EXPECT_EQ(ReadFile(dir / "a.kif"), kRecordCp932);
  EXPECT_EQ(ReadFile(dir / "a.kifu"), kRecordUtf8);
}

TEST(StreamTargetTest, WritesUtf8AndReportsAClosedReader) {
  Pipe pipe = testing::OutputCollector();
  StreamTarget(pipe.write.get()).Deliver(kRecordCp932);
  EXPECT_EQ(testing::ReadAvailable(pipe.read.get()), kRecordUtf8);
  pipe.read.Reset();
  try {
    StreamTarget(pipe.write.get()).Deliver(kRecordCp932);  // SIGPIPE is ignored in the tests
    ADD_FAILURE() << "nobody reads the pipe";
  } catch (const EOutputError& e) {
    EXPECT_EQ(e.target(), "standard output");
    EXPECT_EQ(e.error(), EPIPE);
  }
}

TEST(DirectoryTargetPathTest, PageNameWithoutItsHtmlEnding) {
  struct Case {
    const char* directory;
    const char* page;
    const char* expected;
  };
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
      {"/", "a.html", "/a.kif"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryTargetPath(c.directory, c.page), c.expected) << c.directory << " " << c.page;
  }
}

}  // namespace
}  // namespace fuzeki::linux_platform
