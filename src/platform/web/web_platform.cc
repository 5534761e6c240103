#include "platform/web/web_platform.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "common/errors.h"
#include "common/failure_text.h"
#include "platform/web/bridge.h"

namespace fuzeki {
namespace {

// Takes ownership of a text the host allocated; nullopt for null.
std::optional<std::string> TakeText(char* text) {
  if (text == nullptr) return std::nullopt;
  std::string taken(text);
  std::free(text);
  return taken;
}

// One of the host's files, read through the host in the sizes asked for.
class HostPage : public ByteSource {
 public:
  HostPage(int index, double size) : index_(index), size_(size) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    if (closed_) throw EInOutError("read after close");
    if (offset_ >= size_ || size == 0) return 0;
    const std::size_t got = fuzeki_host_read_page(index_, offset_, buffer, size);
    if (got == 0) {
      // Short of the size the host gave: the rest of the page is not there,
      // and a record of its first part would be a wrong one.
      throw EInOutError("the page could not be read to its end", {},
                        TakeText(fuzeki_host_read_problem()).value_or(""));
    }
    offset_ += static_cast<double>(got);
    return got;
  }

  void Close() override { closed_ = true; }

 private:
  int index_;
  // Offsets are counted as the host counts them, in doubles: a page may be
  // larger than a 32-bit size_t can count.
  double size_;
  double offset_ = 0;
  bool closed_ = false;
};

}  // namespace

WebPlatform::WebPlatform() {
  const int count = fuzeki_host_argument_count();
  for (int i = 0; i < count; ++i) {
    arguments_.push_back(TakeText(fuzeki_host_argument(i)).value_or(""));
  }
}

std::vector<std::string> WebPlatform::Arguments() { return arguments_; }

std::unique_ptr<ByteSource> WebPlatform::OpenPage(const std::string& path) {
  const auto found = std::find(arguments_.begin(), arguments_.end(), path);
  if (found == arguments_.end()) throw EInOutError("no such file: " + path);
  const int index = static_cast<int>(std::distance(arguments_.begin(), found));
  const double size = fuzeki_host_page_size(index);
  if (size < 0) throw EInOutError("the file could not be read: " + path);
  return std::make_unique<HostPage>(index, size);
}

int WebPlatform::ShowMessageBox(std::string_view text, unsigned flags) {
  const std::u16string units = converter_.ToUtf16(text);
  return fuzeki_host_show_box(units.data(), units.size(), flags);
}

void WebPlatform::DeliverRecord(std::string_view cp932) {
  // CR LF stays as it is: the clipboard gets the record's own line ends.
  const std::u16string units = converter_.ToUtf16(cp932);
  if (const std::optional<std::string> refused =
          TakeText(fuzeki_host_deliver(units.data(), units.size(), cp932.data(), cp932.size()))) {
    throw EClipboardError(*refused);
  }
}

void WebPlatform::CheckCanDeliverRecord() {
  if (const std::optional<std::string> problem = TakeText(fuzeki_host_delivery_problem())) {
    throw EClipboardError(*problem);
  }
}

void WebPlatform::ReportFailure(const FailureReason& reason) {
  const std::string text = FailureText(reason, MessageLanguage::kJapanese);
  fuzeki_host_failure_reason(text.data(), text.size());
}

}  // namespace fuzeki
