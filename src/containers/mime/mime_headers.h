// The header lines of a MIME message and of its parts, as single-file saves
// of web pages write them (RFC 2045, RFC 2557).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzeki {

// One header field, its folded lines joined: the name as written, the value
// with its line breaks removed (the blank that begins each continuation line
// stays) and without blanks at either end.
struct HeaderField {
  std::string name;
  std::string value;
};

// Collects the lines of a header block, one at a time, without their line
// ends. A header line is a name of printable ASCII other than ":" followed by
// ":"; a line that begins with a blank or a tab continues the field before it.
class HeaderBlock {
 public:
  // Takes the next line: false when it is none of the above (the empty line
  // that ends the block included), and then the block is left as it was.
  bool Add(std::string_view line);

  const std::vector<HeaderField>& Fields() const { return fields_; }
  // The value of the first field called `name` (in any letter case).
  std::optional<std::string_view> Value(std::string_view name) const;

 private:
  std::vector<HeaderField> fields_;
};

// A Content-Type value split up: the media type in lower case, and the
// parameters with their names in lower case and their values unquoted.
struct ContentType {
  std::string mediaType;
  std::vector<HeaderField> parameters;

  std::optional<std::string_view> Parameter(std::string_view name) const;
};

// Parses `value` ("multipart/related; type=\"text/html\"; boundary=..."). A
// parameter value is a quoted string (backslash escapes a character) or runs
// to the next ";" or blank; a parameter that cannot be read ends the list.
ContentType ParseContentType(std::string_view value);

// `text` in lower case, ASCII letters only.
std::string AsciiLower(std::string_view text);

// `text` without blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

}  // namespace fuzeki
