#include "input/page_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/failure_kind.h"
#include "support/fake_platform.h"
#include "support/files.h"

namespace fuzeki {
namespace {

using testing::KnownCp932ToUtf8;

// What a reader gave: every line until it ended, then two reads after the
// end, as the line after a move entry is read.
struct Reading {
  std::vector<std::string> lines;
  std::vector<std::string> afterEnd;
  PageEncoding encoding = PageEncoding::Undecided;
  friend bool operator==(const Reading&, const Reading&) = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& reading) {
  out << "encoding " << static_cast<int>(reading.encoding) << ", lines:";
  for (const std::string& line : reading.lines) out << " [" << line << "]";
  out << " after the end:";
  for (const std::string& line : reading.afterEnd) out << " [" << line << "]";
  return out;
}

// Reads `page` through a PageReader as the scan does, checking after every
// read that the line read before it is still there and the line's number.
Reading ReadPage(const std::string& page, std::size_t chunk, std::size_t bufferSize,
                 PageEncoding hint = PageEncoding::Undecided) {
  testing::MemorySource source(page, chunk);
  TextInput input(source, bufferSize);
  const testing::FakeConverter converter;
  PageReader reader(input, converter, hint);
  Reading reading;
  std::string_view previous;
  std::string previousText;
  const auto read = [&] {
    const std::string_view line = reader.ReadLine();
    EXPECT_EQ(previous, previousText) << "the line before was overwritten";
    previous = line;
    previousText = line;
    return std::string(line);
  };
  while (!reader.Ended()) {
    reading.lines.push_back(read());
    EXPECT_EQ(reader.LineNumber(), reading.lines.size()) << "lines count as they are handed out";
  }
  reading.afterEnd = {read(), read()};
  EXPECT_EQ(reader.LineNumber(), reading.lines.size()) << "reads after the end count nothing";
  reading.encoding = reader.Encoding();
  return reading;
}

// The same page through the TextInput alone.
Reading ReadBytes(const std::string& page, PageEncoding encoding) {
  testing::MemorySource source(page);
  TextInput input(source);
  Reading reading;
  while (!input.Ended()) reading.lines.emplace_back(input.ReadLine());
  for (int i = 0; i < 2; ++i) reading.afterEnd.emplace_back(input.ReadLine());
  reading.encoding = encoding;
  return reading;
}

const std::string kSentePlayer =
    "<B>\x90\xE6\x8E\xE8\x81\x46"
    "A</B>";                                              // <B>先手：A</B>
const std::string kHalfWidth = "<p>\xC3\xBD</p>";         // ﾃｽ in CP932, "ý" in UTF-8
const std::string kCyrillic = "<TITLE>\x84\x5C</TITLE>";  // Ы, D0 AB in UTF-8
const std::string kSente = "\x90\xE6\x8E\xE8\x81\x46";    // 先手：
// CP932 "閾値", well-formed UTF-8 too: an ideograph that is no common kanji.
const std::string kThreshold = "<TITLE>\xE8\x87\x92\x6C</TITLE>";
const std::string kPawn = "<p>\x95\xE0</p>";           // 歩: in UTF-8, CP932 text too
const std::string kLatin1Sign = "<!-- \xA9 2024 -->";  // ©, a lone half-width katakana in CP932
const std::string kMeta =
    "<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">";

struct PageCase {
  const char* name;
  std::string page;
  // What the reader must give: the lines of `cp932` as the TextInput reads
  // them, in `encoding`.
  std::string cp932;
  PageEncoding encoding;
};

std::vector<PageCase> PageCases() {
  const std::string cp932 = "<html>\r\n" + kMeta + "\r\n" + kSentePlayer + "\r\n" + kHalfWidth +
                            "\r\n \\n " + kSente + "\r\n";
  const std::string utf8 = KnownCp932ToUtf8(cp932);
  const std::string heldUtf8 = KnownCp932ToUtf8(kCyrillic + "\r\nx\r\n\r\n" + kSentePlayer);
  std::string metaUtf8 = cp932;
  metaUtf8.replace(metaUtf8.find("Shift_JIS"), 9, "UTF-8");
  return {
      {"Cp932", cp932, cp932, PageEncoding::Cp932},
      {"Cp932DeclaredUtf8", metaUtf8, metaUtf8, PageEncoding::Cp932},
      {"AsciiOnly",
       "a\r\nb\n\x1A"
       "c",
       "a\r\nb\n", PageEncoding::Undecided},
      {"Utf8", utf8, cp932, PageEncoding::Utf8},
      {"Utf8WithByteOrderMark", "\xEF\xBB\xBF" + utf8, cp932, PageEncoding::Utf8},
      {"ByteOrderMarkOnAsciiPage",
       "\xEF\xBB\xBF"
       "a\r\nb",
       "a\r\nb", PageEncoding::Utf8},
      {"ByteOrderMarkThenCtrlZ", "\xEF\xBB\xBF\x1A" + utf8, "\x1A", PageEncoding::Utf8},
      // A Ctrl-Z after a CR is inside the first line, mark or no mark.
      {"ByteOrderMarkThenCrAndCtrlZ", "\xEF\xBB\xBF\r\r\x1A\r" + utf8, "\r\r\x1A\r" + cp932,
       PageEncoding::Utf8},
      {"ByteOrderMarkOnly", "\xEF\xBB\xBF", "", PageEncoding::Utf8},
      {"ByteOrderMarkThenLineEnd", "\xEF\xBB\xBF\r\n" + utf8, "\r\n" + cp932, PageEncoding::Utf8},
      // Later on, the mark is a character CP932 does not have.
      {"ByteOrderMarkNotAtTheStart",
       "a\r\n\xEF\xBB\xBF"
       "b",
       "a\r\n?b", PageEncoding::Utf8},
      {"HeldLinesThenUtf8", heldUtf8, kCyrillic + "\r\nx\r\n\r\n" + kSentePlayer,
       PageEncoding::Utf8},
      // The line before the held ones is still there while they are read.
      {"AsciiLineThenHeldLines",
       KnownCp932ToUtf8(" sasite[1]=\"x\";\r\n" + kCyrillic + "\r\nx\r\nyz\r\n" + kSente),
       " sasite[1]=\"x\";\r\n" + kCyrillic + "\r\nx\r\nyz\r\n" + kSente, PageEncoding::Utf8},
      {"HeldLinesThenCp932", kHalfWidth + "\r\nx\r\n" + kSentePlayer + "\r\n",
       kHalfWidth + "\r\nx\r\n" + kSentePlayer + "\r\n", PageEncoding::Cp932},
      {"HeldLinesToTheEnd", kHalfWidth + "\r\nx\r\n" + kHalfWidth,
       kHalfWidth + "\r\nx\r\n" + kHalfWidth, PageEncoding::Cp932},
      {"HeldLinesToCtrlZ", kHalfWidth + "\r\n\x1A" + utf8, kHalfWidth + "\r\n",
       PageEncoding::Cp932},
      // Lines valid in both encodings that do not read as Japanese in
      // UTF-8 are held like the two-byte ones.
      {"Cp932WordReadableAsUtf8ThenCp932", kThreshold + "\r\n" + kSentePlayer + "\r\n",
       kThreshold + "\r\n" + kSentePlayer + "\r\n", PageEncoding::Cp932},
      {"Cp932WordReadableAsUtf8ToTheEnd", kThreshold + "\r\nx", kThreshold + "\r\nx",
       PageEncoding::Cp932},
      {"Utf8LoneKanjiThenUtf8", KnownCp932ToUtf8(kPawn + "\r\nx\r\n" + kSentePlayer),
       kPawn + "\r\nx\r\n" + kSentePlayer, PageEncoding::Utf8},
      {"Utf8WithCp932BytesLater", utf8 + kSente + "\r\n", cp932 + "???F\r\n", PageEncoding::Utf8},
      // A broken byte before the first text does not settle the page: the
      // line is held, then converted as the UTF-8 page's own.
      {"Utf8WithLatin1SignFirst", kLatin1Sign + "\r\n" + utf8, "<!-- ? 2024 -->\r\n" + cp932,
       PageEncoding::Utf8},
      // Nor does one kanji alone: held, then the player line settles it.
      {"Cp932OneKanjiFirst", kPawn + "\r\n" + cp932, kPawn + "\r\n" + cp932, PageEncoding::Cp932},
      // Once a line has borne the mark out, CP932 bytes are broken UTF-8.
      {"ByteOrderMarkThenUtf8ThenCp932", "\xEF\xBB\xBF" + utf8 + kSentePlayer,
       cp932 + "<B>???FA</B>", PageEncoding::Utf8},
      // A broken byte in a line that settles nothing is no CP932 text.
      {"ByteOrderMarkThenLatin1Sign", "\xEF\xBB\xBF" + kLatin1Sign + "\r\n" + utf8,
       "<!-- ? 2024 -->\r\n" + cp932, PageEncoding::Utf8},
      {"LineEndsAndCrAsBytes", KnownCp932ToUtf8(kSente + "\r\r\n" + kSente + "\r" + kSente + "\n"),
       kSente + "\r\n" + kSente + kSente + "\n", PageEncoding::Utf8},
  };
}

TEST(PageReaderTest, HandsOutTheLinesOfTheCp932Page) {
  for (const PageCase& c : PageCases()) {
    const Reading expected = ReadBytes(c.cp932, c.encoding);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      for (const std::size_t bufferSize : {std::size_t{5}, TextInput::kDefaultBufferSize}) {
        EXPECT_EQ(ReadPage(c.page, chunk, bufferSize), expected)
            << c.name << ", chunk " << chunk << ", buffer " << bufferSize;
      }
    }
  }
}

// Behind a UTF-8 mark, a line that would settle the page as CP932 fails the
// reading, unless a line that would settle it as UTF-8 came first; lines that
// settle nothing bear the mark out no more than they settle a page.
TEST(PageReaderTest, Cp932TextBehindAMarkFailsAtItsLine) {
  struct FailureCase {
    const char* name;
    std::string page;
    std::uint64_t line;
  };
  const std::string mark = "\xEF\xBB\xBF";
  const std::vector<FailureCase> cases = {
      {"Cp932Page", mark + "<html>\r\n" + kMeta + "\r\n" + kSentePlayer + "\r\n", 3},
      {"AfterLinesThatSettleNothing",
       mark + kHalfWidth + "\r\n" + kLatin1Sign + "\r\n" + kThreshold + "\r\n" + kPawn + "\r\n" +
           kSentePlayer,
       5},
      {"FirstLine", mark + kSente + "\r\n" + KnownCp932ToUtf8(kSentePlayer), 1},
  };
  for (const FailureCase& c : cases) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{1} << 20}) {
      testing::MemorySource source(c.page, chunk);
      TextInput input(source, 5);
      const testing::FakeConverter converter;
      PageReader reader(input, converter);
      EXPECT_EQ(testing::FailureKindOf([&] {
                  while (!reader.Ended()) reader.ReadLine();
                }),
                FailureKind::kCp932AfterMark)
          << c.name;
      EXPECT_EQ(reader.LineNumber(), c.line) << c.name;
    }
  }
}

