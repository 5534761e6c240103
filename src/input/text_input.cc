#include "input/text_input.h"

#include <algorithm>
#include <cstring>

#include "input/line_break.h"

namespace fuzeki {

namespace {
constexpr char kCtrlZ = '\x1A';
// A line this long or shorter is looked through once for CR and LF.
constexpr std::size_t kShortLine = 320;
}  // namespace

TextInput::TextInput(ByteSource& source, std::size_t bufferSize)
    : source_(source), bufferSize_(bufferSize == 0 ? 1 : bufferSize) {}

bool TextInput::Fill() {
  if (position_ < length_) return true;
  if (endOfData_) return false;
  // The first buffer that no line handed out lies in, the current one if
  // it can be.
  std::size_t next = current_;
  while (next == lineBuffer_[0] || next == lineBuffer_[1]) next = (next + 1) % kReadBuffers;
  std::vector<char>& buffer = buffers_[next];
  if (buffer.empty()) buffer.resize(bufferSize_);
  current_ = next;
  position_ = 0;
  length_ = source_.Read(buffer.data(), buffer.size());
  if (length_ == 0) endOfData_ = true;
  return length_ != 0;
}

bool TextInput::DropLeading(std::string_view bytes) {
  std::vector<char>& buffer = buffers_[current_];
  if (buffer.empty()) buffer.resize(std::max(bufferSize_, bytes.size()));
  while (length_ < bytes.size() && !endOfData_) {
    const std::size_t got = source_.Read(buffer.data() + length_, buffer.size() - length_);
    length_ += got;
    endOfData_ = got == 0;
  }
  // On a mismatch position_ stays 0, so the bytes read here still count as unread in Fill.
  if (length_ < bytes.size() || std::memcmp(buffer.data(), bytes.data(), bytes.size()) != 0) {
    return false;
  }
  position_ = bytes.size();
  return true;
}

// The Ctrl-Z is not stepped over, so once met it ends the input for later calls too.
bool TextInput::Ended() { return !Fill() || buffers_[current_][position_] == kCtrlZ; }

void TextInput::AppendWithoutCr(LineBuffer& line, const char* begin, const char* end) {
  while (begin < end) {
    const char* cr =
        static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)));
    if (cr == nullptr) {
      line.Append(begin, end);
      return;
    }
    line.Append(begin, cr);
    begin = cr + 1;
  }
}

std::string_view TextInput::ReadLine() {
  const std::size_t slot = nextLine_;
  nextLine_ ^= 1;
  LineBuffer& line = lines_[slot];
  line.Clear();
  lineBuffer_[slot] = kNoBuffer;  // the line read two calls ago is given up
  if (Ended()) {
    if (lastLineUnterminated_) line.Append(&kCtrlZ, &kCtrlZ + 1);
    return line.View();
  }
  ++lineNumber_;
  bool started = false;  // whether part of the line is in `line` already
  while (Fill()) {
    const char* begin = buffers_[current_].data() + position_;
    const char* end = buffers_[current_].data() + length_;
    if (!started) {
      // Most lines are short: their first bytes are looked through once for
      // both marks. Beyond them, two searches of the system's for LF and CR
      // are faster than one pass of ours.
      const char* const mark =
          FindCrOrLf(begin, begin + std::min<std::size_t>(kShortLine, end - begin));
      const bool lf = mark != nullptr && *mark == '\n';
      if (lf || (mark != nullptr && mark + 1 != end && mark[1] == '\n')) {
        position_ = static_cast<std::size_t>(mark + (lf ? 1 : 2) - buffers_[current_].data());
        lineBuffer_[slot] = current_;
        return {begin, static_cast<std::size_t>(mark - begin)};
      }
    }
    const char* lf =
        static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    if (lf != nullptr) {
      position_ = static_cast<std::size_t>(lf + 1 - buffers_[current_].data());
      const char* const text = lf != begin && lf[-1] == '\r' ? lf - 1 : lf;
      if (!started && std::memchr(begin, '\r', static_cast<std::size_t>(text - begin)) == nullptr) {
        lineBuffer_[slot] = current_;
        return {begin, static_cast<std::size_t>(text - begin)};
      }
      AppendWithoutCr(line, begin, lf);
      return line.View();
    }
    AppendWithoutCr(line, begin, end);
    started = true;
    position_ = length_;
  }
  lastLineUnterminated_ = true;
  return line.View();
}

}  // namespace fuzeki
