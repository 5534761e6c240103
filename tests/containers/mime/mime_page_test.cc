/*
 * Checks how MimePage finds the root part of a multipart/related message, undoes its transfer
 * encoding and hands out the page. PageOf runs a message through MemorySource and MimePage,
 * turning a refusal into nullopt, and the table runs it with several chunk and read sizes. Further
 * tests look at the charset reported for the root part and at pages encoded by the test helpers
 * and read back. The last test covers MessageHeadTest, which tells from the start of a file
 * whether it is such a message at all.
 */
#include "containers/mime/mime_page.h"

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

using testing::FailureKindOf;
using testing::MemorySource;

// The page MimePage reads out of `message`, handed out `chunk` bytes at a
// time and read `readSize` bytes at a time; nullopt when it fails, which it
// must with kBrokenSingleFile.
std::optional<std::string> PageOf(const std::string& message, std::size_t chunk = 1 << 20,
                                  std::size_t readSize = 64) {
  MemorySource file(message, chunk);
  std::optional<std::string> page;
  // Opening and reading both run inside the lambda, so a message may be refused at either step.
  // page is set only once the whole text is read, so a failure halfway leaves no partial page.
  const std::optional<FailureKind> kind = FailureKindOf([&] {
    MimePage mime(file);
    page = testing::ReadAll(mime, readSize);
  });
  // A failure of another kind is reported here and still gives nullopt, so a case that expects a
  // refusal cannot pass for the wrong reason.
  if (kind) {
    EXPECT_EQ(*kind, FailureKind::kBrokenSingleFile);
    return std::nullopt;
  }
  return page;
}

// Ends with the blank line that closes the head, so what a case adds starts in the preamble or at
// its first "--b" delimiter.
const std::string kHead =
    "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n";

struct PageCase {
  const char* name;
  std::string message;
  std::optional<std::string> page;  // nullopt: the message is refused

  // GoogleTest finds this through the type of its argument and prints a failing case by name;
  // without it, it would dump the bytes of the struct.
  friend void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }
};

class MimePageTest : public ::testing::TestWithParam<PageCase> {};