TEST(PageReaderTest, LinesHeldBackTakeAtMostOneMebibyte) {
  // Each held line counts with one byte for its end. Held lines filling the
  // limit exactly still wait for the UTF-8 line; one byte more and the page
  // is CP932 before that line is read.
  const std::string either = "\xD0\xAB";  // Ы
  const std::string settling = "\xE5\x85\x88";
  for (const bool overLimit : {false, true}) {
    std::vector<std::string> lines{either};
    std::size_t held = either.size() + 1;
    while (held < PageReader::kMaxHeldBytes) {
      const std::size_t length = std::min<std::size_t>(999, PageReader::kMaxHeldBytes - held - 1);
      lines.push_back(std::string(length, 'x'));
      held += length + 1;
    }
    if (overLimit) lines.back() += 'x';
    std::string page;
    for (const std::string& line : lines) page += line + "\n";
    page += settling + "\n";
    const Reading reading = ReadPage(page, 1 << 20, TextInput::kDefaultBufferSize);
    if (!overLimit) {
      lines.front() = "\x84\x5C";
      lines.push_back("\x90\xE6");
      EXPECT_EQ(reading.encoding, PageEncoding::Utf8);
    } else {
      lines.push_back(settling);
      EXPECT_EQ(reading.encoding, PageEncoding::Cp932);
    }
    EXPECT_EQ(reading.lines, lines) << "over the limit: " << overLimit;
  }
}

