// The Platform of the browser page. The page (or whatever hosts the module)
// gives the files, answers the boxes and takes the record through the
// functions of bridge.h; this class only translates. Boxes and the record
// are handed over as UTF-16, converted as the comments are.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/web_converter.h"
#include "run/platform.h"

namespace fuzeki {

class WebPlatform : public Platform {
 public:
  // Takes the host's files as the arguments: their names, in order.
  WebPlatform();

  const CodePageConverter& Converter() const override { return converter_; }
  std::vector<std::string> Arguments() override;
  // `path` is one of the names Arguments gave; a file the host could not
  // read cannot be opened.
  std::unique_ptr<ByteSource> OpenPage(const std::string& path) override;
  int ShowMessageBox(std::string_view text, unsigned flags) override;
  // Asks the host, without writing anything, whether the record can be
  // delivered at all; throws EClipboardError with the host's reason when not.
  void CheckCanDeliverRecord() override;
  // Hands the record to the host, which writes the clipboard; throws
  // EClipboardError with the host's reason when it is refused.
  void DeliverRecord(std::string_view cp932) override;
  // The page shows the record itself under the confirmation.
  void ReportRecord(const GameSummary&) override {}
  // Tells the host why the run failed, in a Japanese sentence, for it to
  // show beside the failure box.
  void ReportFailure(const FailureReason& reason) override;

 private:
  web_platform::WebConverter converter_;
  std::vector<std::string> arguments_;
};

}  // namespace fuzeki
