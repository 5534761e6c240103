/*
 * Copies the text through UTF-16 in runs: each backslash first sends the units before it through
 * the converter, then adds its own replacement as plain bytes, and the last run follows after the
 * loop.
 */
#include "comments/unescape_comment.h"

#include "common/cp932.h"
#include "common/errors.h"

namespace fuzeki {

std::string UnescapeComment(std::string_view text, const CodePageConverter& converter) {
  if (text.empty()) throw Failure(FailureKind::kEmptyComment, "empty comment text");
  const std::u16string units = converter.ToUtf16(text);
  const std::size_t count = units.size();
  const std::u16string_view all(units);

  std::string out = "*";
  out.reserve(text.size() + 8);
  // Units between escapes go back in one call: the conversion is stateless,
  // so that gives the same bytes as converting them one by one.
  std::size_t runStart = 0;
  std::size_t i = 0;
  while (i < count) {
    if (units[i] != u'\\') {
      ++i;
      continue;
    }
    out.append(converter.FromUtf16(all.substr(runStart, i - runStart)));
    // Without this case i would become count + 1, and the substr after the loop would throw.
    if (i + 1 == count) {
      out.push_back('\\');
      i += 1;
    } else {
      switch (units[i + 1]) {
        case u'n':
          out.append(kCrLf);
          if (i + 2 < count) out.push_back('*');
          break;
        case u't':
          out.push_back('\t');
          break;
        case u'\\':
          out.push_back('\\');
          break;
        case u'"':
          out.push_back('"');
          break;
        case u'\'':
          out.push_back('\'');
          break;
        default:
          out.push_back('\\');
          break;
      }
      // The unit after the backslash is used up as well, so in \\n the second backslash starts no
      // escape and the result is *\n, not a line break.
      i += 2;
    }
    runStart = i;
  }
  out.append(converter.FromUtf16(all.substr(runStart)));
  return out;
}

}  // namespace fuzeki
