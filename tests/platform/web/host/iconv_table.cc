// Writes the Linux (iconv) converter's table of every valid CP932 character
// as C++ initialisers, for the browser converter's tests to compare with:
//   fuzeki_iconv_table FILE
// One row a character: { code, unit, code written back for that unit }, the
// code as (lead << 8 | trail) for double-byte characters.
#include <cstdio>
#include <string>

#include "platform/linux/cp932_iconv.h"

namespace {

unsigned Code(const std::string& bytes) {
  unsigned code = 0;
  for (const char byte : bytes) code = code << 8 | static_cast<unsigned char>(byte);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::string rows;
  const auto add = [&rows](const std::string& bytes) {
    const std::u16string units = fuzeki::linux_platform::Cp932ToUtf16(bytes);
    if (units.size() != 1 || units[0] == u'\uFFFD') return;  // no character
    const std::string back = fuzeki::linux_platform::Utf16ToCp932(units);
    char row[64];
    std::snprintf(row, sizeof row, "{0x%04X, 0x%04X, 0x%04X},\n", Code(bytes),
                  static_cast<unsigned>(units[0]), Code(back));
    rows += row;
  };
  for (unsigned byte = 0; byte <= 0xFF; ++byte) add(std::string(1, static_cast<char>(byte)));
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      add(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr || std::fwrite(rows.data(), 1, rows.size(), file) != rows.size() ||
      std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
