/*
 * Cuts the text between two double quotes out of a line, as a view into that line's bytes.
 */
#include "page/page_format.h"

namespace fuzeki {

std::string_view QuotedText(std::string_view line) {
  const std::size_t first = line.find('"');
  if (first == std::string_view::npos) return {};
  const std::size_t second = line.find('"', first + 1);
  if (second == std::string_view::npos) return {};
  return line.substr(first + 1, second - first - 1);
}

}  // namespace fuzeki
