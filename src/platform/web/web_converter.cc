#include "platform/web/web_converter.h"

#include <array>
#include <cstdint>

#include "platform/web/bridge.h"

namespace fuzeki::web_platform {
namespace {

constexpr std::uint16_t kNoCode = 0xFFFF;

using EncodeTableType = std::array<std::uint16_t, 0x10000>;

const EncodeTableType& EncodeTable() {
  static const EncodeTableType table = [] {
    EncodeTableType filled;
    fuzeki_fill_encode_table(filled.data());
    return filled;
  }();
  return table;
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
  return Decode(kDecodeCp932, cp932);
}

std::u16string WebConverter::Utf8ToUtf16(std::string_view utf8) const {
  return Decode(kDecodeUtf8, utf8);
}

std::string WebConverter::FromUtf16(std::u16string_view utf16) const {
  const EncodeTableType& table = EncodeTable();
  std::string cp932;
  cp932.reserve(utf16.size() * 2);
  for (const char16_t unit : utf16) {
    const std::uint16_t code = table[unit];
    if (code == kNoCode) {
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

void PrepareEncodeTable() { EncodeTable(); }

}  // namespace fuzeki::web_platform
