#include "run/run_main.h"

#include <memory>
#include <optional>
#include <string>

#include "common/box_texts.h"
#include "common/errors.h"
#include "containers/saved_page.h"
#include "input/page_reader.h"
#include "input/text_input.h"
#include "page/scan.h"
#include "record/record_text.h"

namespace fuzeki {
namespace {

// Failures of the file the page was saved in, not of a line of the page.
bool IsContainerFailure(FailureKind kind) {
  return kind == FailureKind::kBrokenSingleFile || kind == FailureKind::kBrokenWebArchive;
}

}  // namespace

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

  // From the start of the scan until the record is laid out: the page out of
  // the file it was saved in, its lines as they are, and as CP932.
  std::optional<SavedPage> saved;
  std::optional<TextInput> input;
  std::optional<PageReader> reader;
  bool scanning = false;  // a failure while scanning is at the line handed out last
  try {
    platform.CheckCanDeliverRecord();
    std::string record;
    GameSummary game;
    {
      const CodePageConverter& converter = platform.Converter();
      saved.emplace(*page);
      PageScan scan(platform, converter,
                    reader.emplace(input.emplace(saved->Page()), converter, saved->EncodingHint()));
      scanning = true;
      scan.ScanAll();
      scanning = false;
      input->Close();
      if (scan.Record().moveLines.empty()) {
        // A browser's single-file save drops the page's scripts, and the
        // moves with them: the user has to save the page another way.
        if (saved->Container() == PageContainer::kSingleFile) {
          throw Failure(FailureKind::kNoMoveInSingleFile, "the single-file save holds no move");
        }
        throw EAbort("the page holds no move");
      }
      game = scan.Summary();
      record = AssembleRecord(scan.TakeRecord());
    }
    reader.reset();
    input.reset();
    saved.reset();
    // Everything the scan kept (comments, line buffers) is gone by now: the
    // record alone is held while the platform puts it on the clipboard.
    platform.DeliverRecord(record);
    platform.ReportRecord(game);
    platform.ShowMessageBox(kRecordCopiedText, kMbOk | kMbIconInformation);
  } catch (...) {
    FailureReason reason = ReasonOfCurrentFailure();
    if (scanning && !IsContainerFailure(reason.kind)) reason.line = reader->LineNumber();
    platform.ReportFailure(reason);
    platform.ShowMessageBox(kFailureText, kMbOk | kMbIconWarning);
    return 1;
  }
  return 0;
}

}  // namespace fuzeki