// The encoding the page's file names settles a page whose lines never
// settle it, but never outweighs the bytes or a byte-order mark.
TEST(PageReaderTest, AHintSettlesWhatTheBytesLeaveOpen) {
  struct Case {
    const char* name;
    std::string page;
    PageEncoding hint;
    std::vector<std::string> lines;
    PageEncoding encoding;
  };
  const std::string cyrillicUtf8 = KnownCp932ToUtf8(kCyrillic);
  const std::string kanjiUtf8 = "\xE5\x85\x88";  // 先
  const std::vector<Case> cases = {
      {"no hint, nothing settles",
       cyrillicUtf8 + "\r\nx",
       PageEncoding::Undecided,
       {cyrillicUtf8, "x"},
       PageEncoding::Cp932},
      {"UTF-8 hint",
       cyrillicUtf8 + "\r\nx",
       PageEncoding::Utf8,
       {kCyrillic, "x"},
       PageEncoding::Utf8},
      {"Shift_JIS hint, a UTF-8 line later",
       kHalfWidth + "\n" + kanjiUtf8,
       PageEncoding::Cp932,
       {"<p>\xFD</p>", "\x90\xE6"},
       PageEncoding::Utf8},
      {"UTF-8 hint, the held lines overflowing",
       cyrillicUtf8 + "\n" + std::string(PageReader::kMaxHeldBytes, 'x') + "\n" + kSentePlayer,
       PageEncoding::Utf8,
       {kCyrillic, std::string(PageReader::kMaxHeldBytes, 'x'), "<B>???FA</B>"},
       PageEncoding::Utf8},
      {"UTF-8 hint on Shift_JIS bytes",
       kSentePlayer + "\n" + kHalfWidth,
       PageEncoding::Utf8,
       {kSentePlayer, kHalfWidth},
       PageEncoding::Cp932},
      {"Shift_JIS hint behind a mark",
       "\xEF\xBB\xBF" + cyrillicUtf8,
       PageEncoding::Cp932,
       {kCyrillic},
       PageEncoding::Utf8},
      {"ASCII only", "a\nb", PageEncoding::Utf8, {"a", "b"}, PageEncoding::Undecided},
  };
  for (const Case& c : cases) {
    const Reading reading = ReadPage(c.page, 3, 16, c.hint);
    EXPECT_EQ(reading.lines, c.lines) << c.name;
    EXPECT_EQ(reading.encoding, c.encoding) << c.name;
  }
}

