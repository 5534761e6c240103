/*
 * Checks that a page comes out byte for byte however it was saved: plain, in a single-file MIME
 * save or in a binary web archive. Open runs a file held in memory through SavedPage and gathers
 * what it learns into one Opened, which the tables compare whole. Cut containers must fail with
 * the reason of their own kind, and charset names must map to one of two encodings or to neither.
 */
#include "containers/saved_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/failure_kind.h"
#include "support/fake_platform.h"
#include "support/read_all.h"
#include "support/saved_files.h"

namespace fuzeki {
namespace {

using testing::MemorySource;

// These bytes are not valid UTF-8 (0x90 cannot begin a character), yet one case labels them UTF-8
// and expects that hint: it comes from the container's label, not from the page.
const std::string kPage =
    "<html>\r\n<B>\x90\xE6\x8E\xE8\x81\x46x</B>\r\n sasite[1]=\"\x81\xA3\";\r\n</html>";

struct Opened {
  std::string page;
  PageContainer container = PageContainer::kNone;
  PageEncoding hint = PageEncoding::Undecided;
  bool closed = false;
  friend bool operator==(const Opened&, const Opened&) = default;
};

std::ostream& operator<<(std::ostream& out, const Opened& opened) {
  return out << "container " << static_cast<int>(opened.container) << ", hint "
             << static_cast<int>(opened.hint) << ", page [" << opened.page << "]";
}

// opened is declared first so that it outlives the source, which gets a pointer to its flag. Close
// comes before the return, so the result holds the flag's final value.
Opened Open(const std::string& file, std::size_t chunk) {
  Opened opened;
  MemorySource source(file, chunk, &opened.closed);
  SavedPage saved(source);
  opened.page = testing::ReadAll(saved.Page(), 100);
  opened.container = saved.Container();
  opened.hint = saved.EncodingHint();
  saved.Page().Close();
  return opened;
}

TEST(SavedPageTest, TellsTheFileByItsFirstBytes) {
  struct Case {
    const char* name;
    std::string file;
    Opened opened;
  };
  const std::string longLine(200000, 'x');
  // A plain file comes back whole, byte order mark included, and without a hint. "bplist0" is one
  // byte short of the magic "bplist00", so it is a page too.
  const std::vector<Case> cases = {
      {"page", kPage, {kPage, PageContainer::kNone, PageEncoding::Undecided, true}},
      {"empty", "", {"", PageContainer::kNone, PageEncoding::Undecided, true}},
      {"page with a mark",
       "\xEF\xBB\xBF" + kPage,
       {"\xEF\xBB\xBF" + kPage, PageContainer::kNone, PageEncoding::Undecided, true}},
      {"page with a long first line",
       longLine + "\n" + kPage,
       {longLine + "\n" + kPage, PageContainer::kNone, PageEncoding::Undecided, true}},
      {"page with header-like first lines",
       "Subject: x\r\n\r\n" + kPage,
       {"Subject: x\r\n\r\n" + kPage, PageContainer::kNone, PageEncoding::Undecided, true}},
      {"half a magic", "bplist0", {"bplist0", PageContainer::kNone, PageEncoding::Undecided, true}},
      {"single file, quoted-printable",
       testing::SingleFileSave(kPage, "quoted-printable"),
       {kPage, PageContainer::kSingleFile, PageEncoding::Cp932, true}},
      {"single file, base64, UTF-8",
       testing::SingleFileSave(kPage, "base64", "UTF-8"),
       {kPage, PageContainer::kSingleFile, PageEncoding::Utf8, true}},
      {"single file without a charset",
       testing::SingleFileSave(kPage, "8bit", ""),
       {kPage, PageContainer::kSingleFile, PageEncoding::Undecided, true}},
      {"web archive",
       testing::WebArchive(kPage, "Shift_JIS"),
       {kPage, PageContainer::kWebArchive, PageEncoding::Cp932, true}},
      {"web archive, main resource last",
       testing::WebArchive(kPage, "utf-8", true),
       {kPage, PageContainer::kWebArchive, PageEncoding::Utf8, true}},
      {"web archive without an encoding name",
       testing::WebArchive(kPage, ""),
       {kPage, PageContainer::kWebArchive, PageEncoding::Undecided, true}},
  };
  for (const Case& c : cases) {
    // Chunks of 1 and 3 bytes split the bytes that a container is known by: with 3, "bplist00"
    // ends only in the third chunk.
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{3}}) {
      EXPECT_EQ(Open(c.file, chunk), c.opened) << c.name << ", chunk " << chunk;
    }
  }
}

// A property list that is no web archive is read as the page it is.
TEST(SavedPageTest, APropertyListWithoutAMainResourceIsReadWhole) {
  testing::PlistWriter plist;
  const std::string file = plist.Build(plist.Array({plist.Ascii(kPage)}));
  EXPECT_EQ(Open(file, 5), (Opened{file, PageContainer::kNone, PageEncoding::Undecided, true}));
}

TEST(SavedPageTest, BrokenContainersFailWithTheirOwnReasons) {
  const std::string mime = testing::SingleFileSave(kPage, "base64");
  const std::string archive = testing::WebArchive(kPage);
  struct Case {
    const char* name;
    std::string file;
    FailureKind kind;
  };
  // The blank line is 4 bytes, so + 20 stops 16 bytes after it. "PG" is how base64 begins
  // "<html>"; + 30 keeps 26 characters of the 68 that the page's 49 bytes take. A web archive is
  // read from its trailer at the end, so one lost byte shifts every field there.
  const std::vector<Case> cases = {
      {"single file cut in its head", mime.substr(0, mime.find("\r\n\r\n--") + 20),
       FailureKind::kBrokenSingleFile},
      {"single file cut in its page", mime.substr(0, mime.find("\r\n\r\nPG") + 30),
       FailureKind::kBrokenSingleFile},
      {"web archive cut short", archive.substr(0, archive.size() - 1),
       FailureKind::kBrokenWebArchive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::FailureKindOf([&] { Open(c.file, 1 << 20); }), c.kind) << c.name;
  }
}

// Case, hyphen or underscore, and blanks around the name make no difference.
TEST(EncodingOfCharsetTest, NamesOfTheTwoEncodings) {
  for (const char* name :
       {"Shift_JIS", "shift-jis", "SJIS", "x-sjis", "Windows-31J", "cp932", " shift_jis "}) {
    EXPECT_EQ(EncodingOfCharset(name), PageEncoding::Cp932) << name;
  }
  for (const char* name : {"UTF-8", "utf8"}) {
    EXPECT_EQ(EncodingOfCharset(name), PageEncoding::Utf8) << name;
  }
  // Other charsets and an empty name are no failure; they leave the encoding open.
  for (const char* name : {"", "EUC-JP", "iso-8859-1", "utf-16"}) {
    EXPECT_EQ(EncodingOfCharset(name), PageEncoding::Undecided) << name;
  }
}

}  // namespace
}  // namespace fuzeki
