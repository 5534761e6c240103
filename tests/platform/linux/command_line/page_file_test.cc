/*
 * Checks that a page file is read back byte for byte and that a path which cannot serve as a page
 * ends in EInOutError. Each test makes its files in a TempDir of its own and opens them with
 * OpenPageFile; the source returned is read until Read gives 0, then closed, after which it can no
 * longer be read.
 */
#include "platform/linux/command_line/page_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/errors.h"
#include "platform/linux/test_support.h"
#include "support/read_all.h"
#include "support/temp_dir.h"

namespace fuzeki::linux_platform {
namespace {

using fuzeki::testing::ReadAll;
using fuzeki::testing::TempDir;
using testing::WriteFile;

// A path of exactly `length` bytes naming a file inside `dir`.
std::string PathOfLength(const TempDir& dir, std::size_t length) {
  std::string path = dir.path().string() + "/";
  // The directory's own length counts, so there must be room for at least one byte of file name
  // after the slash.
  if (length <= path.size()) {
    ADD_FAILURE() << "temporary directory name too long";
    return path;
  }
  return path + std::string(length - path.size(), 'p');
}

TEST(OpenPageFileTest, ReadsTheBytesBackUnchanged) {
  TempDir dir;
  // The length is given because the text holds a NUL, where a plain literal would end. 1A and the
  // CR LF pairs are there since reading as text might stop at the one or change the others.
  std::string content("\x95\x5C\r\n\x1A\0\xFF line\n", 11);
  for (int i = 0; i < 5000; ++i) {
    content += "<B>\x90\xE6\x8E\xE8\x81\x46</B>\r\n";
  }
  WriteFile(dir / "page.html", content);
  // The content is 11 + 5000 * 15 = 75,011 bytes, so these sizes cover single bytes, pieces that
  // split characters, many full blocks, and one request larger than the file.
  for (const std::size_t chunk : {1u, 7u, 4096u, 1u << 20}) {
    auto source = OpenPageFile(dir / "page.html");
    EXPECT_EQ(ReadAll(*source, chunk), content) << "chunk " << chunk;
    // content serves as the buffer here; a byte stored at the end would spoil it for the next
    // chunk size.
    EXPECT_EQ(source->Read(content.data(), 1), 0u) << "the end stays the end";
    EXPECT_NO_THROW(source->Close());
  }
}

TEST(OpenPageFileTest, EmptyFileIsAtItsEndAtOnce) {
  TempDir dir;
  WriteFile(dir / "empty.html", "");
  auto source = OpenPageFile(dir / "empty.html");
  char byte;
  EXPECT_EQ(source->Read(&byte, 1), 0u);
  source->Close();
}

TEST(OpenPageFileTest, ReadAfterCloseFails) {
  TempDir dir;
  WriteFile(dir / "page.html", "x");
  auto source = OpenPageFile(dir / "page.html");
  source->Close();
  char byte;
  // A closed source must throw; returning 0 would look like a normal end of the page.
  EXPECT_THROW(source->Read(&byte, 1), EInOutError);
}

// The Windows program's limit of 259 bytes is not Linux's: a page of a
// longer name opens, one longer than the system takes does not.
TEST(OpenPageFileTest, OnlyTheSystemLimitsTheName) {
  TempDir dir;
  // 259 and 260 bytes in one name, over 800 bytes through folders.
  std::string folders = dir.path().string();
  // Four names of 200 bytes with their slashes add 804 bytes, each name still under the limit of
  // 255. They are made one by one because create_directory adds a single level.
  for (int i = 0; i < 4; ++i) {
    folders += "/" + std::string(200, 'd');
    std::filesystem::create_directory(folders);
  }
  for (const std::string& path :
       {PathOfLength(dir, 259), PathOfLength(dir, 260), folders + "/page.html"}) {
    const std::size_t length = path.size();
    // Each file holds the length of its own path, so reading it back shows that the name was not
    // cut to that of another file.
    WriteFile(path, std::to_string(length));
    auto source = OpenPageFile(path);
    EXPECT_EQ(ReadAll(*source, 16), std::to_string(length));
  }
  const std::string tooLong = dir / std::string(300, 'x');  // one name over 255 bytes
  try {
    OpenPageFile(tooLong);
    ADD_FAILURE() << "a name over the system's limit opened";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.Reason().detail, std::strerror(ENAMETOOLONG));
  }
}

struct BadPathCase {
  const char* name;
  // A function rather than a path, because the directory exists only once the test runs.
  std::string (*make)(const TempDir&);
};

class OpenPageFileFailsTest : public ::testing::TestWithParam<BadPathCase> {};

TEST_P(OpenPageFileFailsTest, ThrowsInOutError) {
  TempDir dir;
  WriteFile(dir / "page.html", "content");
  std::filesystem::create_directory(dir.path() / "folder.html");
  // The page and the folder really exist, so a path fails for its own fault. Linux lets a
  // directory be opened for reading, so that case needs more than a failed open. The path with a
  // NUL would reach the existing page.html if it were cut there.
  EXPECT_THROW(OpenPageFile(GetParam().make(dir)), EInOutError);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenPageFileFailsTest,
    ::testing::Values(
        BadPathCase{"Missing", [](const TempDir& d) { return d / "missing.html"; }},
        BadPathCase{"Directory", [](const TempDir& d) { return d / "folder.html"; }},
        BadPathCase{"DirectoryWithSlash", [](const TempDir& d) { return d / "folder.html/"; }},
        BadPathCase{"FileUsedAsDirectory", [](const TempDir& d) { return d / "page.html/x"; }},
        BadPathCase{"Empty", [](const TempDir&) { return std::string(); }},
        BadPathCase{"NulInside",
                    [](const TempDir& d) { return (d / "page.html") + std::string("\0.x", 3); }}),
    [](const ::testing::TestParamInfo<BadPathCase>& info) { return info.param.name; });

}  // namespace
}  // namespace fuzeki::linux_platform
