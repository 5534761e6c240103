// The plain reading of a comment text beside UnescapeComment, which
// converts the runs between escapes in one call each: here every UTF-16
// unit is converted back on its own, as the escapes are defined.
#pragma once

#include <string>
#include <string_view>

#include "common/code_page.h"

namespace fuzeki::testing {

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

}  // namespace fuzeki::testing
