// An in-memory platform that records everything a run does with it.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "run/platform.h"

namespace fuzeki::testing {

// A page held in memory, handed out in chunks of at most `chunk` bytes so
// that line ends and Ctrl-Z bytes fall on buffer boundaries too.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string data, std::size_t chunk = 1 << 20, bool* closed = nullptr)
      : data_(std::move(data)), chunk_(chunk == 0 ? 1 : chunk), closed_(closed) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, chunk_, data_.size() - offset_});
    std::memcpy(buffer, data_.data() + offset_, n);
    offset_ += n;
    return n;
  }
  void Close() override {
    if (closed_ != nullptr) *closed_ = true;
  }

 private:
  std::string data_;
  std::size_t offset_ = 0;
  std::size_t chunk_;
  bool* closed_;
};

// A page held elsewhere, handed out without copying it (for pages of many
// megabytes, read many times).
class ViewSource : public ByteSource {
 public:
  explicit ViewSource(std::string_view data) : data_(data) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, data_.size());
    std::memcpy(buffer, data_.data(), n);
    data_.remove_prefix(n);
    return n;
  }
  void Close() override {}

 private:
  std::string_view data_;
};

// The characters the fake converter knows by their real code points: those
// of the test pages, and the CP932 forms of the characters that systems other
// than Windows write with other code points.
struct KnownCharacter {
  char32_t codePoint;
  std::string_view cp932;
};
inline constexpr std::array<KnownCharacter, 33> kKnownCharacters = {{
    {U'\u958B', "\x8A\x4A"},  // 開
    {U'\u59CB', "\x8E\x6E"},  // 始
    {U'\u76E4', "\x94\xD5"},  // 盤
    {U'\u9762', "\x96\xCA"},  // 面
    {U'\u5148', "\x90\xE6"},  // 先
    {U'\u5F8C', "\x8C\xE3"},  // 後
    {U'\u624B', "\x8E\xE8"},  // 手
    {U'\uFF1A', "\x81\x46"},  // ：
    {U'\u25B2', "\x81\xA3"},  // ▲
    {U'\u25B3', "\x81\xA2"},  // △
    {U'\uFF17', "\x82\x56"},  // ７
    {U'\uFF13', "\x82\x52"},  // ３
    {U'\uFF12', "\x82\x51"},  // ２
    {U'\u516D', "\x98\x5A"},  // 六
    {U'\u56DB', "\x8E\x6C"},  // 四
    {U'\u4E8C', "\x93\xF1"},  // 二
    {U'\u6B69', "\x95\xE0"},  // 歩
    {U'\u89D2', "\x8A\x70"},  // 角
    {U'\u8868', "\x95\x5C"},  // 表
    {U'\u30BD', "\x83\x5C"},  // ソ
    {U'\u3042', "\x82\xA0"},  // あ
    {U'\u3000', "\x81\x40"},  // ideographic space
    {U'\u042B', "\x84\x5C"},  // Ы
    {U'\uFF83', "\xC3"},      // ﾃ
    {U'\uFF7D', "\xBD"},      // ｽ
    {U'\uFF5E', "\x81\x60"},  // ～
    {U'\uFF0D', "\x81\x7C"},  // －
    {U'\u2225', "\x81\x61"},  // ∥
    {U'\u2015', "\x81\x5C"},  // ―
    {U'\uFFE0', "\x81\x91"},  // ￠
    {U'\uFFE1', "\x81\x92"},  // ￡
    {U'\uFFE2', "\x81\xCA"},  // ￢
    {U'\uFFE4', "\xFA\x55"},  // ￤
}};

// A reversible stand-in for the CP932 conversion: a single byte becomes the
// unit of the same value, a lead byte and the byte after it become one unit
// (lead << 8 | trail). So 0x5C inside a double-byte character never turns
// into a backslash unit, as with the real code page. Units no byte string
// gives (surrogates, for instance) come back as '?', except the real code
// points of the known characters.
//
// UTF-8 is decoded for real; a known character gives its stand-in unit, any
// other character its real code point (a pair of surrogates above U+FFFF),
// or U+FFFD where that unit would be taken for a double-byte stand-in. So a
// variant code point such as WAVE DASH reaches the caller as it is, and
// converting it back gives '?' unless the caller maps it to a known form;
// Latin-1 letters read back as the single byte of their value.
class FakeConverter : public CodePageConverter {
 public:
  std::u16string ToUtf16(std::string_view cp932) const override {
    std::u16string units;
    for (std::size_t i = 0; i < cp932.size(); ++i) {
      const auto byte = static_cast<unsigned char>(cp932[i]);
      const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
      if (lead && i + 1 < cp932.size()) {
        units.push_back(static_cast<char16_t>(byte << 8 | static_cast<unsigned char>(cp932[++i])));
      } else {
        units.push_back(static_cast<char16_t>(byte));
      }
    }
    return units;
  }
  std::string FromUtf16(std::u16string_view utf16) const override {
    std::string bytes;
    for (const char16_t unit : utf16) {
      if (unit < 0x100) {
        bytes.push_back(static_cast<char>(unit));
      } else if (IsStandIn(unit)) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
      } else if (const KnownCharacter* known = Known(unit)) {
        bytes.append(known->cp932);
      } else {
        bytes.push_back('?');
      }
    }
    return bytes;
  }
  std::u16string Utf8ToUtf16(std::string_view utf8) const override {
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
      const char32_t c = DecodeUtf8(utf8, i);
      if (const KnownCharacter* known = Known(c)) {
        units += ToUtf16(known->cp932);
      } else if (c >= 0x10000) {
        units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        units.push_back(IsStandIn(c) ? u'\uFFFD' : static_cast<char16_t>(c));
      }
    }
    return units;
  }

  static const KnownCharacter* Known(char32_t codePoint) {
    for (const KnownCharacter& known : kKnownCharacters) {
      if (known.codePoint == codePoint) return &known;
    }
    return nullptr;
  }

  // The character at `at`, which moves past it; a byte where no well-formed
  // sequence starts gives U+FFFD on its own.
  static char32_t DecodeUtf8(std::string_view utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at++]);
    const std::size_t trailing = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t c = trailing == 0 ? lead : lead & (0x3F >> trailing);
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4 || at + trailing > utf8.size())) return 0xFFFD;
    for (std::size_t n = 0; n < trailing; ++n) {
      const auto byte = static_cast<unsigned char>(utf8[at + n]);
      if ((byte & 0xC0) != 0x80) return 0xFFFD;
      c = c << 6 | (byte & 0x3F);
    }
    at += trailing;
    return c;
  }

 private:
  static bool IsStandIn(char32_t unit) { return unit >= 0x8100 && unit < 0xFD00; }
};

