/*
 * Runs OpenPageFile on real files and reads them back through the source it returns. The tests
 * cover the bytes and the end of the file, reading after Close, sharing with other readers and
 * writers, and which names are accepted. Each test works in a TempDir of its own, and a refusal is
 * expected as EInOutError. For the limit on names, NameOfCp932Length builds paths of an exact
 * length in CP932 bytes.
 */
#include "platform/windows/page_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "platform/windows/cp932_windows.h"
#include "support/read_all.h"
#include "support/temp_dir.h"
#include "test_support.h"

namespace fuzeki::windows_platform {
namespace {

using fuzeki::testing::ReadAll;
using fuzeki::testing::TempDir;
using testing::Handle;
using testing::OpenAs;
using testing::WriteFile;

TEST(OpenPageFileTest, ReadsTheBytesBackUnchanged) {
  TempDir dir;
  // Text-mode reading would change CR LF and stop at 0x1A, so these bytes show that the file is
  // read as binary. The explicit length keeps what follows the NUL.
  std::string content("\x95\x5C\r\n\x1A\0\xFF line\n", 11);
  for (int i = 0; i < 5000; ++i) {
    content += "<B>\x90\xE6\x8E\xE8\x81\x46</B>\r\n";
  }
  WriteFile(dir / L"page.html", content);
  // The content is 75011 bytes long: neither 7 nor 4096 divides it, so the last read comes up
  // short, and the largest chunk has room for all of it.
  for (const std::size_t chunk : {1u, 7u, 4096u, 1u << 20}) {
    auto source = OpenPageFile(dir / L"page.html");
    EXPECT_EQ(ReadAll(*source, chunk), content) << "chunk " << chunk;
    EXPECT_EQ(source->Read(content.data(), 1), 0u) << "the end stays the end";
    EXPECT_NO_THROW(source->Close());
  }
}

TEST(OpenPageFileTest, OpensNamesOutsideTheSystemCodePage) {
  TempDir dir;
  // Japanese, a kanji whose CP932 form ends in 0x5C, and letters CP932 lacks.
  const std::wstring name = dir / L"\u68CB\u8B5C \u8868 \u00E9\u0100 \xD83D\xDE00.html";
  WriteFile(name, "page");
  auto source = OpenPageFile(name);
  EXPECT_EQ(ReadAll(*source, 16), "page");
}

TEST(OpenPageFileTest, EmptyFileIsAtItsEndAtOnce) {
  TempDir dir;
  WriteFile(dir / L"empty.html", "");
  auto source = OpenPageFile(dir / L"empty.html");
  char byte;
  EXPECT_EQ(source->Read(&byte, 1), 0u);
  source->Close();
}

TEST(OpenPageFileTest, ReadAfterCloseFails) {
  TempDir dir;
  WriteFile(dir / L"page.html", "x");
  auto source = OpenPageFile(dir / L"page.html");
  source->Close();
  char byte;
  EXPECT_THROW(source->Read(&byte, 1), EInOutError);
}

// Other readers are welcome; writers are not, before or while we read.
TEST(OpenPageFileTest, SharesThePageWithReadersOnly) {
  TempDir dir;
  const std::wstring name = dir / L"page.html";
  WriteFile(name, "page");
  // A reader that would let writers in: only the page keeps them out.
  const Handle otherReader = OpenAs(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(otherReader.valid());

  auto source = OpenPageFile(name);
  EXPECT_TRUE(OpenAs(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).valid());
  const Handle writer = OpenAs(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(writer.valid()) << "a writer got in while the page was open";
  EXPECT_EQ(ReadAll(*source, 16), "page");
  source->Close();
  // The source object still exists and otherReader admits writers, so it is Close itself that must
  // have given up the file.
  EXPECT_TRUE(OpenAs(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).valid());
}

TEST(OpenPageFileTest, FileHeldOpenForWritingCannotBeOpened) {
  TempDir dir;
  const std::wstring name = dir / L"page.html";
  WriteFile(name, "page");
  // Both share modes would let a reader in. The refusal therefore has to come from the sharing
  // OpenPageFile asks for, which Windows also checks against access already granted.
  for (const DWORD share :
       {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    const Handle writer = OpenAs(name, GENERIC_WRITE, share);
    ASSERT_TRUE(writer.valid());
    EXPECT_THROW(OpenPageFile(name), EInOutError) << "writer sharing " << share;
  }
  EXPECT_NO_THROW(OpenPageFile(name)) << "the writers are gone";
}

// A name of `bytes` bytes in CP932 inside `dir`, made of kanji (two bytes,
// one unit each) in short folders, so that the system itself has no trouble
// with it; the folders are made.
std::wstring NameOfCp932Length(const TempDir& dir, std::size_t bytes) {
  std::wstring name = dir.path().wstring();
  std::size_t length = WideToCp932(name).size();
  // Each round adds a backslash and 20 kanji, 1 + 40 = 41 bytes. Stopping at 60 or fewer leaves at
  // least 20 bytes for the last backslash and the file name. The subtraction is unsigned, so the
  // path of `dir` must be shorter than `bytes`.
  while (bytes - length > 60) {
    name += L"\\" + std::wstring(20, L'\u8868');
    length += 41;
    // The result is ignored because a second call for the same `dir` meets folders that already
    // exist.
    CreateDirectoryW(name.c_str(), nullptr);
  }
  name += L"\\";
  ++length;
  // Kanji fill two bytes each, so an odd rest needs one single-byte letter. From a 50-byte `dir`,
  // four folders and the backslash reach 215: for 259 the rest is 44, or 22 kanji; for 260 it is
  // 45, so "p" and 22 kanji.
  if ((bytes - length) % 2 != 0) {
    name += L"p";
    ++length;
  }
  name += std::wstring((bytes - length) / 2, L'\u68CB');
  return name;
}

TEST(OpenPageFileTest, NameOf259BytesInCp932OpensAndOf260BytesFails) {
  TempDir dir;
  const std::wstring longest = NameOfCp932Length(dir, 259);
  const std::wstring tooLong = NameOfCp932Length(dir, 260);
  ASSERT_EQ(WideToCp932(longest).size(), 259u);
  ASSERT_EQ(WideToCp932(tooLong).size(), 260u);
  ASSERT_LT(tooLong.size(), 200u) << "far below the system's own limit in units";
  WriteFile(longest, "259");
  WriteFile(tooLong, "260");
  ASSERT_TRUE(OpenAs(tooLong, GENERIC_READ, FILE_SHARE_READ).valid()) << "the system opens it";

  auto source = OpenPageFile(longest);
  EXPECT_EQ(ReadAll(*source, 16), "259");
  // The system has just opened this very name, so the refusal must come from a limit counted in
  // CP932 bytes.
  EXPECT_THROW(OpenPageFile(tooLong), EInOutError);
}

struct BadNameCase {
  const char* name;
  // A function and not a finished name, because the temporary folder exists only once the test
  // runs.
  std::wstring (*make)(const TempDir&);
};

class OpenPageFileFailsTest : public ::testing::TestWithParam<BadNameCase> {};

TEST_P(OpenPageFileFailsTest, ThrowsInOutError) {
  TempDir dir;
  // These two entries give the bad names something to hit: "*.html" would match in a search, and
  // the name with a NUL inside would open page.html if it were cut at the NUL.
  WriteFile(dir / L"page.html", "content");
  ASSERT_TRUE(CreateDirectoryW((dir / L"folder.html").c_str(), nullptr));
  EXPECT_THROW(OpenPageFile(GetParam().make(dir)), EInOutError);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenPageFileFailsTest,
    ::testing::Values(
        BadNameCase{"Missing", [](const TempDir& d) { return d / L"missing.html"; }},
        BadNameCase{"MissingFolder", [](const TempDir& d) { return d / L"none\\page.html"; }},
        BadNameCase{"Directory", [](const TempDir& d) { return d / L"folder.html"; }},
        BadNameCase{"DirectoryWithBackslash",
                    [](const TempDir& d) { return d / L"folder.html\\"; }},
        BadNameCase{"FileUsedAsDirectory", [](const TempDir& d) { return d / L"page.html\\x"; }},
        BadNameCase{"WildcardName", [](const TempDir& d) { return d / L"*.html"; }},
        BadNameCase{"Empty", [](const TempDir&) { return std::wstring(); }},
        BadNameCase{"NulInside",
                    [](const TempDir& d) { return d / L"page.html" + std::wstring(L"\0.x", 3); }}),
    [](const ::testing::TestParamInfo<BadNameCase>& info) { return info.param.name; });

}  // namespace
}  // namespace fuzeki::windows_platform
