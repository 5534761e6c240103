#include "run/run_main.h"

#include <memory>
#include <optional>
#include <string>

#include "common/box_texts.h"
#include "common/errors.h"
#include "input/page_reader.h"
#include "input/text_input.h"
#include "page/scan.h"
#include "record/record_text.h"

namespace fuzeki {

int RunMain(Platform& platform) {
  const std::vector<std::string> arguments = platform.Arguments();
  if (arguments.size() != 1) {
    FailureReason reason(FailureKind::kNotOnePage);
    reason.code = static_cast<int>(arguments.size());
    platform.ReportFailure(reason);
    platform.ShowMessageBox(kWrongArgumentText, kMbOk | kMbIconWarning);
    return 1;
  }

  std::unique_ptr<ByteSource> page;
  try {
    page = platform.OpenPage(arguments.front());
    if (!page) throw EInOutError("no page");
  } catch (...) {
    // Whatever went wrong, the page was not opened; the exception tells why.
    FailureReason reason = ReasonOfCurrentFailure();
    reason.kind = FailureKind::kPageNotOpened;
    if (reason.subject.empty()) reason.subject = arguments.front();
    platform.ReportFailure(reason);
    platform.ShowMessageBox(kCannotOpenText, kMbOk | kMbIconWarning);
    return 1;
  }

  // From the start of the scan until the record is laid out: the page's lines
  // as they are, and as CP932.
  std::optional<TextInput> input;
  std::optional<PageReader> reader;
  bool scanning = false;  // a failure while scanning is at the line handed out last
  try {
    platform.CheckCanDeliverRecord();
    std::string record;
    GameSummary game;
    {
      const CodePageConverter& converter = platform.Converter();
      PageScan scan(platform, converter, reader.emplace(input.emplace(*page), converter));
      scanning = true;
      scan.ScanAll();
      scanning = false;
      input->Close();
      if (scan.Record().moveLines.empty()) throw EAbort("the page holds no move");
      game = scan.Summary();
      record = AssembleRecord(scan.TakeRecord());
    }
    reader.reset();
    input.reset();
    // Everything the scan kept (comments, line buffers) is gone by now: the
    // record alone is held while the platform puts it on the clipboard.
    platform.DeliverRecord(record);
    platform.ReportRecord(game);
    platform.ShowMessageBox(kRecordCopiedText, kMbOk | kMbIconInformation);
  } catch (...) {
    FailureReason reason = ReasonOfCurrentFailure();
    if (scanning) reason.line = reader->LineNumber();
    platform.ReportFailure(reason);
    platform.ShowMessageBox(kFailureText, kMbOk | kMbIconWarning);
    return 1;
  }
  return 0;
}

}  // namespace fuzeki
