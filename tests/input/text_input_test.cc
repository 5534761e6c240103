#include "input/text_input.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/fake_platform.h"

namespace fuzeki {
namespace {

// An empty list means no line at all, which is not the same as empty lines: "" gives {}, while
// "\n\r\n\n" gives three empty strings.
struct LinesCase {
  std::string name;
  std::string data;
  std::vector<std::string> lines;
};

std::vector<std::string> ReadAll(const std::string& data, std::size_t chunk,
                                 std::size_t bufferSize) {
  testing::MemorySource source(data, chunk);
  TextInput input(source, bufferSize);
  std::vector<std::string> lines;
  while (!input.Ended()) {
    lines.emplace_back(input.ReadLine());
    EXPECT_EQ(input.LineNumber(), lines.size()) << "line numbers count the lines read";
  }
  return lines;
}

const std::vector<LinesCase>& Cases() {
  // Literals are split after \x1A because a hex escape would take a following "b" as another
  // digit. The NUL case passes its length, 5, since a string built from the bare literal would
  // stop at the first NUL.
  static const std::vector<LinesCase> cases = {
      {"lf", "a\nbc\n", {"a", "bc"}},
      {"crlf", "a\r\nbc\r\n", {"a", "bc"}},
      {"no_final_mark", "a\nbc", {"a", "bc"}},
      {"cr_only_is_one_line", "a\rb\rc\r", {"abc"}},
      {"cr_before_crlf_dropped", "a\r\r\nb", {"a", "b"}},
      {"empty_lines", "\n\r\n\n", {"", "", ""}},
      {"empty_file", "", {}},
      {"ctrl_z_file", "\x1A", {}},
      {"ctrl_z_at_line_start_ends",
       "a\n\x1A"
       "b\nc\n",
       {"a"}},
      {"ctrl_z_inside_line_is_text",
       "a\x1A"
       "b\n\x1A",
       {"a\x1A"
        "b"}},
      {"ctrl_z_after_crlf", "a\r\n\x1A\r\n", {"a"}},
      {"nul_bytes_kept",
       std::string("a\0b\n\0", 5),
       {std::string("a\0b", 3), std::string("\0", 1)}},
      {"short_lines_in_place",
       "ab\r\ncd\nefg\r\n\r\nh\r\nij\nk\rl\nmnopq\r\nr\n",
       {"ab", "cd", "efg", "", "h", "ij", "kl", "mnopq", "r"}},
      {"long_line",
       std::string(1000, 'x').append("\r\n").append(999, 'y'),
       {std::string(1000, 'x'), std::string(999, 'y')}},
  };
  return cases;
}

TEST(TextInput, LineRulesHoldWhereverTheBufferBreaks) {
  for (const LinesCase& c : Cases()) {
    for (const std::size_t chunk : {1u, 2u, 3u, 7u, 1u << 20}) {
      // A one-byte buffer parts the CR from the LF of every pair. At the other extreme a chunk of
      // 1 << 20 exceeds the longest case, 2001 bytes.
      for (const std::size_t bufferSize : {1u, 2u, 5u, 64u * 1024u}) {
        EXPECT_EQ(ReadAll(c.data, chunk, bufferSize), c.lines)
            << c.name << " chunk " << chunk << " buffer " << bufferSize;
      }
    }
  }
}

TEST(TextInput, ALineStaysValidWhileTheNextIsRead) {
  // Each line is read as a view and checked after the next read, and both
  // the last two after every end-of-input test. Lines are handed out in
  // place where they lie whole in a read buffer and copied where they do
  // not; small buffers filled at once make the buffers turn over under the
  // views, lines of growing length make the copies grow.
  for (const LinesCase& c : Cases()) {
    for (const std::size_t chunk : {3u, 1u << 20}) {
      for (const std::size_t bufferSize : {1u, 5u, 8u, 64u * 1024u}) {
        testing::MemorySource source(c.data, chunk);
        TextInput input(source, bufferSize);
        std::vector<std::string> lines;
        std::string_view last;
        std::string_view beforeLast;
        while (!input.Ended()) {
          // Ended() has just run and may have had to look ahead, so both earlier views are
          // compared with their copies before the next read.
          if (lines.size() >= 2) {
            EXPECT_EQ(beforeLast, lines[lines.size() - 2]) << c.name << " buffer " << bufferSize;
          }
          if (!lines.empty()) {
            EXPECT_EQ(last, lines.back()) << c.name << " buffer " << bufferSize;
          }
          const std::string_view line = input.ReadLine();
          if (!lines.empty()) {
            EXPECT_EQ(last, lines.back()) << c.name << " buffer " << bufferSize;
          }
          lines.emplace_back(line);
          // The order matters: last must move to beforeLast before it is overwritten.
          beforeLast = last;
          last = line;
        }
        EXPECT_EQ(lines, c.lines) << c.name << " chunk " << chunk << " buffer " << bufferSize;
      }
    }
  }
  std::string growing;
  std::vector<std::string> expected;
  // Lengths run 1, 4, 13, 40 and so on up to 88573, eleven lines in all; from 1093 on they no
  // longer fit the 1000-byte buffer. Each line has its own letter, so bytes from a neighbouring
  // line would show.
  for (std::size_t length = 1; length < 100000; length = length * 3 + 1) {
    expected.push_back(std::string(length, static_cast<char>('a' + expected.size() % 26)));
    growing += expected.back() + "\r\n";
  }
  testing::MemorySource source(growing, 4093);
  TextInput input(source, 1000);
  std::string_view previous = input.ReadLine();
  for (std::size_t i = 1; i < expected.size(); ++i) {
    const std::string_view line = input.ReadLine();
    EXPECT_EQ(previous, expected[i - 1]);
    EXPECT_EQ(line, expected[i]);
    previous = line;
  }
  EXPECT_TRUE(input.Ended());
}

TEST(TextInput, ALineStaysValidWhileLinesReleasedAfterItAreRead) {
  // A first line, lines each released as soon as read, then a line kept and
  // one after it, as a reader that holds lines back reads them. The first
  // line stays where it is until the kept line is read, and the kept one
  // while the next is read, whether they lie in a read buffer or were
  // gathered across several, while the buffers turn over under the released
  // lines.
  const std::vector<std::size_t> lengths = {0, 3, 1, 2000, 10, 5000, 1, 0, 700, 64, 9};
  for (std::size_t firstLength : {std::size_t{0}, std::size_t{4}, std::size_t{3000}}) {
    for (const std::size_t released : {std::size_t{0}, std::size_t{1}, lengths.size() - 2}) {
      std::vector<std::string> expected{std::string(firstLength, 'f')};
      for (std::size_t i = 0; i < released + 2; ++i) {
        expected.push_back(std::string(lengths[i], static_cast<char>('a' + i)));
      }
      std::string data;
      for (const std::string& line : expected) data += line + (line.size() % 2 ? "\n" : "\r\n");
      for (const std::size_t chunk : {std::size_t{3}, std::size_t{4093}, std::size_t{1} << 20}) {
        for (const std::size_t bufferSize :
             {std::size_t{5}, std::size_t{1000}, std::size_t{65536}}) {
          const std::string where = "first " + std::to_string(firstLength) + ", released " +
                                    std::to_string(released) + ", chunk " + std::to_string(chunk) +
                                    ", buffer " + std::to_string(bufferSize);
          testing::MemorySource source(data, chunk);
          TextInput input(source, bufferSize);
          const std::string_view first = input.ReadLine();
          for (std::size_t i = 1; i <= released; ++i) {
            EXPECT_EQ(input.ReadLine(), expected[i]) << where;
            input.ReleaseLastLine();
            EXPECT_EQ(first, expected[0]) << where << ", line " << i;
          }
          const std::string_view kept = input.ReadLine();
          EXPECT_EQ(first, expected[0]) << where;
          EXPECT_EQ(input.ReadLine(), expected[released + 2]) << where;
          EXPECT_EQ(kept, expected[released + 1]) << where;
          EXPECT_TRUE(input.Ended()) << where;
        }
      }
    }
  }
}

TEST(TextInput, ReadingPastTheEndGivesALineWithoutQuotes) {
  struct PastEnd {
    std::string data;
    std::string line;
  };
  // Only "a", whose line has no end mark, leaves "\x1A" for the read past the end. The last case
  // has quoted text behind the Ctrl-Z, and none of it may come back.
  for (const PastEnd& c :
       {PastEnd{"a\n", ""}, PastEnd{"a", "\x1A"}, PastEnd{"", ""}, PastEnd{"a\n\x1A\"b\"\n", ""}}) {
    testing::MemorySource source(c.data);
    TextInput input(source);
    while (!input.Ended()) input.ReadLine();
    const std::uint64_t lastLine = input.LineNumber();
    // A second read shows that the answer and the line number stay put.
    for (int i = 0; i < 2; ++i) {
      const std::string_view line = input.ReadLine();
      EXPECT_EQ(line, c.line) << c.data;
      EXPECT_EQ(input.LineNumber(), lastLine) << "reading past the end is no line: " << c.data;
    }
  }
}

// Data that starts with the dropped bytes reads, line rules and all, like
// the data after them; other data reads as it is, the bytes looked at kept.
TEST(TextInput, LeadingBytesDroppedAsIfNeverThere) {
  const std::string mark = "\xEF\xBB\xBF";
  const auto read = [&mark](const std::string& data, std::size_t chunk, std::size_t bufferSize,
                            bool dropped) {
    testing::MemorySource source(data, chunk);
    TextInput input(source, bufferSize);
    EXPECT_EQ(input.DropLeading(mark), dropped) << ::testing::PrintToString(data);
    std::vector<std::string> lines;
    while (!input.Ended()) lines.emplace_back(input.ReadLine());
    // This extra entry also keeps the result from being empty, so plain.end() - 1 below is a valid
    // position even for empty data.
    lines.emplace_back(input.ReadLine());  // past the end
    return lines;
  };
  std::vector<LinesCase> cases = Cases();
  // The CR is dropped from the text, yet the Ctrl-Z behind it no longer stands first on its line,
  // so it is read as text.
  cases.push_back({"cr_then_ctrl_z",
                   "\r\x1A"
                   "a\n",
                   {"\x1A"
                    "a"}});
  // Two of the three mark bytes: DropLeading() must return false and give both back to the first
  // line.
  cases.push_back({"half_a_mark", "\xEF\xBB", {"\xEF\xBB"}});
  for (const LinesCase& c : cases) {
    for (const std::size_t chunk : {1u, 2u, 1u << 20}) {
      for (const std::size_t bufferSize : {1u, 5u, 64u * 1024u}) {
        const std::vector<std::string> plain = read(c.data, chunk, bufferSize, false);
        EXPECT_EQ(read(mark + c.data, chunk, bufferSize, true), plain) << c.name;
        EXPECT_EQ(std::vector<std::string>(plain.begin(), plain.end() - 1), c.lines) << c.name;
      }
    }
  }
}

TEST(TextInput, CloseReachesTheSource) {
  bool closed = false;
  testing::MemorySource source("a\n", 1 << 20, &closed);
  TextInput input(source);
  input.Close();
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace fuzeki
