// The program as the end-to-end tests run it when they must see a deadline
// run out: the same in every way but the time wl-copy gets to confirm the
// hand-over, which a user's program waits for much longer.
#include <chrono>

#include "platform/linux/program/linux_platform.h"

int main(int argc, char** argv) {
  fuzeki::linux_platform::ClipboardTimeouts timeouts;
  timeouts.wayland.confirm = std::chrono::milliseconds(3000);
  return fuzeki::linux_platform::RunProgram(argc, argv, timeouts);
}
