#include "platform/web/web_converter.h"

#include <array>
#include <cstdint>

#include "platform/web/bridge.h"

namespace fuzeki::web_platform {
namespace {

constexpr std::uint16_t kNone = 0xFFFF;

struct Tables {
  std::array<std::uint16_t, 0x10000> decoded;  // by code: its unit
  std::array<std::uint16_t, 0x10000> encoded;  // by unit: its code
};

// Characters that CP932 has no code for and that are written with the code
// of a character like them, as the Linux program (iconv) writes them: what
// a page saved as UTF-8 on a Mac, say, has for the wave dash or the minus
// sign. The decoder gives no character for these codes, so the derived
// table cannot hold them.
struct Alike {
  char16_t unit;
  char16_t writtenAs;
};
constexpr Alike kWrittenAsAlike[] = {
    {u'\u00A2', u'\uFFE0'},  // cent sign as the fullwidth one
    {u'\u00A3', u'\uFFE1'},  // pound sign as the fullwidth one
    {u'\u00A5', u'\\'},      // yen sign as 0x5C
    {u'\u00AC', u'\uFFE2'},  // not sign as the fullwidth one
    {u'\u2014', u'\u2015'},  // em dash as the horizontal bar
    {u'\u2016', u'\u2225'},  // double vertical line as parallel to
    {u'\u203E', u'~'},       // overline as 0x7E
    {u'\u2212', u'\uFF0D'},  // minus sign as the fullwidth hyphen-minus
    {u'\u301C', u'\uFF5E'},  // wave dash as the fullwidth tilde
};

const Tables& TheTables() {
  static const Tables tables = [] {
    Tables filled;
    fuzeki_fill_tables(filled.decoded.data(), filled.encoded.data());
    for (const Alike& alike : kWrittenAsAlike) {
      if (filled.encoded[alike.unit] == kNone) {
        filled.encoded[alike.unit] = filled.encoded[alike.writtenAs];
      }
    }
    return filled;
  }();
  return tables;
}

std::u16string Decode(int decoder, std::string_view bytes) {
  std::u16string units(bytes.size(), u'\0');
  if (!bytes.empty()) {
    units.resize(fuzeki_decode(decoder, bytes.data(), bytes.size(), units.data()));
  }
  return units;
}

}  // namespace

std::u16string WebConverter::ToUtf16(std::string_view cp932) const {
  // A text made of characters alone decodes character by character, each as
  // the decoder decodes it on its own: that is what the table holds, and it
  // spares a call into the page. Anything else (a byte that starts no
  // character, a lead byte without its pair) goes to the decoder whole.
  const std::array<std::uint16_t, 0x10000>& decoded = TheTables().decoded;
  std::u16string units(cp932.size(), u'\0');
  std::size_t count = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(cp932.data());
  const auto* const end = p + cp932.size();
  while (p < end) {
    std::uint16_t unit = decoded[*p];
    if (unit != kNone) {
      ++p;
    } else if (end - p >= 2 && (unit = decoded[p[0] << 8 | p[1]]) != kNone) {
      p += 2;
    } else {
      return Decode(kDecodeCp932, cp932);
    }
    units[count++] = static_cast<char16_t>(unit);
  }
  units.resize(count);
  return units;
}

std::u16string WebConverter::Utf8ToUtf16(std::string_view utf8) const {
  return Decode(kDecodeUtf8, utf8);
}

std::string WebConverter::FromUtf16(std::u16string_view utf16) const {
  const std::array<std::uint16_t, 0x10000>& encoded = TheTables().encoded;
  std::string cp932;
  cp932.reserve(utf16.size() * 2);
  for (const char16_t unit : utf16) {
    const std::uint16_t code = encoded[unit];
    if (code == kNone) {
      cp932.push_back('?');
    } else if (code > 0xFF) {
      cp932.push_back(static_cast<char>(code >> 8));
      cp932.push_back(static_cast<char>(code & 0xFF));
    } else {
      cp932.push_back(static_cast<char>(code));
    }
  }
  return cp932;
}

void PrepareTables() { TheTables(); }

}  // namespace fuzeki::web_platform
