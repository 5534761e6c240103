// The encoding of a page settled on the words of Debian's SKK dictionary
// (package skkdic, SKK-JISYO.L, about 200,000 words, names and rare kanji
// among them), each the first line that is not ASCII, through the Linux
// converter: every word in CP932 stays CP932, every word saved as UTF-8 is
// read as UTF-8, settled by its own line or, held, by a later one; behind a
// UTF-8 byte-order mark, the CP932 words fail the reading and the UTF-8 ones
// do not.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/errors.h"
#include "input/page_encoding.h"
#include "input/page_reader.h"
#include "input/text_input.h"
#include "platform/linux/cp932_iconv.h"
#include "support/fake_platform.h"

namespace fuzeki::linux_platform {
namespace {

constexpr const char* kDictionary = "/usr/share/skk/SKK-JISYO.L";

// The dictionary (EUC-JP) in UTF-8; empty when iconv refuses it.
std::string EucJpToUtf8(const std::string& eucJp) {
  const iconv_t cd = iconv_open("UTF-8", "EUC-JP");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string utf8(eucJp.size() * 2, '\0');
  char* in = const_cast<char*>(eucJp.data());
  std::size_t inLeft = eucJp.size();
  char* out = utf8.data();
  std::size_t outLeft = utf8.size();
  const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) return {};
  utf8.resize(utf8.size() - outLeft);
  return utf8;
}

// The distinct words of the dictionary's entries ("よみ /語;注釈/語/"), in
// the order they first come; words with a "?" of their own are left out,
// since the check below takes "?" for a character CP932 lacks.
std::vector<std::string> Words(std::string_view dictionary) {
  std::vector<std::string> words;
  std::unordered_set<std::string_view> seen;
  while (!dictionary.empty()) {
    const std::size_t end = dictionary.find('\n');
    std::string_view line = dictionary.substr(0, end);
    dictionary.remove_prefix(end == std::string_view::npos ? dictionary.size() : end + 1);
    const std::size_t candidates = line.find(" /");
    if (line.starts_with(';') || candidates == std::string_view::npos) continue;
    line.remove_prefix(candidates + 2);
    while (!line.empty()) {
      const std::size_t slash = line.find('/');
      const std::string_view candidate = line.substr(0, slash);
      line.remove_prefix(slash == std::string_view::npos ? line.size() : slash + 1);
      const std::string_view word = candidate.substr(0, candidate.find(';'));
      if (!word.empty() && word.find('?') == std::string_view::npos && seen.insert(word).second) {
        words.emplace_back(word);
      }
    }
  }
  return words;
}

// Whether `text` is well-formed UTF-8, as iconv sees it.
bool IsUtf8(const std::string& text) {
  const iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string utf16(text.size() * 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* out = utf16.data();
  std::size_t outLeft = utf16.size();
  const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
  iconv_close(cd);
  return result != static_cast<std::size_t>(-1) && inLeft == 0;
}

struct PageReading {
  std::string firstLine;
  PageEncoding encoding;
  // The line where the reading failed for CP932 text behind a mark; 0 when
  // it did not.
  std::uint64_t failedAt = 0;
};

PageReading Read(const std::string& page, const CodePageConverter& converter) {
  testing::MemorySource source(page);
  TextInput input(source);
  PageReader reader(input, converter);
  PageReading reading{{}, PageEncoding::Undecided};
  try {
    reading.firstLine = reader.ReadLine();
    while (!reader.Ended()) reader.ReadLine();
  } catch (const Failure& failure) {
    if (failure.Reason().kind != FailureKind::kCp932AfterMark) throw;
    reading.failedAt = reader.LineNumber();
  }
  reading.encoding = reader.Encoding();
  return reading;
}

TEST(PageEncodingWordsTest, EveryDictionaryWordKeepsItsEncoding) {
  // The test command names the dictionary and installs it; elsewhere the
  // test needs the package.
  const char* named = std::getenv("FUZEKI_SKK_DICTIONARY");
  const std::string path = named != nullptr && *named != '\0' ? named : kDictionary;
  if (!std::filesystem::exists(path)) {
    if (named != nullptr && *named != '\0') FAIL() << path << " is missing";
    GTEST_SKIP() << path << " is missing: install Debian's skkdic to run this test";
  }
  std::ifstream file(path, std::ios::binary);
  const std::string eucJp{std::istreambuf_iterator<char>(file), {}};
  const std::string dictionary = EucJpToUtf8(eucJp);
  ASSERT_FALSE(dictionary.empty()) << "iconv cannot read " << path << " as EUC-JP";
  const std::vector<std::string> utf8Words = Words(dictionary);
  ASSERT_GT(utf8Words.size(), 150000u);

  // Every word in CP932, through the program's own conversion, in one call.
  const IconvConverter converter;
  std::string joined;
  for (const std::string& word : utf8Words) joined += word + '\n';
  std::string cp932Joined;
  AppendUtf8AsCp932(joined, converter, cp932Joined);

  // In UTF-8, "先手：" settles the page; in CP932 it is no UTF-8.
  const std::string later = "\r\n<B>\xE5\x85\x88\xE6\x89\x8B\xEF\xBC\x9A</B>\r\n";
  const std::string laterCp932 = "\r\n<B>\x90\xE6\x8E\xE8\x81\x46</B>\r\n";
  const std::string mark = std::string(kUtf8ByteOrderMark);
  Utf8LineConverter forms(converter);
  std::size_t at = 0;
  int checked = 0;
  int withoutCp932Form = 0;
  int cp932HeldAsUtf8 = 0;
  int cp932Held = 0;
  int utf8Held = 0;
  for (const std::string& word : utf8Words) {
    const std::size_t end = cp932Joined.find('\n', at);
    const std::string cp932 = cp932Joined.substr(at, end - at);
    at = end + 1;
    if (cp932.find('?') != std::string::npos) {
      ++withoutCp932Form;
      continue;
    }
    ++checked;
    const std::string line = "<TITLE>" + cp932 + "</TITLE>";
    const std::string utf8Line = "<TITLE>" + word + "</TITLE>";
    if (WeighLine(line, forms) == LineEvidence::Either)
      ++(IsUtf8(line) ? cp932HeldAsUtf8 : cp932Held);
    if (HasNonAscii(word) && WeighLine(utf8Line, forms) != LineEvidence::Utf8) ++utf8Held;

    const PageReading alone = Read(line, converter);
    const PageReading followed = Read(line + laterCp932, converter);
    ASSERT_NE(alone.encoding, PageEncoding::Utf8) << word;
    ASSERT_NE(followed.encoding, PageEncoding::Utf8) << word;
    ASSERT_EQ(followed.firstLine, line) << word;
    const PageReading saved = Read(utf8Line + later, converter);
    ASSERT_EQ(saved.firstLine, line) << word;
    if (HasNonAscii(word)) {
      ASSERT_EQ(saved.encoding, PageEncoding::Utf8) << word;
      // Behind a mark: CP932 fails at the word's line or, held, at the
      // player line; UTF-8 never does.
      const PageReading marked = Read(mark + line + laterCp932, converter);
      ASSERT_TRUE(marked.failedAt == 1 || marked.failedAt == 2) << word;
    }
    const PageReading markedUtf8 = Read(mark + utf8Line + later, converter);
    ASSERT_EQ(markedUtf8.failedAt, 0u) << word;
    ASSERT_EQ(markedUtf8.firstLine, line) << word;
  }
  EXPECT_GT(checked, 150000);
  std::printf(
      "%d words: %d without a CP932 form; in CP932, %d held as well-formed UTF-8 too and %d held "
      "as no Japanese in CP932; saved as UTF-8, %d held until a later line\n",
      checked + withoutCp932Form, withoutCp932Form, cp932HeldAsUtf8, cp932Held, utf8Held);
}

// The two-byte characters ReadsAsJapaneseInCp932 counts, by their codes, are
// those whose Unicode form IsJapaneseCharacter takes, as the system's CP932
// table decodes them.
TEST(PageEncodingWordsTest, JapaneseCp932CharactersAreTheJapaneseCharacters) {
  const IconvConverter converter;
  Utf8LineConverter forms(converter);
  int japanese = 0;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      if (!IsCp932Text(bytes) || bytes.size() != 2 || (lead >= 0xA0 && lead <= 0xDF)) continue;
      const std::u16string units = converter.ToUtf16(bytes);
      const bool character = units.size() == 1 && units[0] != u'\uFFFD';
      const bool expected = character && IsJapaneseCharacter(units[0], forms);
      const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
      EXPECT_EQ(IsJapaneseCp932Character(code), expected) << std::hex << code;
      japanese += expected ? 1 : 0;
    }
  }
  EXPECT_GT(japanese, 3000) << "the kanji of JIS level 1 alone are 2,965";
}

}  // namespace
}  // namespace fuzeki::linux_platform
