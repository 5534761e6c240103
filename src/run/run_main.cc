#include "run/run_main.h"

#include <memory>
#include <string>

#include "common/errors.h"
#include "record/record_text.h"
#include "run/messages.h"
#include "run/page_reader.h"
#include "run/scan.h"
#include "run/text_input.h"

namespace fuzeki {

int RunMain(Platform& platform) {
  const std::vector<std::string> arguments = platform.Arguments();
  if (arguments.size() != 1) {
    platform.ShowMessageBox(kWrongArgumentText, kMbOk | kMbIconWarning);
    return 1;
  }

  std::unique_ptr<ByteSource> page;
  try {
    page = platform.OpenPage(arguments.front());
    if (!page) throw EInOutError("no page");
  } catch (...) {
    platform.ShowMessageBox(kCannotOpenText, kMbOk | kMbIconWarning);
    return 1;
  }

  try {
    std::string record;
    {
      TextInput input(*page);
      PageReader reader(input, platform);
      PageScan scan(platform, reader);
      scan.ScanAll();
      input.Close();
      if (scan.Record().moveLines.empty()) throw EAbort("the page holds no move");
      record = AssembleRecord(scan.TakeRecord());
    }
    // Everything the scan kept (comments, line buffers) is gone by now: the
    // record alone is held while the platform puts it on the clipboard.
    platform.SetClipboardText(record);
    platform.ShowMessageBox(kRecordCopiedText, kMbOk | kMbIconInformation);
  } catch (...) {
    platform.ShowMessageBox(kFailureText, kMbOk | kMbIconWarning);
    return 1;
  }
  return 0;
}

}  // namespace fuzeki
