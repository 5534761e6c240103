// UnescapeComment with the Linux CP932 conversion (iconv) on any text.
#include "platform/linux/cp932_iconv.h"
#include "unescape_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static const fuzeki::linux_platform::IconvConverter converter;
  fuzeki::fuzz::CheckUnescape(fuzeki::fuzz::AsText(data, size), converter);
  return 0;
}
