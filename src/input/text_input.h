// The page as a sequence of lines, streamed through a fixed buffer: memory
// grows with the longest line, never with the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/growing_bytes.h"
#include "input/byte_source.h"

namespace fuzeki {

// Line rules: a line ends at LF or CR LF, which is not part of it; a CR not
// followed by LF is dropped from the line; the last line needs no end mark.
// The input ends at the end of the data or at a Ctrl-Z (0x1A) where a line
// begins; a Ctrl-Z anywhere else is an ordinary byte of the line.
class TextInput {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;

  explicit TextInput(ByteSource& source, std::size_t bufferSize = kDefaultBufferSize);

  // Before the first line is read: when the data starts with `bytes`, drops
  // them, so that the line rules apply to what follows as if it began the
  // data, and returns true.
  bool DropLeading(std::string_view bytes);

  // True once the input has ended.
  bool Ended();

  // The next line. Reading after the input has ended is no error: it gives
  // an empty line, or a single 0x1A when the data's last line had no end
  // mark. The text stays valid until the second call after this one, so a
  // line and the one read after it can be used together.
  std::string_view ReadLine();

  // Gives up the line the last ReadLine gave, for a caller that has copied
  // it: the next ReadLine reads into its place, so the line read before it
  // stays valid one call longer. At most once after each ReadLine.
  void ReleaseLastLine() { nextLine_ ^= 1; }

  // How many lines of the page have been read: the number of the line the
  // last ReadLine gave, counted from 1. Reads after the end add nothing.
  std::uint64_t LineNumber() const { return lineNumber_; }

  void Close() { source_.Close(); }

 private:
  // A line that is not handed out in place: kept as it is put together.
  class LineBuffer : public GrowingBytes {
   public:
    LineBuffer() : GrowingBytes(256) {}
  };

  // Makes unread data available, refilling when the current read buffer is
  // used up; false at the end of the data.
  bool Fill();
  void AppendWithoutCr(LineBuffer& line, const char* begin, const char* end);

  // Data is read into one of three buffers in turn. A line that lies whole
  // in one, with no CR but the one before its LF, is handed out in place;
  // the buffer is not refilled while either of the last two lines lies in
  // it, and with three there is always one free.
  static constexpr std::size_t kReadBuffers = 3;
  static constexpr std::size_t kNoBuffer = kReadBuffers;

  ByteSource& source_;
  std::size_t bufferSize_;
  std::array<std::vector<char>, kReadBuffers> buffers_;
  std::size_t current_ = 0;  // the buffer holding the unread data
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool endOfData_ = false;
  bool lastLineUnterminated_ = false;
  std::array<LineBuffer, 2> lines_;  // used in turn
  // For each of the two lines: the read buffer it lies in, or kNoBuffer when
  // it is held in its LineBuffer.
  std::array<std::size_t, 2> lineBuffer_{kNoBuffer, kNoBuffer};
  std::size_t nextLine_ = 0;
  std::uint64_t lineNumber_ = 0;
};

}  // namespace fuzeki
