// Runs the tests the way fuzeki runs: with SIGPIPE ignored, so that a helper
// program closing its pipe early shows up as a write error.
#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
