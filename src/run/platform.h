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
#include "common/message_box.h"

namespace fuzeki {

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

// The code page converter and the message boxes are interfaces of their own,
// for the parts of the core that need only them.
class Platform : public CodePageConverter, public MessageBoxes {
 public:
  // The command-line arguments after the program path, each in the form
  // OpenPage takes it back.
  virtual std::vector<std::string> Arguments() = 0;

  // Opens an existing file read-only. Throws (any exception) when the file
  // cannot be opened: missing, a directory, a name over 259 bytes, ...
  virtual std::unique_ptr<ByteSource> OpenPage(const std::string& path) = 0;

  // Replaces the clipboard's contents with `cp932` as text. Throws when the
  // clipboard cannot be written.
  virtual void SetClipboardText(std::string_view cp932) = 0;
};

}  // namespace fuzeki