TEST(PageReaderTest, LongLineThatSettlesNothingIsReadAsCp932AtOnce) {
  std::string line;
  while (line.size() <= PageReader::kMaxHeldBytes) line += "\xC3\xBD";
  const std::string page = line + "\r\n\xE5\x85\x88\r\n";
  const Reading reading = ReadPage(page, 4093, TextInput::kDefaultBufferSize);
  EXPECT_EQ(reading, ReadBytes(page, PageEncoding::Cp932));
}

// Every CP932 page this project carries reads exactly as its bytes (not the
// UTF-8 page sources, .in, that the pages are written from).
TEST(PageReaderTest, PagesOfTheProjectAreCp932) {
  const std::filesystem::path root = FUZEKI_SOURCE_DIR;
  std::vector<std::filesystem::path> pages = {root / "examples" / "game.html"};
  for (const char* folder : {"tests/e2e/data", "fuzz/corpus/run_page_fuzz"}) {
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
      if (entry.path().extension() != ".in" && entry.path().extension() != ".kif") {
        pages.push_back(entry.path());
      }
    }
  }
  int cp932 = 0;
  for (const std::filesystem::path& path : pages) {
    const std::string page = testing::ReadFile(path);
    const Reading reading = ReadPage(page, 1 << 20, TextInput::kDefaultBufferSize);
    const bool ascii = reading.encoding == PageEncoding::Undecided;
    EXPECT_EQ(reading, ReadBytes(page, ascii ? PageEncoding::Undecided : PageEncoding::Cp932))
        << path;
    cp932 += ascii ? 0 : 1;
  }
  EXPECT_GE(cp932, 10) << "the pages were found";
}

}  // namespace
}  // namespace fuzeki
