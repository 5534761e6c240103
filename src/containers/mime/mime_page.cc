/*
 * Finds the root part of a multipart/related message and hands out its decoded bytes piece by
 * piece. The head test works on a growing prefix of the file and keeps its place between calls.
 * The page reader takes the message from its first byte again: its constructor parses the head and
 * stops just behind the root part's header block, so that Read goes on with the body. Both go
 * through NextLine, whose current line the delimiter checks and the decoding share, so each check
 * must come before the next line is fetched.
 */
#include "containers/mime/mime_page.h"

#include <algorithm>
#include <cstring>

#include "common/errors.h"

namespace fuzeki {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;

// A Content-ID or a start parameter without its angle brackets.
std::string_view WithoutBrackets(std::string_view id) {
  id = TrimBlanks(id);
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
  return id;
}

}  // namespace

bool IsMultipartRelated(const HeaderBlock& head) {
  const std::optional<std::string_view> value = head.Value("Content-Type");
  if (!value) return false;
  const ContentType type = ParseContentType(*value);
  const std::optional<std::string_view> boundary = type.Parameter("boundary");
  return type.mediaType == "multipart/related" && boundary && !boundary->empty();
}

MessageHead MessageHeadTest::Look(std::string_view start) {
  for (;;) {
    // A long unfinished line is not searched again: after "AB", a call with "ABC" and a line feed
    // searches from offset 2, yet the line is still cut from `seen_`, 0.
    const std::size_t lf = start.find('\n', std::max(seen_, searched_));
    if (lf == std::string_view::npos) {
      searched_ = start.size();
      return start.size() > kMaxHeadBytes ? MessageHead::kNone : MessageHead::kUnknown;
    }
    // `lf` counts from the file's start, so the limit holds for the whole block, line ends
    // included, and not for each line.
    if (lf >= kMaxHeadBytes) return MessageHead::kNone;
    std::string_view line = start.substr(seen_, lf - seen_);
    if (line.ends_with('\r')) line.remove_suffix(1);
    seen_ = lf + 1;
    if (line.empty())
      return IsMultipartRelated(head_) ? MessageHead::kMultipart : MessageHead::kNone;
    if (!head_.Add(line)) return MessageHead::kNone;
  }
}

void MimePage::Broken(const char* what) {
  throw Failure(FailureKind::kBrokenSingleFile, std::string("single-file save: ") + what);
}

bool MimePage::NextLine() {
  line_.clear();
  bool any = false;
  for (;;) {
    // The buffer is used up. After a read of 0 bytes `endOfFile_` keeps the file from being read
    // again.
    if (position_ == length_) {
      if (endOfFile_) break;
      position_ = 0;
      length_ = file_.Read(buffer_.data(), buffer_.size());
      if (length_ == 0) {
        endOfFile_ = true;
        break;
      }
    }
    any = true;
    const char* const begin = buffer_.data() + position_;
    const std::size_t available = length_ - position_;
    const void* const lf = std::memchr(begin, '\n', available);
    if (lf == nullptr) {
      // The line goes on in the next buffer. The "\r" is looked for in `line_` only after the "\n"
      // is found, so a pair split between two buffers still counts as one line end.
      line_.append(begin, available);
      position_ = length_;
      continue;
    }
    const std::size_t count = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
    line_.append(begin, count);
    position_ += count + 1;
    if (line_.ends_with('\r')) {
      line_.pop_back();
      ending_ = "\r\n";
    } else {
      ending_ = "\n";
    }
    return true;
  }
  // A last line without "\n" is still returned once, with an empty ending; the call after it
  // returns false.
  ending_ = {};
  return any;
}

// With the boundary "b", the lines "--b", "--b--" and "--b " match, but "--bc" does not, since "c"
// is left over.
bool MimePage::IsDelimiter() const {
  if (!std::string_view(line_).starts_with(delimiter_)) return false;
  std::string_view rest = std::string_view(line_).substr(delimiter_.size());
  if (rest.starts_with("--")) rest.remove_prefix(2);
  return TrimBlanks(rest).empty();
}

// Call this only after IsDelimiter() was true for the same line: substr throws when `line_` is
// shorter than `delimiter_`.
bool MimePage::IsCloseDelimiter() const {
  return std::string_view(line_).substr(delimiter_.size()).starts_with("--");
}

HeaderBlock MimePage::ReadPartHead() {
  HeaderBlock head;
  std::size_t bytes = 0;
  for (;;) {
    if (!NextLine()) Broken("a part's head is cut short");
    if (line_.empty()) return head;
    bytes += line_.size();
    if (bytes > MessageHeadTest::kMaxHeadBytes || !head.Add(line_)) {
      Broken("a part's head holds a line that is no header line");
    }
  }
}

