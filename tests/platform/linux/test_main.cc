// Runs the tests the way fuzeki runs: with SIGPIPE ignored, so that a helper
// program closing its pipe early shows up as a write error. The system's
// messages follow the environment's locale; the tests expect them in
// English, whatever the locale of the shell they were started from.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("LANGUAGE");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
