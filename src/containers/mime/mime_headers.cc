/*
 * Reads MIME header lines and takes a Content-Type value apart. HeaderBlock::Add collects the
 * lines of one block in order, joining continuation lines to the field before them, and Value
 * looks a field up by name. ParseContentType then splits such a value into a lower-case media type
 * and its parameters, which ContentType::Parameter searches. Malformed input raises no failure:
 * Add answers false, and the parser returns what it has read so far.
 */
#include "containers/mime/mime_headers.h"

namespace fuzeki {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

// A character of a parameter name or of an unquoted value (RFC 2045's token).
bool IsTokenCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;
  return std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

// A character of an unquoted parameter value. Writers put "=" and "/" in
// unquoted boundaries too, so a value runs to the next ";" or blank.
bool IsValueCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && c != ';' && c != '"';
}

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool HeaderBlock::Add(std::string_view line) {
  if (line.empty()) return false;
  // A line that begins with a blank continues the last field. Its leading blank stays as the
  // separator, so "a;" followed by " b" becomes "a; b"; with no field before it the line is
  // refused.
  if (IsBlank(line.front())) {
    if (fields_.empty()) return false;
    std::string& value = fields_.back().value;
    value += line;
    value.assign(TrimBlanks(value));
    return true;
  }
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  // A blank, control or non-ASCII byte in the name refuses the line, so "Name : x" is no field.
  for (const char c : line.substr(0, colon)) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
  }
  fields_.push_back(
      {std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1)))});
  return true;
}

// The first field of that name wins. The view points into the stored field, so a later Add may
// invalidate it.
std::optional<std::string_view> HeaderBlock::Value(std::string_view name) const {
  for (const HeaderField& field : fields_) {
    if (EqualsIgnoringCase(field.name, name)) return field.value;
  }
  return std::nullopt;
}

// Unlike header names, these are compared exactly. ParseContentType stores them in lower case, so
// `name` must be given in lower case.
std::optional<std::string_view> ContentType::Parameter(std::string_view name) const {
  for (const HeaderField& parameter : parameters) {
    if (parameter.name == name) return parameter.value;
  }
  return std::nullopt;
}

ContentType ParseContentType(std::string_view value) {
  ContentType type;
  const std::size_t semicolon = value.find(';');
  // Without a semicolon the count is npos, and substr takes the whole value.
  type.mediaType = AsciiLower(TrimBlanks(value.substr(0, semicolon)));
  if (semicolon == std::string_view::npos) return type;
  std::string_view rest = value.substr(semicolon + 1);
  for (;;) {
    rest = TrimBlanks(rest);
    std::size_t nameEnd = 0;
    while (nameEnd < rest.size() && IsTokenCharacter(rest[nameEnd])) ++nameEnd;
    // The normal end after a closing semicolon, as well as the stop at a character no name can
    // start with.
    if (nameEnd == 0) return type;
    std::string name = AsciiLower(rest.substr(0, nameEnd));
    rest = TrimBlanks(rest.substr(nameEnd));
    if (!rest.starts_with('=')) return type;
    rest = TrimBlanks(rest.substr(1));
    std::string parameterValue;
    if (rest.starts_with('"')) {
      std::size_t i = 1;
      for (; i < rest.size() && rest[i] != '"'; ++i) {
        // A backslash makes the next character literal, so a quote behind it does not close the
        // value: "a\"b" gives a"b.
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        parameterValue += rest[i];
      }
      if (i == rest.size()) return type;  // the quote never closes
      rest.remove_prefix(i + 1);
    } else {
      std::size_t end = 0;
      while (end < rest.size() && IsValueCharacter(rest[end])) ++end;
      // An empty unquoted value ends the parse and its name is dropped, whereas an empty quoted
      // one is kept.
      if (end == 0) return type;
      parameterValue.assign(rest.substr(0, end));
      rest.remove_prefix(end);
    }
    type.parameters.push_back({std::move(name), std::move(parameterValue)});
    rest = TrimBlanks(rest);
    if (!rest.starts_with(';')) return type;
    rest.remove_prefix(1);
  }
}

}  // namespace fuzeki
