// The check both UnescapeComment targets make: the result equals a walk that
// converts every UTF-16 unit back on its own, as the escapes are defined.
#pragma once

#include <string>
#include <string_view>

#include "comments/unescape_comment.h"
#include "common/code_page.h"
#include "common/errors.h"
#include "fuzz_check.h"

namespace fuzeki::fuzz {

inline std::string UnescapeUnitByUnit(std::string_view text, const CodePageConverter& converter) {
  const std::u16string units = converter.ToUtf16(text);
  std::string out = "*";
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] != u'\\') {
      out += converter.FromUtf16(std::u16string_view(&units[i], 1));
      continue;
    }
    if (i + 1 == units.size()) {
      out += '\\';
      continue;
    }
    switch (units[++i]) {
      case u'n':
        out += "\r\n";
        if (i + 1 < units.size()) out += '*';
        break;
      case u't':
        out += '\t';
        break;
      case u'\\':
        out += '\\';
        break;
      case u'"':
        out += '"';
        break;
      case u'\'':
        out += '\'';
        break;
      default:
        out += '\\';
        break;
    }
  }
  return out;
}

inline void CheckUnescape(std::string_view text, const CodePageConverter& converter) {
  try {
    const std::string out = UnescapeComment(text, converter);
    FUZZ_CHECK(!text.empty());
    FUZZ_CHECK(out.starts_with('*'));
    FUZZ_CHECK(out == UnescapeUnitByUnit(text, converter));
  } catch (const ECommentError&) {
    FUZZ_CHECK(text.empty());
  }
}

}  // namespace fuzeki::fuzz
