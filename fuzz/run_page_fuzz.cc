// A whole run over the recording fake platform. The fuzzer's bytes are the
// page; its last byte also chooses the answer to the comment question and how
// the page is handed out (see RunAndCheck).
#include "fuzz_check.h"
#include "run_check.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  fuzeki::testing::FakePlatform platform;
  fuzeki::fuzz::RunAndCheck(platform, fuzeki::fuzz::AsText(data, size),
                            size == 0 ? 0 : data[size - 1]);
  return 0;
}
