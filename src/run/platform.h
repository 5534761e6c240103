// Everything the run needs from the system it runs on. The driver talks to
// the outside world only through this interface, so a whole run can be
// driven by an in-memory fake.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "common/errors.h"
#include "common/game_record.h"
#include "common/message_box.h"
#include "input/byte_source.h"

namespace fuzeki {

// The message boxes are an interface of their own, for the parts of the core
// that need only them.
class Platform : public MessageBoxes {
 public:
  // The system's one conversion between CP932, UTF-8 and UTF-16, for the
  // parts of the core that reinterpret text.
  virtual const CodePageConverter& Converter() const = 0;

  // The command-line arguments after the program path, each in the form
  // OpenPage takes it back.
  virtual std::vector<std::string> Arguments() = 0;

  // Opens an existing file read-only. Throws (any exception) when the file
  // cannot be opened: missing, a directory, a name over 259 bytes, ...
  virtual std::unique_ptr<ByteSource> OpenPage(const std::string& path) = 0;

  // Checks, without writing anything, that DeliverRecord can reach where the
  // record goes (a clipboard, normally) at all, so that a run that cannot
  // deliver ends before the user is asked anything. Throws a Failure with the
  // reason when it cannot.
  virtual void CheckCanDeliverRecord() = 0;

  // Delivers the record `cp932`: replaces the clipboard's contents with it as
  // text (or puts it where the user directed it instead), and returns only
  // once it is there. Throws when that cannot be confirmed; nothing it
  // started writes the clipboard after that.
  virtual void DeliverRecord(std::string_view cp932) = 0;

  // Told which game the record is once it is delivered, right before the
  // confirmation box, for a system that says it beside the box.
  virtual void ReportRecord(const GameSummary& game) = 0;

  // Told why the run failed, right before the warning box. Puts the reason
  // where the user can read it, if the system has such a place; never throws
  // on its own account.
  virtual void ReportFailure(const FailureReason& reason) = 0;
};

}  // namespace fuzeki
