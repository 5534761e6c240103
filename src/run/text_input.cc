/*
 * Cuts the source's bytes into lines by way of one buffer. Only Fill reads the source, and the
 * bytes from position_ up to length_ are those not yet handed out. Ended may refill the buffer but
 * takes no byte from it, so it can be asked repeatedly.
 */
#include "run/text_input.h"

#include <cstring>

namespace fuzeki {

namespace {
constexpr char kCtrlZ = '\x1A';
}

TextInput::TextInput(ByteSource& source, std::size_t bufferSize)
    : source_(source), buffer_(bufferSize == 0 ? 1 : bufferSize) {}

bool TextInput::Fill() {
  if (position_ < length_) return true;
  if (endOfData_) return false;
  position_ = 0;
  length_ = source_.Read(buffer_.data(), buffer_.size());
  // Remembered, so that the source is not read again once it has given nothing.
  if (length_ == 0) endOfData_ = true;
  return length_ != 0;
}

bool TextInput::Ended() { return !Fill() || buffer_[position_] == kCtrlZ; }

void TextInput::AppendWithoutCr(std::string& line, const char* begin, const char* end) {
  while (begin < end) {
    const char* cr =
        static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)));
    if (cr == nullptr) {
      line.append(begin, end);
      return;
    }
    line.append(begin, cr);
    begin = cr + 1;
  }
}

void TextInput::ReadLine(std::string& line) {
  line.clear();
  if (Ended()) {
    if (lastLineUnterminated_) line.push_back(kCtrlZ);
    return;
  }
  while (Fill()) {
    const char* begin = buffer_.data() + position_;
    const char* end = buffer_.data() + length_;
    const char* lf =
        static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    if (lf != nullptr) {
      AppendWithoutCr(line, begin, lf);
      position_ = static_cast<std::size_t>(lf + 1 - buffer_.data());
      return;
    }
    // No LF among the buffered bytes: the line goes on after a refill and may outgrow the buffer.
    AppendWithoutCr(line, begin, end);
    position_ = length_;
  }
  // Reached only when the data ran out before an LF.
  lastLineUnterminated_ = true;
}

}  // namespace fuzeki
