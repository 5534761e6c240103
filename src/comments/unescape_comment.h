// Comment texts of the page in record form.
#pragma once

#include <string>
#include <string_view>

#include "common/code_page.h"

namespace fuzeki {

// Turns a comment text with backslash escapes into KIF comment lines, each
// starting with "*". The walk goes by UTF-16 unit, so a 0x5C inside a
// double-byte character is never taken for a backslash. Throws ECommentError
// for an empty text.
std::string UnescapeComment(std::string_view text, const CodePageConverter& converter);

}  // namespace fuzeki
