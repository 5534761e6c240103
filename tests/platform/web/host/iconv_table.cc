// Writes what the Linux (iconv) converter makes of CP932 and of UTF-16, as
// C++ definitions for the browser converter's tests to compare with:
//   fuzeki_iconv_table FILE
// kIconvTable: every valid CP932 character, { code, unit, code written back
// for that unit }, the code as (lead << 8 | trail) for double-byte ones.
// kIconvCodes: every UTF-16 unit that is written as a code and not as '?',
// { unit, code }.
// kIconvTexts: what texts holding bytes that start no character decode to.
#include <cstddef>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/linux/cp932_iconv.h"

namespace {

unsigned Code(const std::string& bytes) {
  unsigned code = 0;
  for (const char byte : bytes) code = code << 8 | static_cast<unsigned char>(byte);
  return code;
}

// A literal of `count` escaped items in pieces of their own ("\x80" "\x41"),
// so that no escape runs into the next item; "" for none.
template <typename Item>
std::string Literal(const char* prefix, const Item* items, std::size_t count) {
  std::string literal = count == 0 ? std::string(prefix) + "\"\"" : "";
  for (std::size_t i = 0; i < count; ++i) {
    char piece[16];
    std::snprintf(piece, sizeof piece, " %s\"\\x%0*X\"", prefix, static_cast<int>(2 * sizeof(Item)),
                  static_cast<unsigned>(static_cast<std::make_unsigned_t<Item>>(items[i])));
    literal += piece;
  }
  return literal;
}

// The texts with bytes that start no character: every byte on its own and
// between blanks (a blank is no second byte), 0x80 after every lead byte
// and beside characters and other such bytes.
std::vector<std::string> NoCharacterTexts() {
  std::vector<std::string> texts;
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    const std::string alone(1, static_cast<char>(byte));
    texts.push_back(alone);
    texts.push_back(" " + alone + " ");
  }
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead <= 0x9F || lead >= 0xE0) texts.push_back({static_cast<char>(lead), '\x80'});
  }
  for (const char* text : {"a\x80z", "\x80\x80", "\x80\x81\x80", "\x81\x80\x80", "\x80\xA0",
                           "\x80\x81\x40", "\x82\xA0\x80\x82\xA2", "\x81\x80\x81"}) {
    texts.push_back(text);
  }
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  using fuzeki::linux_platform::Cp932ToUtf16;
  using fuzeki::linux_platform::Utf16ToCp932;
  std::string out = "// Written by fuzeki_iconv_table.\nconstexpr Row kIconvTable[] = {\n";
  const auto add = [&out](const std::string& bytes) {
    const std::u16string units = Cp932ToUtf16(bytes);
    if (units.size() != 1 || units[0] == u'\uFFFD') return;  // no character
    const std::string back = Utf16ToCp932(units);
    char row[64];
    std::snprintf(row, sizeof row, "{0x%04X, 0x%04X, 0x%04X},\n", Code(bytes),
                  static_cast<unsigned>(units[0]), Code(back));
    out += row;
  };
  for (unsigned byte = 0; byte <= 0xFF; ++byte) add(std::string(1, static_cast<char>(byte)));
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      add(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  out += "};\nconstexpr Written kIconvCodes[] = {\n";
  for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
    const std::string code = Utf16ToCp932(std::u16string(1, static_cast<char16_t>(unit)));
    if (code == "?" && unit != u'?') continue;
    char row[32];
    std::snprintf(row, sizeof row, "{0x%04X, 0x%04X},\n", unit, Code(code));
    out += row;
  }
  out += "};\nconstexpr Read kIconvTexts[] = {\n";
  for (const std::string& text : NoCharacterTexts()) {
    const std::u16string units = Cp932ToUtf16(text);
    out += "{{" + Literal("", text.data(), text.size()) + ", " + std::to_string(text.size()) +
           "}, {" + Literal("u", units.data(), units.size()) + ", " + std::to_string(units.size()) +
           "}},\n";
  }
  out += "};\n";
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
