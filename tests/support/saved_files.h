// Files as browsers save pages, written by the tests themselves: single-file
// saves (MIME) with their parts encoded, and binary property lists laid out
// object by object, so a test can put any object anywhere and break any
// field of the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzeki::testing {

// `bytes` quoted-printable, lines broken with soft breaks ("=" CR LF) so
// that no encoded line is longer than `width` characters, and the page's own
// line ends written as CR LF. Every byte outside printable ASCII, "=" and a
// blank before a line end is written as "=XX" (upper-case hex), as writers
// do; a soft break can fall between the two bytes of a character.
std::string QuotedPrintable(std::string_view bytes, std::size_t width = 76);

// `bytes` in base64, `width` characters a line, lines ending in CR LF.
std::string Base64(std::string_view bytes, std::size_t width = 76);

// A MIME part: its header lines (without line ends) and its body as written.
struct MimePart {
  std::vector<std::string> headers;
  std::string body;
};

// A multipart/related message: `head` header lines, then the parts, each
// after a delimiter line of `boundary`, then the closing delimiter. Lines end
// in CR LF.
std::string MimeMessage(const std::vector<std::string>& head, std::string_view boundary,
                        const std::vector<MimePart>& parts);

// The boundary SingleFileSave writes.
inline constexpr std::string_view kSingleFileBoundary = "----=_NextPart_000_0000_01DA0000.00000000";

// A page as Internet Explorer saved it whole (.mht): one text/html part in
// `transferEncoding` ("quoted-printable", "base64", or anything written as
// it is), with `charset` when it is not empty.
std::string SingleFileSave(std::string_view page, std::string_view transferEncoding,
                           std::string_view charset = "shift_jis");

// The objects of a binary property list, laid out in the order they are
// added; references are object numbers.
class PlistWriter {
 public:
  // Each returns the object's number.
  std::size_t Ascii(std::string_view text);
  std::size_t Utf16(std::u16string_view text);
  // Data with its size in the marker when it is below 15, else in an
  // integer of `sizeWidth` bytes (1, 2, 4 or 8); `sizeWidth` forces that
  // form for short data too when it is not 0.
  std::size_t Data(std::string_view bytes, std::size_t sizeWidth = 0);
  std::size_t Integer(std::int64_t value);
  std::size_t Array(const std::vector<std::size_t>& items);
  // Keys and values by their numbers.
  std::size_t Dictionary(const std::vector<std::pair<std::size_t, std::size_t>>& entries);
  // A number for an object written later with Set.
  std::size_t Reserve();
  void Set(std::size_t number, std::string encoded);
  // The encoded object `number`, to be changed by a test.
  std::string& Encoded(std::size_t number) { return objects_[number]; }

  // The whole file: header, objects, offset table, trailer.
  std::string Build(std::size_t top) const;

  std::size_t referenceSize = 2;  // bytes of a reference
  std::size_t offsetSize = 4;     // bytes of an offset

 private:
  std::string Reference(std::size_t number) const;
  std::string Counted(unsigned kind, std::size_t count) const;
  std::vector<std::string> objects_;
};

// A web archive of `page`: its WebMainResource holds WebResourceData,
// WebResourceMIMEType, WebResourceTextEncodingName (when `encodingName` is
// not empty) and WebResourceURL; one subresource beside it. With `mainLast`
// the main resource's objects come after everything else.
std::string WebArchive(std::string_view page, std::string_view encodingName = "shift_jis",
                       bool mainLast = false);

}  // namespace fuzeki::testing
