// The page as a sequence of lines, streamed through a fixed buffer: memory
// grows with the longest line, never with the file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "run/platform.h"

namespace fuzeki {

// Line rules: a line ends at LF or CR LF, which is not part of it; a CR not
// followed by LF is dropped from the line; the last line needs no end mark.
// The input ends at the end of the data or at a Ctrl-Z (0x1A) where a line
// begins; a Ctrl-Z anywhere else is an ordinary byte of the line.
class TextInput {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;

  explicit TextInput(ByteSource& source, std::size_t bufferSize = kDefaultBufferSize);

  // True once the input has ended.
  bool Ended();

  // Replaces `line` with the next line. Reading after the input has ended is
  // no error: it gives an empty line, or a single 0x1A when the data's last
  // line had no end mark.
  void ReadLine(std::string& line);

  void Close() { source_.Close(); }

 private:
  // Refills the buffer when it is used up; false at the end of the data.
  bool Fill();
  void AppendWithoutCr(std::string& line, const char* begin, const char* end);

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool endOfData_ = false;
  bool lastLineUnterminated_ = false;
};

}  // namespace fuzeki
