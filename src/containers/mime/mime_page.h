// The page inside a single-file save (MHTML, RFC 2557): a MIME message of
// type multipart/related whose root part is the page. The root part is
// decoded as it is read, line by line, so memory grows with the longest line
// of the file, never with the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "containers/mime/iso_2022_jp.h"
#include "containers/mime/mime_headers.h"
#include "containers/mime/transfer_decoding.h"
#include "input/byte_source.h"

namespace fuzeki {

// Where the header block at the start of a file stands, seen so far.
enum class MessageHead {
  kUnknown,    // every line so far is a header line; the block has not ended
  kNone,       // a line that is no header line: the file is no MIME message
  kMultipart,  // the block has ended, and says multipart/related with a boundary
};

// Looks at the first bytes of a file, line by line as they arrive.
class MessageHeadTest {
 public:
  // The block may take this many bytes; a file whose first lines take more
  // is no single-file save.
  static constexpr std::size_t kMaxHeadBytes = 64 * 1024;

  // Looks at the complete lines of `start` (the file's first bytes, longer
  // at each call) that it has not seen yet.
  MessageHead Look(std::string_view start);

 private:
  HeaderBlock head_;
  std::size_t seen_ = 0;      // bytes of whole lines looked at
  std::size_t searched_ = 0;  // bytes searched for a line end
};

// Whether a header block says multipart/related and names a boundary.
bool IsMultipartRelated(const HeaderBlock& head);

// Reads the page out of the message that `file` holds from its first byte.
// Failures of the message itself (no root part, a part that cannot be
// decoded, a boundary that never comes) throw Failure kBrokenSingleFile.
class MimePage : public ByteSource {
 public:
  // Reads the message's head and goes on to the root part: the one the
  // `start` parameter names by its Content-ID (or Content-Location), else the
  // first. The parts before it are skipped unread.
  explicit MimePage(ByteSource& file);

  // The charset of the bytes handed out: the root part's charset parameter
  // as written, empty without one. A part in ISO-2022-JP is handed out in
  // CP932, and its charset is Shift_JIS.
  std::string_view Charset() const { return charset_; }

  std::size_t Read(char* buffer, std::size_t size) override;
  void Close() override { file_.Close(); }

 private:
  // The next line of the file into `line_`, its end ("\r\n", "\n", or empty
  // at the end of the file) into `ending_`; false at the end of the file.
  bool NextLine();
  // Whether `line_` is a delimiter line, and a closing one.
  bool IsDelimiter() const;
  bool IsCloseDelimiter() const;
  // Reads the current part's header block.
  HeaderBlock ReadPartHead();
  // Undoes the transfer encoding of `line_` onto `out`.
  void DecodeLine(std::string& out);
  [[noreturn]] static void Broken(const char* what);

  ByteSource& file_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool endOfFile_ = false;
  std::string line_;
  std::string_view ending_;

  std::string delimiter_;  // "--" and the boundary
  std::string charset_;
  TransferEncoding encoding_ = TransferEncoding::kIdentity;
  Base64Decoder base64_;
  // The end of the last line decoded, written once the next line shows the
  // part goes on: the one before a delimiter belongs to the delimiter.
  std::string_view heldEnding_;
  std::string pending_;  // decoded, not yet handed out
  bool iso2022Jp_ = false;
  Iso2022JpDecoder iso2022JpDecoder_;
  std::string iso2022JpBytes_;  // decoded, before they are turned into CP932
  std::size_t pendingOffset_ = 0;
  bool partEnded_ = false;
};

}  // namespace fuzeki