MimePage::MimePage(ByteSource& file) : file_(file), buffer_(kReadSize) {
  // The message's head, which MessageHeadTest has found complete.
  HeaderBlock head;
  while (NextLine() && !line_.empty()) {
    if (!head.Add(line_)) Broken("the head holds a line that is no header line");
  }
  if (!IsMultipartRelated(head)) Broken("the head names no multipart/related boundary");
  const ContentType type = ParseContentType(*head.Value("Content-Type"));
  delimiter_ = "--" + std::string(*type.Parameter("boundary"));
  const std::string start(WithoutBrackets(type.Parameter("start").value_or("")));

  // The preamble, up to the first delimiter.
  do {
    if (!NextLine()) Broken("no part");
  } while (!IsDelimiter());
  for (;;) {
    // Either loop that leads here leaves the delimiter in `line_`; a closing one means no further
    // part can be the root.
    if (IsCloseDelimiter()) Broken("no root part");
    const HeaderBlock part = ReadPartHead();
    // Without a start parameter the first part is taken. Otherwise the names must match exactly,
    // letter case included, while "<a@b>" and "a@b" count as the same.
    const bool root = start.empty() ||
                      WithoutBrackets(part.Value("Content-ID").value_or("")) == start ||
                      TrimBlanks(part.Value("Content-Location").value_or("")) == start;
    if (root) {
      const std::string encoding =
          AsciiLower(TrimBlanks(part.Value("Content-Transfer-Encoding").value_or("")));
      if (encoding == "quoted-printable") {
        encoding_ = TransferEncoding::kQuotedPrintable;
      } else if (encoding == "base64") {
        encoding_ = TransferEncoding::kBase64;
      } else if (encoding.empty() || encoding == "7bit" || encoding == "8bit" ||
                 encoding == "binary") {
        encoding_ = TransferEncoding::kIdentity;
      } else {
        Broken("the root part's transfer encoding is unknown");
      }
      // The parsed type is a temporary; its charset is copied into `charset_` before the statement
      // ends and the view into it dies.
      charset_ = ParseContentType(part.Value("Content-Type").value_or(""))
                     .Parameter("charset")
                     .value_or("");
      if (IsIso2022Jp(charset_)) {
        iso2022Jp_ = true;
        charset_ = "Shift_JIS";
      }
      return;
    }
    do {
      if (!NextLine()) Broken("no root part");
    } while (!IsDelimiter());
  }
}

void MimePage::DecodeLine(std::string& out) {
  switch (encoding_) {
    case TransferEncoding::kIdentity:
      // The first line writes an empty ending. For the lines "a" and "b" before a delimiter, "a",
      // the line end and "b" are written, and the end of "b" stays held for good.
      out += heldEnding_;
      out += line_;
      heldEnding_ = ending_;
      break;
    case TransferEncoding::kQuotedPrintable:
      out += heldEnding_;
      // After a soft break nothing is held, so "ab=" and "cd" join to "abcd".
      heldEnding_ = DecodeQuotedPrintableLine(line_, out) ? std::string_view() : ending_;
      break;
    case TransferEncoding::kBase64:
      if (!base64_.Add(line_, out)) Broken("the root part is no base64 text");
      break;
  }
}

std::size_t MimePage::Read(char* buffer, std::size_t size) {
  if (pendingOffset_ == pending_.size()) {
    pending_.clear();
    pendingOffset_ = 0;
    // One line may decode to nothing, such as an empty first line or half a base64 group. The loop
    // goes on until there are bytes, because a return of 0 means the end.
    while (pending_.empty() && !partEnded_) {
      // An ISO-2022-JP part is decoded first, then turned into CP932.
      std::string& decoded = iso2022Jp_ ? iso2022JpBytes_ : pending_;
      if (!NextLine()) Broken("the root part's boundary never comes");
      if (IsDelimiter()) {
        partEnded_ = true;
        if (encoding_ == TransferEncoding::kBase64 && !base64_.Finish(decoded)) {
          Broken("the root part is no whole base64 text");
        }
      } else {
        DecodeLine(decoded);
      }
      if (iso2022Jp_) {
        // At the delimiter the last bytes, those of base64's Finish included, must be appended
        // before the decoder is finished.
        iso2022JpDecoder_.Append(iso2022JpBytes_, pending_);
        if (partEnded_) iso2022JpDecoder_.Finish(pending_);
        iso2022JpBytes_.clear();
      }
    }
  }
  const std::size_t count = std::min(size, pending_.size() - pendingOffset_);
  std::memcpy(buffer, pending_.data() + pendingOffset_, count);
  pendingOffset_ += count;
  return count;
}

}  // namespace fuzeki
