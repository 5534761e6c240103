// Everything the run needs from the system it runs on. The driver talks to
// the outside world only through this interface, so a whole run can be
// driven by an in-memory fake.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "common/errors.h"

namespace fuzeki {

// Message box flags and results, with the values the desktop uses.
inline constexpr unsigned kMbOk = 0x00;
inline constexpr unsigned kMbYesNo = 0x04;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The raw bytes of an open page.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer`; returns 0 at the end of the data.
  // Throws EInOutError on a read error.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // Throws EInOutError when closing fails.
  virtual void Close() = 0;
};

class Platform : public CodePageConverter {
 public:
  // The command-line arguments after the program path, each in the form
  // OpenPage takes it back.
  virtual std::vector<std::string> Arguments() = 0;

  // Opens an existing file read-only. Throws (any exception) when the file
  // cannot be opened: missing, a directory, a name over 259 bytes, ...
  virtual std::unique_ptr<ByteSource> OpenPage(const std::string& path) = 0;

  // A modal box with the caption "Fuzeki". `text` is CP932. Returns the id
  // of the pressed button.
  virtual int ShowMessageBox(std::string_view text, unsigned flags) = 0;

  // Checks, without writing anything, that SetClipboardText can reach a
  // clipboard at all, so that a run that cannot deliver ends before the user
  // is asked anything. Throws a Failure with the reason when it cannot.
  virtual void CheckDelivery() = 0;

  // Replaces the clipboard's contents with `cp932` as text, and returns only
  // once the clipboard holds it. Throws when that cannot be confirmed;
  // nothing it started writes the clipboard after that.
  virtual void SetClipboardText(std::string_view cp932) = 0;

  // Told why the run failed, right before the warning box. Puts the reason
  // where the user can read it, if the system has such a place; never throws
  // on its own account.
  virtual void ReportFailure(const FailureReason& reason) = 0;
};

}  // namespace fuzeki