// Six runs a case: the source hands out everything at once, single bytes or 5 bytes, and the
// reader takes 1 or 4096. Delimiters, escapes and base64 groups are thus cut in different places,
// and the page must not change.
TEST_P(MimePageTest, ReadsTheRootPart) {
  const PageCase& c = GetParam();
  for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{5}}) {
    for (const std::size_t readSize : {std::size_t{1}, std::size_t{4096}}) {
      EXPECT_EQ(PageOf(c.message, chunk, readSize), c.page)
          << "chunk " << chunk << ", read " << readSize;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MimePageTest,
    ::testing::Values(
        PageCase{"NoTransferEncoding",
                 kHead + "--b\r\nContent-Type: text/html\r\n\r\nline 1\r\nline 2\r\n--b--\r\n",
                 "line 1\r\nline 2"},
        PageCase{"SevenBitEightBitBinary",
                 kHead + "--b\r\nContent-Transfer-Encoding: 8BIT\r\n\r\n\x82\xA0\r\n--b--\r\n" +
                     "--b\r\nContent-Transfer-Encoding: binary\r\n\r\nnot root\r\n--b--\r\n",
                 "\x82\xA0"},
        PageCase{"UnquotedBoundaryAndLfLines",
                 "Content-Type: multipart/related; boundary=----=_Part_1\n\n"
                 "preamble\n------=_Part_1\nContent-Type: text/html\n\na\n\nb\n------=_Part_1--\n",
                 "a\n\nb"},
        PageCase{"FoldedHeadAndPreamble",
                 "From: <Saved by Blink>\r\nContent-Type: multipart/related;\r\n"
                 "\ttype=\"text/html\";\r\n\tboundary=\"----MultipartBoundary--x----\"\r\n\r\n"
                 "This is a multi-part message.\r\n------MultipartBoundary--x----\r\n"
                 "Content-Type: text/html\r\nContent-ID: <frame-1@mhtml.blink>\r\n"
                 "Content-Transfer-Encoding: quoted-printable\r\n\r\n<b>x</b>=\r\n"
                 "y\r\n------MultipartBoundary--x------\r\n",
                 "<b>x</b>y"},
        PageCase{"QuotedPrintableSoftBreakInsideACharacter",
                 kHead + "--b\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                         "<B>=90=E6=8E=\r\n=E8=81=46x</B>  \r\n =3d=\r\n=\r\n--b--\r\n",
                 "<B>\x90\xE6\x8E\xE8\x81\x46x</B>\r\n ="},
        PageCase{"QuotedPrintableEqualsSignAtTheVeryEnd",
                 kHead + "--b\r\nContent-Transfer-Encoding: Quoted-Printable\r\n\r\nend=\r\n--b",
                 "end"},
        PageCase{"Base64AcrossLines",
                 kHead + "--b\r\nContent-Transfer-Encoding: base64\r\n\r\nPEI+gqA8\r\nL0I+DQp4\r\n"
                         "\r\n--b--\r\n",
                 "<B>\x82\xA0</B>\r\nx"},
        PageCase{"RootChosenByStart",
                 "Content-Type: multipart/related; start=\"<two@x>\"; boundary=b\r\n\r\n"
                 "--b\r\nContent-ID: <one@x>\r\n\r\nfirst\r\n"
                 "--b\r\nContent-ID:  <two@x> \r\n\r\nsecond\r\n--b\r\n\r\nthird\r\n--b--\r\n",
                 "second"},
        PageCase{"StartNamesAContentLocation",
                 "Content-Type: multipart/related; start=\"http://x/p\"; boundary=b\r\n\r\n"
                 "--b\r\nContent-Location: http://x/q\r\n\r\nq\r\n"
                 "--b\r\nContent-Location: http://x/p\r\n\r\np\r\n--b--\r\n",
                 "p"},
        PageCase{"DelimiterWithTransportPaddingAndLinesLikeIt",
                 kHead + "--b\r\n\r\n--bx\r\n-b\r\n --b\r\n--b \t\r\nnext\r\n",
                 "--bx\r\n-b\r\n --b"},
        PageCase{"EmptyRootPart", kHead + "--b\r\n\r\n--b--\r\n", ""},
        PageCase{"StartNamesNoPart",
                 "Content-Type: multipart/related; start=\"<none>\"; boundary=b\r\n\r\n"
                 "--b\r\nContent-ID: <one@x>\r\n\r\nfirst\r\n--b--\r\n",
                 std::nullopt},
        PageCase{"NoPartAtAll", kHead + "preamble only\r\n", std::nullopt},
        PageCase{"CloseDelimiterFirst", kHead + "--b--\r\n", std::nullopt},
        PageCase{"BoundaryNeverCloses", kHead + "--b\r\n\r\nline 1\r\nline 2\r\n", std::nullopt},
        PageCase{"PartHeadCutShort", kHead + "--b\r\nContent-Type: text/html\r\n", std::nullopt},
        PageCase{"PartHeadWithAStrayLine", kHead + "--b\r\n<html>\r\n\r\n--b--\r\n", std::nullopt},
        PageCase{"BrokenBase64",
                 kHead + "--b\r\nContent-Transfer-Encoding: base64\r\n\r\nQU*D\r\n--b--\r\n",
                 std::nullopt},
        PageCase{"Base64CutShort",
                 kHead + "--b\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJDR\r\n--b--\r\n",
                 std::nullopt},
        PageCase{"Iso2022JpQuotedPrintable",
                 kHead + "--b\r\nContent-Type: text/html; charset=ISO-2022-JP\r\n"
                         "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                         "<b>=1B$B@h<j!'=1B(Bx</b>\r\n--b--\r\n",
                 "<b>\x90\xE6\x8E\xE8\x81\x46x</b>"},
        // The escape and the kanji cut between base64 lines.
        PageCase{
            "Iso2022JpBase64",
            kHead +
                "--b\r\nContent-Type: text/html; charset=\"iso-2022-jp\"\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\neBsk\r\nQkBo\r\nPGoh\r\nJxso\r\nQg==\r\n"
                "--b--\r\n",
            "x\x90\xE6\x8E\xE8\x81\x46"},
        PageCase{"UnknownTransferEncoding",
                 kHead + "--b\r\nContent-Transfer-Encoding: x-uuencode\r\n\r\nx\r\n--b--\r\n",
                 std::nullopt}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; });

// Charset is asked before any of the page is read, and gives the name in the case it was written
// in.
TEST(MimePageCharsetTest, TheRootPartsCharsetAsWritten) {
  for (const char* charset : {"shift_jis", "UTF-8"}) {
    MemorySource file(testing::SingleFileSave("<p>x</p>", "quoted-printable", charset));
    const MimePage page(file);
    EXPECT_EQ(page.Charset(), charset);
  }
  MemorySource file(testing::SingleFileSave("<p>x</p>", "7bit", ""));
  EXPECT_EQ(MimePage(file).Charset(), "");
  // Handed out in CP932.
  MemorySource iso(testing::SingleFileSave("<p>x</p>", "7bit", "ISO-2022-JP"));
  // The page comes out already converted, so the name must fit the bytes handed out and not those
  // in the file; otherwise they would be decoded a second time.
  EXPECT_EQ(MimePage(iso).Charset(), "Shift_JIS");
}

// Pages encoded by the tests' own writer, which breaks lines anywhere,
// inside a character's two bytes too, read back as they were.
TEST(MimePageRoundTripTest, EncodedPagesReadBackWhole) {
  std::string page;
  for (int i = 0; i < 300; ++i) {
    // Hard on quoted-printable: the "=" must be encoded, and the tab and blank before the line end
    // would be dropped by the decoder if they stood there unencoded.
    page += " sasite[" + std::to_string(i) + "]=\"\x81\xA3\x82\x56\x98\x5A\x95\xE0\"; =\t \r\n";
  }
  // No line end here, as the one before the closing delimiter is not part of the page.
  page += "last line without an end";
  for (const char* encoding : {"quoted-printable", "base64", "8bit"}) {
    for (const std::size_t width : {std::size_t{76}, std::size_t{5}}) {
      // Only the first two encodings use width; the 8bit body is the page itself, the same in both
      // rounds.
      std::string body = std::string(encoding) == "quoted-printable"
                             ? testing::QuotedPrintable(page, width)
                         : std::string(encoding) == "base64" ? testing::Base64(page, width)
                                                             : page;
      // The boundary cannot turn up in a quoted-printable body: there "=" is followed by two hex
      // digits or a line end, never by "_". The page's own text does not hold it either.
      const std::string message =
          testing::MimeMessage({"Content-Type: multipart/related; boundary=\"=_b\""}, "=_b",
                               {{{"Content-Transfer-Encoding: " + std::string(encoding)}, body}});
      // Chunks of 7 bytes and reads of 100 keep shifting against the lines, so the cuts fall in
      // many different places.
      EXPECT_EQ(PageOf(message, 7, 100), page) << encoding << " " << width;
    }
  }
}

// The answer stays kUnknown while the lines so far could still be a head. A line that is no header
// settles it as kNone at once, and so does a head grown too long, which keeps a large file from
// being held back without end. Otherwise the blank line decides: only multipart/related with a
// boundary that is not empty is kMultipart.
TEST(MessageHeadTestTest, TellsAMimeHeadByItsLines) {
  struct Case {
    const char* name;
    std::string start;
    MessageHead seen;
  };
  const std::vector<Case> cases = {
      {"page", "<!DOCTYPE html>\r\n<html>", MessageHead::kNone},
      {"mark", "\xEF\xBB\xBF<html>\n", MessageHead::kNone},
      {"first line unfinished", "Content-Type: multi", MessageHead::kUnknown},
      {"head unfinished", "MIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n",
       MessageHead::kUnknown},
      {"multipart", kHead + "--b", MessageHead::kMultipart},
      {"folded", "Content-Type: multipart/related;\n boundary=b\n\n", MessageHead::kMultipart},
      {"mixed is not related", "Content-Type: multipart/mixed; boundary=b\r\n\r\n",
       MessageHead::kNone},
      {"no boundary", "Content-Type: multipart/related\r\n\r\n", MessageHead::kNone},
      {"empty boundary", "Content-Type: multipart/related; boundary=\"\"\r\n\r\n",
       MessageHead::kNone},
      {"no content type", "Subject: x\r\n\r\n", MessageHead::kNone},
      {"empty first line", "\r\nContent-Type: multipart/related; boundary=b\r\n\r\n",
       MessageHead::kNone},
      {"a line that is no header", "Content-Type: multipart/related; boundary=b\r\nhello\r\n\r\n",
       MessageHead::kNone},
      {"head too long",
       "Content-Type: multipart/related; boundary=b\r\nX: " +
           std::string(MessageHeadTest::kMaxHeadBytes, 'x') + "\r\n\r\n",
       MessageHead::kNone},
  };
  for (const Case& c : cases) {
    MessageHeadTest whole;
    EXPECT_EQ(whole.Look(c.start), c.seen) << c.name;
    // Byte by byte, as a file may arrive: the same answer once all is there.
    MessageHeadTest pieces;
    MessageHead seen = MessageHead::kUnknown;
    // Look gets the whole start again, one byte longer, and not just the new byte. The loop stops
    // at the first definite answer, so a verdict given too early stays in seen and fails the check
    // below.
    for (std::size_t size = 1; size <= c.start.size() && seen == MessageHead::kUnknown; ++size) {
      seen = pieces.Look(std::string_view(c.start).substr(0, size));
    }
    EXPECT_EQ(seen, c.seen) << c.name << ", byte by byte";
  }
}

}  // namespace
}  // namespace fuzeki
