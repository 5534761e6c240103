// Comment texts of the page in record form.
#pragma once

#include <string>
#include <string_view>

#include "common/code_page.h"

namespace fuzeki {

// Turns a comment text with backslash escapes into KIF comment lines, each
// starting with "*". The escapes: \n ends the line (CR LF, and a "*" starts
// the next one unless the text ends there), \t is a tab, \\, \" and \' are
// the character itself. Any other escape keeps the backslash and drops the
// character after it ("a\xb" gives "*a\b"); a backslash at the very end is
// kept. The walk goes by UTF-16 unit, so a 0x5C inside a double-byte
// character is never taken for a backslash, and the character an unknown
// escape drops may be a double-byte one. Throws a Failure of kind
// kEmptyComment for an empty text.
std::string UnescapeComment(std::string_view text, const CodePageConverter& converter);

}  // namespace fuzeki