// A CP932 text of ASCII and known characters in UTF-8; throws on anything
// else, so that a test cannot build a page the fake would misread.
inline std::string KnownCp932ToUtf8(std::string_view cp932) {
  std::string utf8;
  for (std::size_t i = 0; i < cp932.size();) {
    const auto byte = static_cast<unsigned char>(cp932[i]);
    if (byte < 0x80) {
      utf8.push_back(cp932[i++]);
      continue;
    }
    const KnownCharacter* found = nullptr;
    for (const KnownCharacter& known : kKnownCharacters) {
      if (cp932.substr(i).starts_with(known.cp932)) found = &known;
    }
    if (found == nullptr) throw std::invalid_argument("the fake does not know this character");
    const char32_t c = found->codePoint;
    if (c < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | c >> 6));
    } else {
      utf8.push_back(static_cast<char>(0xE0 | c >> 12));
      utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    }
    utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    i += found->cp932.size();
  }
  return utf8;
}

struct ShownBox {
  std::string text;
  unsigned flags;
  friend bool operator==(const ShownBox&, const ShownBox&) = default;
};

class FakePlatform : public Platform {
 public:
  FakePlatform() : converter_(fakeConverter_, utf8Conversions) {}
  // Converts with `converter` (a system's own, say) instead of the fake's.
  explicit FakePlatform(const CodePageConverter& converter)
      : converter_(converter, utf8Conversions) {}

  // What the fake is given.
  std::vector<std::string> arguments{"page.html"};
  std::optional<std::string> page;  // nullopt: the file cannot be opened
  std::size_t chunk = 1 << 20;
  std::deque<int> answers;                     // button ids for the questions, in order
  std::optional<FailureReason> cannotDeliver;  // what CheckCanDeliverRecord finds, if anything
  bool clipboardFails = false;
  std::string clipboard = "sentinel";

  // What the run did.
  std::vector<std::string> calls;  // the name of every call, in order
  std::vector<std::string> openedPaths;
  std::vector<ShownBox> boxes;
  int clipboardWrites = 0;
  bool pageClosed = false;
  std::vector<FailureReason> failures;  // as ReportFailure was told them
  std::vector<GameSummary> games;       // as ReportRecord was told them
  // Calls of Utf8ToUtf16: none means the page was read as CP932 (or was
  // ASCII only).
  int utf8Conversions = 0;

  std::vector<std::string> Arguments() override {
    calls.push_back("Arguments");
    return arguments;
  }

  std::unique_ptr<ByteSource> OpenPage(const std::string& path) override {
    calls.push_back("OpenPage");
    openedPaths.push_back(path);
    if (!page) throw EInOutError("cannot open " + path, path, "No such file or directory");
    return std::make_unique<MemorySource>(*page, chunk, &pageClosed);
  }

  void CheckCanDeliverRecord() override {
    calls.push_back("CheckCanDeliverRecord");
    if (cannotDeliver) throw EClipboardError(*cannotDeliver, "cannot deliver");
  }

  void ReportRecord(const GameSummary& game) override {
    calls.push_back("ReportRecord");
    games.push_back(game);
  }

  void ReportFailure(const FailureReason& reason) override {
    calls.push_back("ReportFailure");
    failures.push_back(reason);
  }

  int ShowMessageBox(std::string_view text, unsigned flags) override {
    calls.push_back("ShowMessageBox");
    boxes.push_back({std::string(text), flags});
    if ((flags & kMbYesNo) == 0) return kIdOk;
    if (answers.empty()) throw std::logic_error("unexpected question");
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void DeliverRecord(std::string_view cp932) override {
    calls.push_back("DeliverRecord");
    if (clipboardFails) throw EClipboardError("clipboard is busy");
    ++clipboardWrites;
    clipboard.assign(cp932);
  }

  const CodePageConverter& Converter() const override { return converter_; }

 private:
  // Converts with another converter, counting the calls of Utf8ToUtf16.
  class CountingConverter final : public CodePageConverter {
   public:
    CountingConverter(const CodePageConverter& converter, int& utf8Conversions)
        : converter_(converter), utf8Conversions_(utf8Conversions) {}
    std::u16string ToUtf16(std::string_view cp932) const override {
      return converter_.ToUtf16(cp932);
    }
    std::string FromUtf16(std::u16string_view utf16) const override {
      return converter_.FromUtf16(utf16);
    }
    std::u16string Utf8ToUtf16(std::string_view utf8) const override {
      ++utf8Conversions_;
      return converter_.Utf8ToUtf16(utf8);
    }

   private:
    const CodePageConverter& converter_;
    int& utf8Conversions_;
  };

  FakeConverter fakeConverter_;
  CountingConverter converter_;
};

}  // namespace fuzeki::testing
