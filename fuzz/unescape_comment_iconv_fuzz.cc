// UnescapeComment with the Linux CP932 conversion (iconv) on any text.
#include "platform/linux/cp932_iconv.h"
#include "unescape_check.h"

namespace {

class IconvConverter : public fuzeki::CodePageConverter {
 public:
  std::u16string ToUtf16(std::string_view cp932) const override {
    return fuzeki::linux_platform::Cp932ToUtf16(cp932);
  }
  std::string FromUtf16(std::u16string_view utf16) const override {
    return fuzeki::linux_platform::Utf16ToCp932(utf16);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static const IconvConverter converter;
  fuzeki::fuzz::CheckUnescape(fuzeki::fuzz::AsText(data, size), converter);
  return 0;
}
