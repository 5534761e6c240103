#include "containers/saved_page.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "common/growing_bytes.h"
#include "containers/mime/mime_headers.h"
#include "containers/mime/mime_page.h"
#include "containers/web_archive/binary_plist.h"
#include "containers/web_archive/web_archive.h"

namespace fuzeki {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;

// The bytes of a file read so far, in one block: an archive of hundreds of
// megabytes is never held twice while it is read.
class HeldBytes {
 public:
  HeldBytes() : bytes_(kReadSize) {}

  // Reads once from `file`, at most `count` bytes, onto the end; returns how
  // many came.
  std::size_t ReadMore(ByteSource& file, std::size_t count) {
    const std::size_t got = file.Read(bytes_.Room(count), count);
    bytes_.Commit(got);
    return got;
  }
  std::string_view View() const { return bytes_.View(); }

 private:
  GrowingBytes bytes_;
};

// Bytes `begin` to `end` of what was read from a file, handed out first,
// then the rest of the file.
class HeldSource : public ByteSource {
 public:
  HeldSource(HeldBytes held, std::size_t begin, std::size_t end, ByteSource& file)
      : held_(std::move(held)), offset_(begin), end_(end), file_(file) {}
  // All that was read.
  HeldSource(HeldBytes held, ByteSource& file)
      : held_(std::move(held)), offset_(0), end_(held_.View().size()), file_(file) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    if (offset_ == end_) return file_.Read(buffer, size);
    const std::size_t count = std::min(size, end_ - offset_);
    std::memcpy(buffer, held_.View().data() + offset_, count);
    offset_ += count;
    return count;
  }
  void Close() override { file_.Close(); }

 private:
  HeldBytes held_;
  std::size_t offset_;
  std::size_t end_;
  ByteSource& file_;
};

// The root part of a single-file save, over the file's bytes replayed.
class SingleFileSource : public ByteSource {
 public:
  SingleFileSource(HeldBytes start, ByteSource& rest)
      : replay_(std::move(start), rest), page_(replay_) {}
  std::string_view Charset() const { return page_.Charset(); }
  std::size_t Read(char* buffer, std::size_t size) override { return page_.Read(buffer, size); }
  void Close() override { page_.Close(); }

 private:
  HeldSource replay_;
  MimePage page_;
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
  HeldBytes start;
  MessageHead seen = MessageHead::kUnknown;
  {
    MessageHeadTest head;
    // Enough of the file to tell what it is: the magic of a property list,
    // or the MIME head's end, or a line that is no header line.
    while (seen == MessageHead::kUnknown && !start.View().starts_with(kBinaryPlistMagic)) {
      const bool more = start.ReadMore(file, kReadSize) != 0;
      seen = head.Look(start.View());
      if (!more) break;
    }
  }

  if (start.View().starts_with(kBinaryPlistMagic)) {
    // The whole archive: its trailer, at the end, says where its objects lie.
    while (start.ReadMore(file, std::max(kReadSize, start.View().size())) != 0) {
    }
    const std::string_view whole = start.View();
    std::size_t begin = 0;
    std::size_t end = whole.size();
    if (const std::optional<WebArchivePage> found = FindWebArchivePage(whole)) {
      begin = static_cast<std::size_t>(found->bytes.data() - whole.data());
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
  page_ = std::make_unique<HeldSource>(std::move(start), file);
}

}  // namespace fuzeki
