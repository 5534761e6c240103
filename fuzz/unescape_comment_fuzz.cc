// UnescapeComment with the test converter on any text.
#include "support/fake_platform.h"
#include "unescape_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static const fuzeki::testing::FakeConverter converter;
  fuzeki::fuzz::CheckUnescape(fuzeki::fuzz::AsText(data, size), converter);
  return 0;
}
