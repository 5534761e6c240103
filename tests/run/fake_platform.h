// An in-memory platform that records everything a run does with it.
#pragma once

#include <algorithm>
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

// A reversible stand-in for the CP932 conversion: a single byte becomes the
// unit of the same value, a lead byte and the byte after it become one unit
// (lead << 8 | trail). So 0x5C inside a double-byte character never turns
// into a backslash unit, as with the real code page. Units no byte string
// gives (surrogates, for instance) come back as '?'.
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
      } else if (unit >= 0x8100 && unit < 0xFD00) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
      } else {
        bytes.push_back('?');
      }
    }
    return bytes;
  }
};

struct ShownBox {
  std::string text;
  unsigned flags;
  friend bool operator==(const ShownBox&, const ShownBox&) = default;
};

class FakePlatform : public Platform {
 public:
  // What the fake is given.
  std::vector<std::string> arguments{"page.html"};
  std::optional<std::string> page;  // nullopt: the file cannot be opened
  std::size_t chunk = 1 << 20;
  std::deque<int> answers;  // button ids for the questions, in order
  bool clipboardFails = false;
  std::string clipboard = "sentinel";

  // What the run did.
  std::vector<std::string> openedPaths;
  std::vector<ShownBox> boxes;
  int clipboardWrites = 0;
  bool pageClosed = false;

  std::vector<std::string> Arguments() override { return arguments; }

  std::unique_ptr<ByteSource> OpenPage(const std::string& path) override {
    openedPaths.push_back(path);
    if (!page) throw EInOutError("cannot open " + path);
    return std::make_unique<MemorySource>(*page, chunk, &pageClosed);
  }

  int ShowMessageBox(std::string_view text, unsigned flags) override {
    boxes.push_back({std::string(text), flags});
    if ((flags & kMbYesNo) == 0) return kIdOk;
    if (answers.empty()) throw std::logic_error("unexpected question");
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void SetClipboardText(std::string_view cp932) override {
    if (clipboardFails) throw EClipboardError("clipboard is busy");
    ++clipboardWrites;
    clipboard.assign(cp932);
  }

  std::u16string ToUtf16(std::string_view cp932) const override {
    return converter_.ToUtf16(cp932);
  }
  std::string FromUtf16(std::u16string_view utf16) const override {
    return converter_.FromUtf16(utf16);
  }

 private:
  FakeConverter converter_;
};

}  // namespace fuzeki::testing
