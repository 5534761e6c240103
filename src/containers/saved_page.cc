#include "containers/saved_page.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "containers/mime/mime_headers.h"
#include "containers/mime/mime_page.h"
#include "containers/web_archive/binary_plist.h"
#include "containers/web_archive/web_archive.h"

namespace fuzeki {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;

// Bytes already read from a file, handed out first, then the rest of it.
class ReplaySource : public ByteSource {
 public:
  ReplaySource(std::string start, ByteSource& rest) : start_(std::move(start)), rest_(rest) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    if (offset_ == start_.size()) return rest_.Read(buffer, size);
    const std::size_t count = std::min(size, start_.size() - offset_);
    std::memcpy(buffer, start_.data() + offset_, count);
    offset_ += count;
    if (offset_ == start_.size()) {
      std::string().swap(start_);
      offset_ = 0;
    }
    return count;
  }
  void Close() override { rest_.Close(); }

 private:
  std::string start_;
  std::size_t offset_ = 0;
  ByteSource& rest_;
};

// The root part of a single-file save, over the file's bytes replayed.
class SingleFileSource : public ByteSource {
 public:
  SingleFileSource(std::string start, ByteSource& rest)
      : replay_(std::move(start), rest), page_(replay_) {}
  std::string_view Charset() const { return page_.Charset(); }
  std::size_t Read(char* buffer, std::size_t size) override { return page_.Read(buffer, size); }
  void Close() override { page_.Close(); }

 private:
  ReplaySource replay_;
  MimePage page_;
};

// Bytes `begin` to `end` of a file held whole.
class HeldSource : public ByteSource {
 public:
  HeldSource(std::string whole, std::size_t begin, std::size_t end, ByteSource& file)
      : whole_(std::move(whole)), offset_(begin), end_(end), file_(file) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, end_ - offset_);
    std::memcpy(buffer, whole_.data() + offset_, count);
    offset_ += count;
    return count;
  }
  void Close() override { file_.Close(); }

 private:
  std::string whole_;
  std::size_t offset_;
  std::size_t end_;
  ByteSource& file_;
};

}  // namespace

PageEncoding EncodingOfCharset(std::string_view name) {
  const std::string lower = AsciiLower(TrimBlanks(name));
  for (const char* alias : {"shift_jis", "shift-jis", "sjis", "x-sjis", "windows-31j", "cp932",
                            "ms_kanji", "csshiftjis", "ms932", "x-ms-cp932"}) {
    if (lower == alias) return PageEncoding::Cp932;
  }
  if (lower == "utf-8" || lower == "utf8") return PageEncoding::Utf8;
  return PageEncoding::Undecided;
}

SavedPage::~SavedPage() = default;

SavedPage::SavedPage(ByteSource& file) {
  std::string start;
  MessageHeadTest head;
  MessageHead seen = MessageHead::kUnknown;
  // Enough of the file to tell what it is: the magic of a property list, or
  // the MIME head's end, or a line that is no header line.
  while (seen == MessageHead::kUnknown) {
    const std::size_t size = start.size();
    start.resize(size + kReadSize);
    const std::size_t got = file.Read(start.data() + size, kReadSize);
    start.resize(size + got);
    if (start.starts_with(kBinaryPlistMagic)) break;
    seen = head.Look(start);
    if (got == 0) break;
  }

  if (start.starts_with(kBinaryPlistMagic)) {
    // The whole archive: its trailer, at the end, says where its objects lie.
    for (;;) {
      const std::size_t size = start.size();
      start.resize(size + std::max(kReadSize, size / 2));
      const std::size_t got = file.Read(start.data() + size, start.size() - size);
      start.resize(size + got);
      if (got == 0) break;
    }
    start.shrink_to_fit();
    const std::optional<WebArchivePage> found = FindWebArchivePage(start);
    std::size_t begin = 0;
    std::size_t end = start.size();
    if (found) {
      begin = static_cast<std::size_t>(found->bytes.data() - start.data());
      end = begin + found->bytes.size();
      container_ = PageContainer::kWebArchive;
      hint_ = EncodingOfCharset(found->encodingName);
    }
    page_ = std::make_unique<HeldSource>(std::move(start), begin, end, file);
    return;
  }
  if (seen == MessageHead::kMultipart) {
    auto single = std::make_unique<SingleFileSource>(std::move(start), file);
    container_ = PageContainer::kSingleFile;
    hint_ = EncodingOfCharset(single->Charset());
    page_ = std::move(single);
    return;
  }
  page_ = std::make_unique<ReplaySource>(std::move(start), file);
}

}  // namespace fuzeki
